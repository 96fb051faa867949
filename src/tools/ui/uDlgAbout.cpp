/*
 * Builds the information dialog and the white scrolling text that its credits, history and
 * component pages are made of. The constructor creates all pages in one stacked widget, fills the
 * captions through ApplyLanguage and opens the first page by name. Page names tie the parts
 * together: buttons pass them to ShowPage, which switches the stack, and NotebookPageChanged uses
 * them to start the visible scroller and stop the others. A one-second timer refreshes the uptime
 * label as long as the dialog exists. Letters released with Ctrl held are collected in m_typed and
 * compared with m_hiddenWord, which toggles one otherwise hidden button.
 */
#include "tools/ui/uDlgAbout.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "tools/qfFileProperties.h"

#include <QDate>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// ---- Scrolling text ---------------------------------------------------------------------------

TScrollingText::TScrollingText(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    // Each tick moves the text by one pixel, so 20 ms gives at most 50 pixels per second whatever
    // the font size.
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++m_offset;
        update();
    });
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
}

// The offset goes back to 0 so that new lines enter from the bottom edge; an old offset would drop
// the reader somewhere in the middle of the new text.
void TScrollingText::setLines(const QStringList& lines) {
    m_lines = lines;
    m_offset = 0;
    update();
}

// m_offset is left alone here and in stop(), so a text that was halted continues where it stood
// instead of starting over.
void TScrollingText::start() {
    m_timer->start();
}

void TScrollingText::stop() {
    m_timer->stop();
}

bool TScrollingText::isRunning() const {
    return m_timer->isActive();
}

void TScrollingText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    // Two extra pixels separate the lines. The value is read at each paint, so a changed font
    // needs no further bookkeeping.
    const int lineHeight = fontMetrics().height() + 2;
    // One full pass is the height of the text plus the height of the widget, because the text has
    // to cross the whole window and leave it completely. With 15 lines of 18 pixels in a widget
    // 200 high that is 270 + 200 = 470 steps. At offset 0 the first line stands just below the
    // bottom edge; at 469 y0 is -269, and the last line is about to vanish before the jump back.
    const int total = static_cast<int>(m_lines.size()) * lineHeight + height();
    // With no lines and no height the total is 0, and the modulo below would divide by zero.
    if (total <= 0)
        return;
    // The text enters at the bottom and leaves at the top, then starts again.
    const int y0 = height() - (m_offset % total);
    for (int i = 0; i < m_lines.size(); ++i) {
        const int y = y0 + i * lineHeight;
        // Lines entirely above or below the widget are skipped; a line partly inside is still
        // drawn, so text slides in and out smoothly.
        if (y + lineHeight < 0 || y > height())
            continue;
        // Each entry is drawn as a single line without wrapping, inside a margin of 4 pixels on
        // both sides. Long texts therefore have to be split into several entries by whoever
        // supplies the list.
        p.drawText(QRect(4, y, width() - 8, lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, m_lines[i]);
    }
}

// ---- Texts --------------------------------------------------------------------------------------

QStringList AboutCreditsText() {
    // One entry is one scrolling line, and an empty string leaves a blank line between sections.
    // The scroller knows no headings, so this spacing is all the structure the reader sees.
    return {QStringLiteral("%1").arg(AppName),
            QString(),
            QStringLiteral("Entwicklung"),
            AppAuthor,
            QString(),
            QStringLiteral("Sprachdateien"),
            QStringLiteral("Deutsch und Englisch: das %1-Team").arg(AppName),
            QString(),
            QStringLiteral("Test und Ideen"),
            QStringLiteral("Die Anwender und Anwenderinnen"),
            QString(),
            QStringLiteral("Grafik"),
            QStringLiteral("Symbole aus dem Symbolthema des Desktops"),
            QString(),
            QStringLiteral("Danke an alle, die Fehler melden!")};
}

QStringList AboutHistoryText() {
    return {QStringLiteral("Versionsgeschichte"),
            QString(),
            QStringLiteral("1.0 - erste Linux-Ausgabe"),
            QStringLiteral("Editor mit Syntaxhervorhebung für 15 Sprachen"),
            QStringLiteral("Projekte, Vorschau, Archive, PDF und UUE"),
            QStringLiteral("Skriptfenster mit eigener Skriptsprache"),
            QStringLiteral("Dateien in UTF-8 und Windows-1252"),
            QString(),
            QStringLiteral("0.9 - Vorabversion"),
            QStringLiteral("Hauptfenster, Dokumentfenster, Sprachdateien")};
}

// Each component shares one entry with its licence, so the two cannot be torn apart at the edge of
// the scrolling area.
QStringList AboutComponentsText() {
    return {QStringLiteral("Verwendete Komponenten"),
            QString(),
            QStringLiteral("Qt 6 - LGPL 3"),
            QStringLiteral("Qt WebEngine - LGPL 3"),
            QStringLiteral("QScintilla 2 - GPL 3"),
            QStringLiteral("HTML Tidy (libtidy) - W3C-Lizenz"),
            QStringLiteral("PHP 8.2 (embed) - PHP-Lizenz 3.01"),
            QStringLiteral("libcurl - curl-Lizenz (MIT-artig)"),
            QStringLiteral("Hunspell - LGPL / MPL"),
            QStringLiteral("OpenSSL libcrypto - Apache 2.0"),
            QStringLiteral("giflib - MIT"),
            QStringLiteral("GoogleTest - BSD 3")};
}

// ---- The window ---------------------------------------------------------------------------------

namespace {
// The label has no parent yet; it gets one when its layout is attached to a widget. The object
// name is what ApplyLanguage searches for, so it must match the table there for each caption that
// is to be translated.
QLabel* named(const char* name, const QString& text = QString()) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Draws a key cap with a bold letter on a transparent ground, so the page colour shows around the
// rounded corners.
QPixmap keyPicture(QChar letter) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    // The half-pixel offset puts the one-pixel outline on pixel centres; with whole coordinates
    // antialiasing would smear it over two pixels.
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString(letter));
    return pm;
}
} // namespace

TDlgAbout::TDlgAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("DlgAbout"));
    setWindowTitle(AppName + QStringLiteral(" - ") + AppVersion + QStringLiteral(" Info"));
    auto* top = new QVBoxLayout(this);

    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto* headLayout = new QVBoxLayout(header);
    auto* head = named("lbl_head");
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    headLayout->addWidget(head);
    auto* description = named("lbl_description");
    description->setWordWrap(true);
    headLayout->addWidget(description);
    top->addWidget(header);

    auto* middle = new QHBoxLayout;
    auto* buttons = new QVBoxLayout;
    // The inner lambda keeps only the page pointer, which stays valid because the callers pass
    // string literals. A pointer into a temporary string would dangle by the time the button is
    // clicked.
    auto addButton = [&](const char* name, const QString& caption, const char* page) {
        auto* b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(caption);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, page] { ShowPage(QString::fromLatin1(page)); });
        return b;
    };
    addButton("btn_About", AppName, "p_About");
    addButton("btn_Credits", QStringLiteral("Credits"), "p_Credits");
    addButton("btn_History", QStringLiteral("History"), "p_History");
    addButton("btn_Components", QStringLiteral("Components"), "p_Components");
    m_egg = addButton("btn_Egg", QStringLiteral("QuenfordEgg"), "p_Egg");
    // Hidden explicitly, so showing the dialog does not reveal the button; TypedLetter is what
    // turns it on.
    m_egg->setVisible(false);
    buttons->addStretch();
    middle->addLayout(buttons);

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("NotebookFrame"));
    frame->setFrameShape(QFrame::Box);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_notebook = new QStackedWidget;
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    m_notebook->setAutoFillBackground(true);
    {
        QPalette p = m_notebook->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        m_notebook->setPalette(p);
    }
    frameLayout->addWidget(m_notebook);
    middle->addWidget(frame, 1);
    top->addLayout(middle, 1);

    // p_About
    auto* about = new QWidget;
    about->setObjectName(QStringLiteral("p_About"));
    auto* grid = new QGridLayout(about);
    int row = 0;
    // Advances the shared row counter, so the order of the calls below is the order on the page.
    // Captions are aligned to the top to stay beside the first line of a taller value.
    auto addRow = [&](QLabel* caption, QWidget* value) {
        grid->addWidget(caption, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1);
        ++row;
    };
    addRow(named("lbl_aName"), named("a_name", AppName));
    addRow(named("lbl_aVersion"), named("a_vers", AppVersion));
    addRow(named("lbl_aAuthor"), named("a_author", AppAuthor));
    auto* url = named("a_url");
    // The address is escaped because it goes into markup twice, as link target and as visible
    // text; both %1 places are filled by the one arg call.
    url->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(AppInternet.toHtmlEscaped()));
    url->setTextFormat(Qt::RichText);
    // With this off the label emits linkActivated instead of opening the link itself, which lets
    // the handler below check the scheme first.
    url->setOpenExternalLinks(false);
    connect(url, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl u(link);
        // Only web addresses leave the program through the desktop.
        if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(u);
    });
    addRow(named("lbl_newVersions"), url);
    addRow(named("lbl_winSystem", QStringLiteral("System:")),
           named("lblWindowsVersion", SystemVersionText()));
    // Integer division drops any part of a kilobyte: 8589934592 bytes appear as 8388608 KB.
    addRow(named("lbl_winRAM"),
           named("lblMemory", QStringLiteral("%1 KB").arg(PhysicalMemoryBytes() / 1024)));
    m_uptime = named("lblUptime", UptimeText(SystemUptimeMs()));
    addRow(named("lbl_winUptime"), m_uptime);
    addRow(named("lbl_winUser"), named("lblUser", LoggedOnUser()));
    // After eight rows the counter is 8. The empty row 8 takes up the spare height and pushes the
    // notice in row 9, which spans both columns, to the bottom of the page.
    grid->setRowStretch(row, 1);
    auto* notice =
        named("lbl_notice", QStringLiteral("© %1 %2").arg(QDate::currentDate().year()).arg(AppCompany));
    grid->addWidget(notice, row + 1, 0, 1, 2);
    m_notebook->addWidget(about);

    // Wraps a scroller in a page of its own, since the stack is searched by page name and Scroller
    // then looks for the text inside that page. The scroller is not started here; that is left to
    // NotebookPageChanged.
    auto addScroller = [&](const char* page, const char* name, const QStringList& lines) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(page));
        auto* l = new QVBoxLayout(w);
        auto* s = new TScrollingText;
        s->setObjectName(QString::fromLatin1(name));
        s->setLines(lines);
        s->setMinimumSize(260, 200);
        l->addWidget(s);
        m_notebook->addWidget(w);
    };
    addScroller("p_Credits", "FadingCredits", AboutCreditsText());
    addScroller("p_History", "FadingHistory", AboutHistoryText());

    auto* egg = new QWidget;
    egg->setObjectName(QStringLiteral("p_Egg"));
    auto* eggLayout = new QVBoxLayout(egg);
    auto* keys = new QHBoxLayout;
    for (QChar c : {QChar('W'), QChar('A'), QChar('S'), QChar('D')}) {
        // The temporary byte array lives until the end of this statement, long enough for named()
        // to copy it into the object name, such as img_W.
        auto* img = named(QStringLiteral("img_%1").arg(c).toLatin1().constData());
        img->setPixmap(keyPicture(c));
        keys->addWidget(img);
    }
    keys->addStretch();
    eggLayout->addLayout(keys);
    eggLayout->addWidget(
        named("lbl_EggText", QStringLiteral("Steuerung mit W, A, S, D Schiessen mit SPACE")));
    eggLayout->addStretch();
    m_notebook->addWidget(egg);
    addScroller("p_Components", "FadingComponents", AboutComponentsText());

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    top->addLayout(bottom);

    m_hiddenWord = QStringLiteral("zubo");
    m_typed.clear();
    // Connected after the pages are in place, because adding the first page to an empty stack
    // already changes the current index. From here on, switching the stack directly also updates
    // the scrollers.
    connect(m_notebook, &QStackedWidget::currentChanged, this, [this] { NotebookPageChanged(); });
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { WinTimerTimer(); });
    m_timer->start();
    // The captions were created empty and must be filled before sizeHint is read below, or the
    // fixed size would be computed without their text. The search also needs the finished layouts,
    // which have made the labels descendants of this dialog.
    ApplyLanguage();
    ShowPage(QStringLiteral("p_About"));
    setFixedSize(sizeHint().expandedTo(QSize(560, 380)));
}

void TDlgAbout::ApplyLanguage() {
    // Key and label name are listed separately because one does not always follow from the other:
    // "winRam" belongs to "lbl_winRAM". Labels that are not in the table keep the text given in
    // the constructor.
    static const struct {
        const char* key;
        const char* label;
        const char* builtIn;
    } rows[] = {
        {"head", "lbl_head", "About Informationen ..."},
        {"description", "lbl_description",
         "Hier erhalten Sie Informationen über das Programm, die Entwicklung und die verwendeten "
         "Komponenten."},
        {"aName", "lbl_aName", "Produktname:"},
        {"aVersion", "lbl_aVersion", "Produktstatus:"},
        {"aAuthor", "lbl_aAuthor", "Programmierung"},
        {"newVersions", "lbl_newVersions", "Immer die neuesten Versionen:"},
        {"winUser", "lbl_winUser", "Benutzer:"},
        {"winUptime", "lbl_winUptime", "Uptime:"},
        {"winRam", "lbl_winRAM", "Verfügbarer Speicher:"},
    };
    for (const auto& r : rows) {
        // The search covers all nested pages, visible or not. A row whose label is not found is
        // passed over.
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(r.label)))
            l->setText(LangText(QStringLiteral("AboutDlg"), QString::fromLatin1(r.key),
                                QString::fromUtf8(r.builtIn)));
    }
}

// An unknown name leaves the current page and its scroller as they are. The direct call to
// NotebookPageChanged covers the case where the page is already current, as at the end of the
// constructor, since the stack then emits no signal; after a real switch it merely runs a second
// time.
void TDlgAbout::ShowPage(const QString& name) {
    for (int i = 0; i < m_notebook->count(); ++i) {
        if (m_notebook->widget(i)->objectName() == name) {
            m_notebook->setCurrentIndex(i);
            NotebookPageChanged();
            return;
        }
    }
}

QString TDlgAbout::CurrentPage() const {
    QWidget* w = m_notebook->currentWidget();
    return w ? w->objectName() : QString();
}

// Returns null for an unknown page and also for a page without a scrolling text, such as p_About,
// so callers must test the result.
TScrollingText* TDlgAbout::Scroller(const QString& page) const {
    for (int i = 0; i < m_notebook->count(); ++i)
        if (m_notebook->widget(i)->objectName() == page)
            return m_notebook->widget(i)->findChild<TScrollingText*>();
    return nullptr;
}

void TDlgAbout::NotebookPageChanged() {
    // Each scrolling text runs exactly while its own page is shown.
    for (const char* page : {"p_Credits", "p_History", "p_Components"}) {
        if (TScrollingText* s = Scroller(QString::fromLatin1(page))) {
            if (CurrentPage() == QLatin1String(page))
                s->start();
            else
                s->stop();
        }
    }
}

// Only the uptime is read again; the other facts about the computer stay as they were when the
// dialog was built.
void TDlgAbout::WinTimerTimer() {
    m_uptime->setText(UptimeText(SystemUptimeMs()));
}

// Asks for the button's own hidden flag rather than isVisible, which would be false for each child
// while the dialog itself is not shown.
bool TDlgAbout::EggButtonVisible() const {
    return !m_egg->isHidden();
}

// Keeps a sliding window over the latest letters, so wrong letters before the word do no harm.
// Typing x, z, u, b fills four places without a match, the x is dropped, and the following o
// completes "zubo". A match toggles the button, so typing the word again hides it, and the window
// is emptied to begin afresh.
void TDlgAbout::TypedLetter(QChar letter) {
    if (m_hiddenWord.isEmpty())
        return;
    m_typed += letter;
    if (m_typed == m_hiddenWord) {
        m_egg->setVisible(m_egg->isHidden());
        m_typed.clear();
    } else if (m_typed.size() >= m_hiddenWord.size()) {
        m_typed.remove(0, 1);
    }
}

// Handles the release, when Ctrl must still be down. A letter taken here does not reach QDialog;
// other keys do.
void TDlgAbout::keyReleaseEvent(QKeyEvent* e) {
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        // Built from the key code because the event text for Ctrl with a letter is usually a
        // control character. Key_C lies 2 above Key_A and gives 'c'; with Shift it becomes 'C',
        // which does not match a lower-case word.
        const QChar c = QChar(u'a' + (e->key() - Qt::Key_A));
        TypedLetter((e->modifiers() & Qt::ShiftModifier) ? c.toUpper() : c);
        return;
    }
    QDialog::keyReleaseEvent(e);
}
