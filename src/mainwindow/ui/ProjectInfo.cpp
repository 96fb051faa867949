/*
 * Shows a project's details in a modal dialog and lets the user edit some of them without touching
 * the project until OK. Execute runs the whole cycle: LoadFrom copies the model into widgets and
 * members, the dialog runs, and StoreTo writes back only for mrOK. Name, author and comment live
 * in their widgets meanwhile, the FTP data in m_ftp. Clicks on labels that act as fields arrive
 * through eventFilter, which leads to a text prompt or to the caller's FTP editor. The comment
 * memo is kept within its line limit by commentChanged, which compares each change with the last
 * accepted state.
 */
#include "mainwindow/ui/ProjectInfo.h"

#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("ProjectDlg");

// Plain text format switches off Qt's markup detection, so translated captions set later by
// ApplyLanguage appear literally too. The parent owns the label.
QLabel* makeLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A white panel that shows a value. Values come from the project file, so they are never read as
// rich text.
QLabel* makePanel(QWidget* parent, const char* name) {
    QLabel* p = makeLabel(parent, name);
    // A label normally lets its parent show through; without this the white Window colour set
    // below would not be painted.
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    p->setPalette(pal);
    p->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Keeps a panel with an empty value one text line high, so that it stays visible and can still
    // be clicked.
    p->setMinimumHeight(p->fontMetrics().height() + 8);
    p->setMargin(2);
    return p;
}

// The memo shows line breaks as "\n"; the project stores CR LF.
QString toMemoText(const QString& text) {
    QString t = text;
    // The pairs must go first. Replacing single CRs before them would turn "a", CR LF, "b" into
    // two line breaks instead of one.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// Expects LF only, which is what toPlainText delivers; a CR LF in the input would come out as CR
// CR LF.
QString fromMemoText(const QString& text) {
    QString t = text;
    t.replace(u'\n', QLatin1String("\r\n"));
    return t;
}

} // namespace

// Builds the widgets and captions but leaves the project values empty, so LoadFrom has to run
// before the dialog is shown. The widgets belong to the dialog through their parents and need no
// deletion.
TProjectInfo::TProjectInfo(QWidget* parent, TCollaborators with) : QDialog(parent), m_with(std::move(with)) {
    setObjectName(QStringLiteral("ProjectInfo"));
    setModal(true);

    // White head with title and description.
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("pnl_Head"));
    head->setAutoFillBackground(true);
    QPalette headPal = head->palette();
    headPal.setColor(QPalette::Window, Qt::white);
    headPal.setColor(QPalette::WindowText, Qt::black);
    head->setPalette(headPal);
    lbl_Head = makeLabel(head, "lbl_Head");
    QFont bold = lbl_Head->font();
    bold.setBold(true);
    lbl_Head->setFont(bold);
    lbl_description = makeLabel(head, "lbl_description");
    lbl_description->setWordWrap(true);
    auto* headLayout = new QVBoxLayout(head);
    headLayout->addWidget(lbl_Head);
    headLayout->addWidget(lbl_description);

    lbl_name = makeLabel(this, "lbl_name");
    lbl_autor = makeLabel(this, "lbl_autor");
    lbl_created = makeLabel(this, "lbl_created");
    lbl_filename = makeLabel(this, "lbl_filename");
    lbl_comment = makeLabel(this, "lbl_comment");
    project_name = makePanel(this, "project_name");
    project_autor = makePanel(this, "project_autor");
    project_created = makePanel(this, "project_created");
    project_filename = makePanel(this, "project_filename");
    project_filename->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // QLabel has no clicked signal, so these two panels report their mouse events to eventFilter.
    // Creation date and file name are left out and stay read-only.
    for (QLabel* editable : {project_name, project_autor}) {
        editable->setCursor(Qt::PointingHandCursor);
        editable->installEventFilter(this);
    }

    project_comment = new QPlainTextEdit(this);
    project_comment->setObjectName(QStringLiteral("project_comment"));
    // Tab moves on to the next control instead of putting a tab character into the comment.
    project_comment->setTabChangesFocus(true);
    project_comment->setFixedHeight(project_comment->fontMetrics().lineSpacing() * 6 + 12);
    connect(project_comment, &QPlainTextEdit::textChanged, this, &TProjectInfo::commentChanged);

    lbl_setFTP = makeLabel(this, "lbl_setFTP");
    lbl_setFTP->setCursor(Qt::PointingHandCursor);
    QPalette linkPal = lbl_setFTP->palette();
    linkPal.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    lbl_setFTP->setPalette(linkPal);
    QFont underlined = lbl_setFTP->font();
    underlined.setUnderline(true);
    lbl_setFTP->setFont(underlined);
    lbl_setFTP->installEventFilter(this);
    // Without an FTP editor from the caller the link is disabled, and eventFilter then ignores
    // clicks on it.
    lbl_setFTP->setEnabled(bool(m_with.ftpEditor));

    cb_FTP = new QCheckBox(this);
    cb_FTP->setObjectName(QStringLiteral("cb_FTP"));

    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setDefault(true);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Text = new QPushButton(QStringLiteral("Projekt als Text"), this);
    Btn_Text->setObjectName(QStringLiteral("Btn_Text"));
    // Keeps this button from becoming the default when it has the focus, so Enter does not trigger
    // it by that route.
    Btn_Text->setAutoDefault(false);
    Btn_Text->setEnabled(false);
    // The buttons end the dialog with the mr codes instead of accept and reject, because Execute
    // compares against mrOK and passes the code on to its caller.
    connect(Btn_OK, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Btn_Text, &QPushButton::clicked, this, &TProjectInfo::Btn_TextClick);

    auto* grid = new QGridLayout;
    grid->addWidget(lbl_name, 0, 0);
    grid->addWidget(project_name, 0, 1);
    grid->addWidget(lbl_autor, 1, 0);
    grid->addWidget(project_autor, 1, 1);
    grid->addWidget(lbl_created, 2, 0);
    grid->addWidget(project_created, 2, 1);
    grid->addWidget(lbl_filename, 3, 0);
    grid->addWidget(project_filename, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* ftpRow = new QHBoxLayout;
    ftpRow->addWidget(lbl_setFTP);
    ftpRow->addStretch(1);
    ftpRow->addWidget(cb_FTP);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Btn_Text);
    buttons->addStretch(1);
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);

    auto* body = new QVBoxLayout;
    body->addLayout(grid);
    body->addWidget(lbl_comment);
    body->addWidget(project_comment);
    body->addLayout(ftpRow);
    body->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    // No outer margin, so the white head reaches the window's edges; the controls below sit in a
    // widget of their own whose layout keeps its margins.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(head);
    auto* inner = new QWidget(this);
    inner->setLayout(body);
    outer->addWidget(inner);
    resize(440, sizeHint().height());

    ApplyLanguage();
    RegisterLanguageClient(this, [this] { ApplyLanguage(); });
}

TProjectInfo::~TProjectInfo() = default;

// Touches captions only, never project values, so running it again while the dialog is open loses
// no input. Btn_Text is not among them and keeps the text given in the constructor.
void TProjectInfo::ApplyLanguage() {
    const auto text = [](const char* key, const QString& builtIn) {
        return LangText(kSection, QLatin1String(key), builtIn);
    };
    lbl_Head->setText(text("head", QStringLiteral("Projektinfos")));
    setWindowTitle(lbl_Head->text());
    lbl_description->setText(
        text("description", QStringLiteral("Hier können Sie Infos zum aktuellen Projekt editieren.")));
    lbl_name->setText(text("project_name", QStringLiteral("Projektname:")));
    lbl_autor->setText(text("project_author", QStringLiteral("Projektautor:")));
    lbl_created->setText(text("project_date", QStringLiteral("Erstellungsdatum:")));
    lbl_filename->setText(text("project_file", QStringLiteral("Projektdatei:")));
    lbl_comment->setText(text("project_comment", QStringLiteral("Kommentar zum Projekt:")));
    lbl_setFTP->setText(text("project_setFTP", QStringLiteral("FTP Daten setzen")));
    cb_FTP->setText(text("project_ftp", QStringLiteral("FTP Projekt")));
    Btn_OK->setText(text("btn_OK", QStringLiteral("OK")));
    Btn_Cancel->setText(text("btn_Cancel", QStringLiteral("Abbrechen")));
}

// Copies the project into the dialog and sets the starting point for the memo's line limit. The
// project itself is not changed.
void TProjectInfo::LoadFrom(const TProjectModel& project) {
    project_name->setText(project.Name());
    project_autor->setText(project.Author());
    project_created->setText(project.Created());
    m_projectFile = project.FileName();
    project_filename->setText(m_projectFile);
    project_filename->setToolTip(m_projectFile); // long paths do not fit the panel
    // Setting the text fires commentChanged at once. The flag keeps it from measuring the loaded
    // comment against the previous state, which could take back a comment that is already over the
    // limit.
    m_restoring = true;
    project_comment->setPlainText(toMemoText(project.Comment()));
    m_restoring = false;
    // Read back from the memo rather than from the project, so the accepted text has the memo's
    // line breaks and fits the cursor position saved with it.
    m_acceptedComment = project_comment->toPlainText();
    m_acceptedLines = project_comment->document()->blockCount();
    m_acceptedCursor = project_comment->textCursor().position();

    QString error;
    m_ftp = project.ReadFtp(&error);
    // The reason names what failed, never the value.
    if (!error.isEmpty())
        LogError(QStringLiteral("Project FTP data of \"%1\": %2").arg(m_projectFile, error), true, false);

    const QFileInfo file(m_projectFile);
    // Only an existing regular file can be opened as text; a project without a file name, or a
    // path that is a directory, leaves the button disabled.
    Btn_Text->setEnabled(!m_projectFile.isEmpty() && file.exists() && file.isFile() &&
                         bool(m_with.openAsText));
    lbl_setFTP->setEnabled(bool(m_with.ftpEditor));
}

// Writes back what the dialog can edit; creation date and file name are not stored. Every line
// break of the comment becomes CR LF, even if the user left the comment alone. A failing WriteFtp
// is only logged, and name, comment and author are already set by then.
void TProjectInfo::StoreTo(TProjectModel& project) const {
    project.SetName(project_name->text());
    project.SetComment(fromMemoText(project_comment->toPlainText()));
    project.SetAuthor(project_autor->text());
    QString error;
    if (!project.WriteFtp(m_ftp, &error))
        LogError(QStringLiteral("Project FTP passwords could not be protected: %1").arg(error), true, false);
}

// Blocks until the dialog closes and returns mrOK, mrCancel or mrAbort. The project is written for
// mrOK alone. With a null parent the main form takes its place.
int TProjectInfo::Execute(TProjectModel& project, QWidget* parent, TCollaborators with) {
    TProjectInfo dialog(parent ? parent : static_cast<QWidget*>(MainForm.data()), std::move(with));
    dialog.LoadFrom(project);
    int result = dialog.exec();
    if (result == QDialog::Rejected) // closed by Escape or the window's close button
        result = mrCancel;
    if (result == mrOK)
        dialog.StoreTo(project);
    return result;
}

// The new text passes through commentChanged like typed input, so a text that breaks the line
// limit is replaced by the last accepted comment. Cancelling the prompt leaves the memo as it is.
void TProjectInfo::EditComment() {
    bool ok = false;
    const QString text = TChoosers::instance().Text(this, QStringLiteral("Projektinfo editieren"),
                                                    lbl_comment->text(), project_comment->toPlainText(), &ok);
    if (ok)
        project_comment->setPlainText(text);
}

// Turns a left click on a watched label into an action. It reacts to the release and only inside
// the label, so a press can be called off by dragging away. Such a release, like every other
// event, goes on to QDialog.
bool TProjectInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isEnabled() &&
            w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            if (watched == project_name)
                editPanel(project_name, lbl_name);
            else if (watched == project_autor)
                editPanel(project_autor, lbl_autor);
            else if (watched == lbl_setFTP)
                lbl_setFTPClick();
            // Marks the release as handled, so the label itself does not receive it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Prompts with the field's own translated caption and changes only the panel; the project gets the
// value later in StoreTo. An empty answer confirmed with OK is accepted.
void TProjectInfo::editPanel(QLabel* panel, QLabel* caption) {
    bool ok = false;
    const QString text = TChoosers::instance().Text(this, QStringLiteral("Projektinfo editieren"),
                                                    caption->text(), panel->text(), &ok);
    if (ok)
        panel->setText(text);
}

// A change that takes the memo beyond five lines is taken back. Only a change that adds lines counts:
// a longer comment from an older file can still be shortened.
void TProjectInfo::commentChanged() {
    if (m_restoring)
        return;
    const int lines = project_comment->document()->blockCount();
    // The accepted count sinks with the text: a loaded comment of 8 lines may shrink to 7, but
    // going back to 8 is then refused because 8 exceeds both the limit and 7. Blocks are counted,
    // so wrapping a long line adds nothing.
    if (lines > MaxProjectCommentLines && lines > m_acceptedLines) {
        // setPlainText calls this method again before it returns. Without the flag that inner call
        // would overwrite m_acceptedCursor with the reset cursor, and the position could not be
        // restored below.
        m_restoring = true;
        project_comment->setPlainText(m_acceptedComment); // also empties the undo history
        QTextCursor c = project_comment->textCursor();
        c.setPosition(qMin(m_acceptedCursor, m_acceptedComment.size()));
        project_comment->setTextCursor(c);
        m_restoring = false;
        return;
    }
    m_acceptedComment = project_comment->toPlainText();
    m_acceptedLines = lines;
    m_acceptedCursor = project_comment->textCursor().position();
}

void TProjectInfo::lbl_setFTPClick() {
    const TFtpEditor editor = m_with.ftpEditor;
    if (!editor)
        return;
    // The editor works on a copy, so whatever it changed before returning false never reaches
    // m_ftp.
    TProjectFtpData edited = m_ftp;
    if (editor(this, edited))
        m_ftp = edited;
}

void TProjectInfo::Btn_TextClick() {
    const TOpenAsText open = m_with.openAsText;
    if (open && !m_projectFile.isEmpty())
        open(m_projectFile);
    // mrAbort makes Execute skip StoreTo, so edits made in the dialog are not written to the
    // project on this path.
    done(mrAbort);
}
