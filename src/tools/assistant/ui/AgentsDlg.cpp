/*
 * Lets the user pick an assistant character and try out its animations in a live preview. The
 * combo box holds the base names of the actor files; OK turns the chosen one back into a path and
 * loads it into the preview assistant, which then supplies the texts and the animation list. The
 * assistant's start and stop signals lock and unlock the controls, while m_loading keeps them from
 * being released in the middle of a load. The dialog stores no choice itself: the file held by the
 * preview is the answer. However the dialog is closed, the character is hidden first.
 */
#include "tools/assistant/ui/AgentsDlg.h"

#include "qfUnits/ErrorLog.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfFindFile.h"
#include "qfUnits/ui/qfLanguageClients.h"
#include "tools/assistant/ActorFile.h"
#include "tools/assistant/ui/Assistant.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("AgentsDlg");
constexpr int kPanWidth = 193;
constexpr int kPanHeight = 257;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// The order matters: the controls come first, then the preview that lives in one of them, then the
// texts and the file list, and at the end the first load, which uses all of these.
TAgentsDialog::TAgentsDialog(const QString& current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AgentsDialog"));
    setWindowTitle(QStringLiteral("Agents Dialog"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnl_head"));
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    // The header is white under any desktop theme, so the text colour is fixed as well; the light
    // text of a dark theme could not be read on it.
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(hp);
    header->setMinimumHeight(57);
    auto* hl = new QHBoxLayout(header);
    auto* texts = new QVBoxLayout;
    m_head = makeLabel(header, "lbl_head", QStringLiteral("Assistenten auswählen."));
    QFont bold = m_head->font();
    bold.setBold(true);
    m_head->setFont(bold);
    m_description = makeLabel(header, "lbl_Description", QString());
    m_description->setWordWrap(true);
    texts->addWidget(m_head);
    texts->addWidget(m_description, 1);
    hl->addLayout(texts, 1);
    auto* picture = new QLabel(header);
    picture->setObjectName(QStringLiteral("img_head"));
    hl->addWidget(picture);
    root->addWidget(header);

    auto* chooseRow = new QHBoxLayout;
    chooseRow->setContentsMargins(8, 0, 8, 0);
    m_availAgents = makeLabel(this, "lbl_avail_agents", QStringLiteral("Verfügbare Assistenten: "));
    m_agBox = new QComboBox(this);
    m_agBox->setObjectName(QStringLiteral("ag_Box"));
    m_loadButton = makeButton(this, "Btn_LoadActor", QStringLiteral("OK"));
    m_loadButton->setMaximumWidth(48);
    chooseRow->addWidget(m_availAgents);
    chooseRow->addWidget(m_agBox, 1);
    chooseRow->addWidget(m_loadButton);
    root->addLayout(chooseRow);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    m_pan = new QFrame(this);
    m_pan->setObjectName(QStringLiteral("ag_Pan"));
    m_pan->setFrameShape(QFrame::StyledPanel);
    m_pan->setFixedSize(kPanWidth, kPanHeight);
    m_name = makeLabel(m_pan, "ag_Name", QStringLiteral("Actor Name"));
    m_name->setFont(bold);
    m_name->setGeometry(6, 4, kPanWidth - 12, 18);
    m_comments = new QPlainTextEdit(m_pan);
    m_comments->setObjectName(QStringLiteral("ActorComments"));
    m_comments->setReadOnly(true);
    m_comments->setFrameShape(QFrame::NoFrame);
    QPalette memo = m_comments->palette();
    // The read-only text takes the window's colour and so looks like part of the panel instead of
    // an input field.
    memo.setColor(QPalette::Base, memo.color(QPalette::Window));
    m_comments->setPalette(memo);
    // The panel has no layout; its children are placed by hand from the fixed size. The comments
    // start at 257 - 74 = 183 and end at 233, just above the language line at 257 - 22 = 235. A
    // change to kPanHeight moves both.
    m_comments->setGeometry(4, kPanHeight - 74, kPanWidth - 8, 50);
    m_language = makeLabel(m_pan, "ag_language", QString());
    m_language->setGeometry(6, kPanHeight - 22, kPanWidth - 12, 18);
    body->addWidget(m_pan, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    m_availAnimations = makeLabel(this, "lbl_avail_animations", QStringLiteral("Verfügbare Animationen:"));
    m_animBox = new QListWidget(this);
    m_animBox->setObjectName(QStringLiteral("AnimBox"));
    m_animBox->installEventFilter(this);
    auto* playRow = new QHBoxLayout;
    m_play = makeButton(this, "Btn_Play", QStringLiteral("Abspielen"));
    m_stop = makeButton(this, "Btn_Stop", QStringLiteral("Anhalten"));
    // Both stay off until a character is loaded; Play also needs a selected animation.
    m_play->setEnabled(false);
    m_stop->setEnabled(false);
    playRow->addWidget(m_play);
    playRow->addWidget(m_stop);
    auto* closeRow = new QHBoxLayout;
    m_accept = makeButton(this, "Btn_Accept", QStringLiteral("Übernehmen"));
    m_cancel = makeButton(this, "Btn_Cancel", QStringLiteral("Abbrechen"));
    // Enter accepts the dialog from most controls, which is why the animation list filters that
    // key.
    m_accept->setDefault(true);
    closeRow->addWidget(m_accept);
    closeRow->addWidget(m_cancel);
    right->addWidget(m_availAnimations);
    right->addWidget(m_animBox, 1);
    right->addLayout(playRow);
    right->addSpacing(12);
    right->addLayout(closeRow);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    connect(m_loadButton, &QPushButton::clicked, this, [this] { LoadActorClick(); });
    connect(m_play, &QPushButton::clicked, this, [this] { PlayClick(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals are needed: the arrow keys change the row without a click, and a click on the
    // row that is already current does not change it.
    connect(m_animBox, &QListWidget::itemClicked, this, [this] { animBoxClick(); });
    connect(m_animBox, &QListWidget::currentRowChanged, this, [this] { animBoxClick(); });
    connect(m_animBox, &QListWidget::itemDoubleClicked, this, [this] { PlayClick(); });

    // The preview: a muted character that lives in the panel and idles now and then.
    m_assistant = new TAssistant(this);
    m_assistant->setObjectName(QStringLiteral("Assistant"));
    m_assistant->SetDockSite(m_pan);
    m_assistant->Draggable = false;
    m_assistant->Mute = true;
    m_assistant->MinIdleTime = 10000;
    m_assistant->MaxIdleTime = 30000;
    m_assistant->SetAutoIdle(true);
    // Connected before the first load below, so an animation played during that load already
    // reaches the handlers.
    connect(m_assistant, &TAssistant::PlayStart, this, [this] { onPlayStart(); });
    connect(m_assistant, &TAssistant::PlayStop, this, [this] { onPlayStop(); });

    m_noAgent =
        LangText(kSection, QStringLiteral("no_agent"), QStringLiteral("keinen Assistenten verwenden"));
    m_loading = false;
    ApplyLanguage();
    RegisterLanguageClient(this, [this] { ApplyLanguage(); });

    TqfFindFile finder;
    finder.Directory = AgentsFolder();
    finder.Filter = QStringLiteral("*.paf");
    finder.SortFiles = true;
    finder.Execute();
    // This entry carries no marker. LoadActorClick makes a path from its text like from any other,
    // no such file is found, and LoadActor then clears the preview. It must stay first, because
    // index 0 is the fallback selection.
    m_agBox->addItem(m_noAgent);
    // `current` is a path, while the box shows base names: "Agents/Kiki.paf" becomes "Kiki".
    // completeBaseName() drops only the last suffix, so "a.b.paf" gives "a.b", and LoadActorClick
    // gets the right file back by adding ".paf".
    const QString currentName = current.isEmpty() ? QString() : QFileInfo(current).completeBaseName();
    // Stays 0, "no assistant", when no character is set or its file is gone from the folder.
    int selected = 0;
    for (const QString& file : finder.Files) {
        const QString name = QFileInfo(file).completeBaseName();
        m_agBox->addItem(name);
        if (!currentName.isEmpty() && name == currentName && selected == 0)
            selected = m_agBox->count() - 1;
    }
    m_agBox->setCurrentIndex(selected);
    // LoadActor hands this flag to Show. It is set for the first load only; loads started by the
    // user find it off again.
    m_assistant->FastShowHide = true;
    LoadActorClick();
    m_assistant->FastShowHide = false;

    // Done last, when the translated texts are in place. 397 x 369 is the minimum: a size hint of
    // 420 x 350 would give 420 x 369.
    setFixedSize(QSize(397, 369).expandedTo(sizeHint()));
}

TAgentsDialog::~TAgentsDialog() {
    // As a child the assistant would be deleted by the base class anyway, but only after this
    // class's part is gone. Deleted here, it still finds the dialog and its panel whole.
    delete m_assistant;
}

// Also runs when the language changes, so it may only set texts and must not touch the selection
// or the loaded character.
void TAgentsDialog::ApplyLanguage() {
    struct Row {
        const char* key;
        QWidget* control;
        const char* builtIn;
    };
    const Row rows[] = {
        {"head", m_head, "Assistenten auswählen"},
        {"description", m_description,
         "Wählen Sie hier den Assistenten aus, der im Programm verwendet werden soll."},
        {"avail_agents", m_availAgents, "Verfügbare Assistenten:"},
        {"avail_animations", m_availAnimations, "Verfügbare Animationen"},
        {"btn_OK", m_loadButton, "OK"},
        {"btn_Play", m_play, "Abspielen"},
        {"btn_Stop", m_stop, "Anhalten"},
        {"btn_Accept", m_accept, "Übernehmen"},
        {"btn_cancel", m_cancel, "Abbrechen"},
    };
    for (const Row& r : rows) {
        // The built-in texts contain umlauts and need fromUtf8(); the keys are plain ASCII.
        const QString text = LangText(kSection, QString::fromLatin1(r.key), QString::fromUtf8(r.builtIn));
        // QWidget has no setText(), so the control's real type decides. A control of another type
        // in the table would be skipped silently.
        if (auto* l = qobject_cast<QLabel*>(r.control))
            l->setText(text);
        else if (auto* b = qobject_cast<QPushButton*>(r.control))
            b->setText(text);
    }
    // The title repeats the heading, so it is set after the loop has translated that.
    setWindowTitle(m_head->text());
}

QString TAgentsDialog::ActorLibrary() const {
    return m_assistant ? m_assistant->ActorLibrary() : QString();
}

void TAgentsDialog::LoadActorClick() {
    if (!m_assistant)
        return;
    const QString path = AgentsFolder() + QLatin1Char('/') + m_agBox->currentText() + QStringLiteral(".paf");
    // Skips the reload when the chosen character is already in the preview, so pressing OK twice
    // does not restart it.
    if (path.compare(m_assistant->ActorLibrary(), Qt::CaseInsensitive) != 0)
        LoadActor(path);
}

// Replaces the previewed character and refills everything that describes it. The result says
// whether `path` named a file; a load that fails is reported to the user and still gives true.
bool TAgentsDialog::LoadActor(const QString& path) {
    if (!m_assistant)
        return false;
    if (!QFileInfo(path).isFile()) {
        // The "no assistant" entry.
        try {
            // Taking the character away may throw. The error is reported inside the block, so the
            // fields below are cleared in either case.
            m_assistant->SetActorLibrary(QString());
        } catch (...) {
            ReportCurrentException(QStringLiteral("Error in \"TAgentsDialog.LoadActor( )\"."), this, false);
        }
        m_name->clear();
        m_comments->clear();
        m_language->clear();
        m_animBox->clear();
        m_play->setEnabled(false);
        m_stop->setEnabled(false);
        return false;
    }
    try {
        // Set before the assistant is touched: hiding and showing may play animations, and the
        // handlers for their signals read this flag to keep Stop and OK disabled meanwhile.
        m_loading = true;
        m_play->setEnabled(false);
        m_stop->setEnabled(false);
        m_loadButton->setEnabled(false);
        // The old character leaves before its file is replaced.
        m_assistant->Hide(true);
        m_animBox->clear();
        m_assistant->SetActorLibrary(path);
        // Needs the new character's size, so it follows the loading and comes before Show, which
        // would otherwise display it at the old place.
        centreCharacter();
        m_name->setText(m_assistant->Name());
        m_language->setText(m_assistant->ActorInfo(QStringLiteral("Language")));
        m_comments->setPlainText(m_assistant->ActorInfo(QStringLiteral("Comments")));
        // The assistant counts animations from 1 and the list counts rows from 0, so row r is
        // animation r + 1. PlayClick relies on this order; sorting the list would break it.
        for (int n = 1; n <= m_assistant->AnimationCount(); ++n)
            m_animBox->addItem(m_assistant->AnimationName(n));
        // While the dialog is not on screen yet, as during construction, nobody could watch an
        // entrance, so the argument is true then too.
        m_assistant->Show(m_assistant->FastShowHide || !isVisible());
        m_play->setEnabled(playAllowed(false));
        m_stop->setEnabled(m_assistant->Running());
        m_loading = false;
        m_loadButton->setEnabled(true);
    } catch (...) {
        // The flag and the OK button are restored first, so the user can choose another character
        // after a failure. The emptied fields keep no details of a half-loaded one.
        m_loading = false;
        m_loadButton->setEnabled(true);
        m_name->clear();
        m_comments->clear();
        m_language->clear();
        m_animBox->clear();
        ReportCurrentException(QStringLiteral("Error in \"LoadActor( )\"."), this, false);
    }
    return true;
}

void TAgentsDialog::centreCharacter() {
    if (!m_assistant)
        return;
    // A character of 96 x 112 in the panel of 193 x 257 goes to (193 - 96) / 2 = 48 and (257 -
    // 112) / 2 = 72. One larger than the panel gets negative coordinates and sticks out on both
    // sides.
    m_assistant->MoveTo((m_pan->width() - m_assistant->Width()) / 2,
                        (m_pan->height() - m_assistant->Height()) / 2);
}

// The one rule for the Play button. A selection change passes true, so that picking another row
// during an animation does not enable it; onPlayStop passes false, so it does not matter what
// Running() still says while the stop is being signalled.
bool TAgentsDialog::playAllowed(bool checkRunning) const {
    return m_assistant && m_assistant->Visible() && m_animBox->currentRow() >= 0 && !m_loading &&
           !(checkRunning && m_assistant->Running());
}

void TAgentsDialog::animBoxClick() {
    m_play->setEnabled(playAllowed(true));
}

void TAgentsDialog::PlayClick() {
    // A double click and Enter in the list arrive here without the button, so its enabled state is
    // tested to apply the same rule to them. The + 1 turns the row into the animation's number.
    if (m_play->isEnabled() && m_assistant)
        m_assistant->Play(m_animBox->currentRow() + 1);
}

void TAgentsDialog::StopClick() {
    if (m_assistant)
        m_assistant->Stop(m_assistant->CurrentRequest());
}

// While an animation plays, the character cannot be exchanged: the box and OK are locked until
// onPlayStop releases them.
void TAgentsDialog::onPlayStart() {
    m_stop->setEnabled(!m_loading);
    m_play->setEnabled(false);
    m_agBox->setEnabled(false);
    m_loadButton->setEnabled(false);
}

void TAgentsDialog::onPlayStop() {
    m_stop->setEnabled(false);
    m_play->setEnabled(playAllowed(false));
    m_agBox->setEnabled(true);
    // During a load the button stays off, and LoadActor enables it itself when it is done.
    m_loadButton->setEnabled(!m_loading);
}

bool TAgentsDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_animBox && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        // The cast is valid only because the event type was tested above.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the list plays (on release); it must not reach the dialog's default button.
            if (e->type() == QEvent::KeyRelease)
                PlayClick();
            // Press and release are both swallowed; letting the press through would accept the
            // dialog before the animation could start.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The title bar's close button leads here. QDialog's handler then calls reject(), which ends in
// done(), so Hide is called twice on this way.
void TAgentsDialog::closeEvent(QCloseEvent* e) {
    if (m_assistant)
        m_assistant->Hide(true);
    QDialog::closeEvent(e);
}

// accept() and reject() both end here, so the two buttons and Escape are covered. The character is
// hidden first, while the dialog it sits in is still showing.
void TAgentsDialog::done(int r) {
    if (m_assistant)
        m_assistant->Hide(true);
    QDialog::done(r);
}
