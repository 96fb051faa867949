/*
 * Lets the user set HTML Tidy options, check the text of an editor and replace it with the tidied
 * result. The option rows and the entries of ConfigBox work together: picking a stored
 * configuration fills the rows, and changing a row switches back to entry 0, the custom selection.
 * A run first brings the library to the selected configuration, then passes the text through it,
 * directly for a short page or in a detached thread for a large one. Both ways end in finishRun()
 * on the GUI thread, which lists the messages and writes the output back. m_job is nonzero while a
 * background result is awaited, and a result that carries another number is dropped.
 */
#include "tools/ui/uDlgHtmlTidy.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "qfUnits/qfCodec.h"
#include "tools/ui/ToolChoosers.h"
#include "tools/ui/ToolEditing.h"
#include "tools/ui/uPropFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>

namespace {

// Besides being the title of the message boxes, this is the marker that loadTidyConfig() takes in
// place of a path for the installed tidy.cfg.
const char* const ProductName = "Lorvin";
// Indexed by the message level, 0 to 6; addReportRows() clamps the level to this range, so a new
// text also needs a new upper bound there.
const char* const LevelTexts[] = {"Info",  "Warning",        "Configuration", "Accessibility",
                                  "Error", "(Bad Document)", "(Fatal)"};
// The least widths of the report's place and level columns.
constexpr int kReportWidths[] = {70, 110};
// Both arrays are indexed by the position of a group in TidyGroups(), so they must keep its order
// and have an entry for each group it returns.
const char* const PageTitles[] = {"HTML / XSL", "PrettyPrint", "Char Encoding", "Misc"};
const char* const PanelNames[] = {"PanHTML", "PanPrettyPrint", "PanChars", "PanMisc"};

QString configFilter() {
    return QStringLiteral("Config File (*.cfg);;Alle Dateien (*)");
}

} // namespace

// Turns a column reported by the library, where a tab spans several columns, into a 1-based
// character position in the line. With tab size 4, a line of one tab followed by "ab" has its "a"
// in column 5: the tab moves `shown` from 1 to 5, and the result is 2.
int TidyColumnToCharacter(const QString& line, int column, int tabSize) {
    if (tabSize <= 0)
        tabSize = 8;
    int shown = 1; // the library's column of the character at `i`
    for (int i = 0; i < line.size(); ++i) {
        // ">=" rather than "==" because a column can lie inside a tab: with tab size 4 and a
        // leading tab, column 3 is never met exactly and gives character 2, the one after the tab.
        if (shown >= column)
            return i + 1;
        // Columns start at 1, hence the shift by one on both sides: from column 3 with tab size 4,
        // (2 / 4 + 1) * 4 + 1 gives 5, the first column after the tab stop.
        shown = line.at(i) == u'\t' ? ((shown - 1) / tabSize + 1) * tabSize + 1 : shown + 1;
    }
    // A column beyond the text gives the place just after the last character, which is 1 for an
    // empty line.
    return static_cast<int>(line.size()) + 1;
}

// The fallback name applies both when there is no settings store and when the stored entry is
// blank after trimming, so the result is never empty.
QString TidyLibraryPath() {
    const QString fallback = QStringLiteral("libtidy.so.5deb1");
    if (!SettingsStore)
        return fallback;
    const QString p = SettingsStore->ReadString("HTMLTidy", "Library", fallback).trimmed();
    return p.isEmpty() ? fallback : p;
}

// The signal connections come after the pages are filled and the first entry is selected, so none
// of that set-up triggers a handler. updateButtons() comes last because it needs the outcome of
// loading the library.
TDlgHtmlTidy::TDlgHtmlTidy(QWidget* placeOver) : TTTBButtonForm(nullptr) {
    setObjectName("DlgHtmlTidy");
    setWindowTitle("HTML Code Tidy ...");
    auto* v = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    ConfigBox = new QComboBox(this);
    ConfigBox->setObjectName("ConfigBox");
    ConfigBox->addItems({"Benutzerdefinierte Auswahl", "Default Einstellungen", "Optimierte Einstellungen"});
    BtnCfgLoad = new QPushButton("laden", this);
    BtnCfgLoad->setObjectName("BtnCfgLoad");
    BtnCfgSave = new QPushButton("speichern", this);
    BtnCfgSave->setObjectName("BtnCfgSave");
    auto* cfgLabel = new QLabel("Konfiguration:", this);
    cfgLabel->setObjectName("lbl_Config");
    top->addWidget(cfgLabel);
    top->addWidget(ConfigBox, 1);
    top->addWidget(BtnCfgLoad);
    top->addWidget(BtnCfgSave);
    v->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical, this);
    PageControl = new QTabWidget(split);
    PageControl->setObjectName("PageControl");
    InfoMemo = new QPlainTextEdit(split);
    InfoMemo->setObjectName("InfoMemo");
    InfoMemo->setReadOnly(true);
    split->addWidget(PageControl);
    split->addWidget(InfoMemo);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    LibraryInfo = new QLabel(this);
    LibraryInfo->setObjectName("LibraryInfo");
    LibraryInfo->setWordWrap(true);
    LibraryInfo->setStyleSheet("color: #C00000;");
    LibraryInfo->hide();
    v->addWidget(LibraryInfo);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnAnalyse = new QPushButton("Analyse", this);
    BtnAnalyse->setObjectName("BtnAnalyse");
    BtnTidy = new QPushButton("Aufräumen", this);
    BtnTidy->setObjectName("BtnTidy");
    BtnClose = new QPushButton("Beenden", this);
    BtnClose->setObjectName("BtnClose");
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    // An empty range makes the bar show activity without a percentage; the library call gives no
    // progress to display.
    Progress->setRange(0, 0);
    Progress->setTextVisible(false);
    Progress->hide();
    buttons->insertWidget(0, Progress, 1);
    BtnStop = new QPushButton("Stop", this);
    BtnStop->setObjectName("BtnStop");
    BtnStop->hide();
    for (QPushButton* b : {BtnAnalyse, BtnTidy, BtnStop, BtnClose}) {
        // Push buttons in a dialog are auto-default otherwise, and Enter in another control could
        // then start a run or close the window.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    v->addWidget(StatusBar);

    // The library: loaded once; without it the options and files still work.
    m_tidy = TLibTidy::Load(TidyLibraryPath(), &m_libraryError);
    // The text set here is also what updateButtons() shows as the tool tip of the two disabled
    // buttons.
    if (!m_tidy) {
        LibraryInfo->setText(QStringLiteral("Eine erforderliche DLL konnte nicht geladen werden: %1\n%2")
                                 .arg(TidyLibraryPath(), m_libraryError));
        LibraryInfo->show();
    }

    // Adds one tab for each option group, so the report list created afterwards becomes the last
    // tab.
    buildOptionPages();
    ListView = new QTreeWidget(this);
    ListView->setObjectName("ListView");
    ListView->setRootIsDecorated(false);
    ListView->setHeaderLabels({"Line", "Type", "Info"});
    ListView->setColumnWidth(0, kReportWidths[0]);
    ListView->setColumnWidth(1, kReportWidths[1]);
    PageControl->addTab(ListView, "Analyse");
    InfoMemo->clear();
    PageControl->setCurrentIndex(0);
    ConfigBox->setCurrentIndex(ConfigBox->count() == 3 ? 2 : 1);
    // Until this is set, OnChange of a row leaves ConfigBox alone; from here on, a changed row
    // selects entry 0.
    m_rowsReady = true;
    m_tempPath = DataDir + "/tidy.tmp.cfg";
    m_defaultIni.LoadFromFile(AppDir + "/Data/tidydef.cfg");
    m_optimisedIni.LoadFromFile(AppDir + "/Data/tidy.cfg");

    connect(BtnStop, &QPushButton::clicked, this, [this] {
        // The library cannot be interrupted: the run goes on with its own instance and its result is
        // dropped; the dialog goes on with a fresh one.
        if (!m_job)
            return;
        // With m_job at 0 the late result no longer matches its job number and is ignored. The
        // worker holds its own reference to the old library instance, so replacing m_tidy below
        // does not destroy it during the call.
        m_job = 0;
        QString error;
        m_tidy = TLibTidy::Load(TidyLibraryPath(), &error);
        // Has to follow the reload: it ends in updateButtons(), which enables the buttons only if
        // the fresh instance could be loaded.
        setBusy(false);
        InfoMemo->setPlainText(LangText("HTMLTidyDlg", "Stopped", "Abgebrochen."));
    });
    connect(BtnAnalyse, &QPushButton::clicked, this, &TDlgHtmlTidy::Analyse);
    connect(BtnTidy, &QPushButton::clicked, this, &TDlgHtmlTidy::Tidy);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    // Each change of tab empties the memo, so code that switches tabs must do so before it writes
    // text there.
    connect(PageControl, &QTabWidget::currentChanged, InfoMemo, &QPlainTextEdit::clear);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { goToMessage(); });
    // "activated" is sent for a choice by the user only. The setCurrentIndex() calls elsewhere in
    // this class therefore change the entry without reloading the rows. Entry 0 has no store of
    // its own and keeps the rows as they are.
    connect(ConfigBox, &QComboBox::activated, this, [this](int i) {
        if (i == 1)
            LoadRowsFromIni(m_defaultIni);
        else if (i == 2)
            LoadRowsFromIni(m_optimisedIni);
        else if (i == 3)
            LoadRowsFromIni(m_userIni);
    });
    connect(BtnCfgLoad, &QPushButton::clicked, this, [this] {
        const QString path =
            ToolChoosers().OpenFileName(this, "Konfiguration laden", QString(), configFilter());
        if (!path.isEmpty())
            LoadUserConfig(path);
    });
    connect(BtnCfgSave, &QPushButton::clicked, this, [this] {
        const QString path =
            ToolChoosers().SaveFileName(this, "Konfiguration speichern", QString(), configFilter());
        // Saving with the mark off makes the file the remembered user configuration, entry 3. An
        // empty path means the chooser was cancelled and is no error.
        if (!path.isEmpty() && !SaveConfig(path, false))
            ShowMessageBox(
                QStringLiteral("Die Konfiguration konnte nicht gespeichert werden:\r\n%1").arg(path),
                ProductName, mb::OK | mb::ICONERROR);
    });
    setMinimumSize(520, 420);
    resize(640, 560);
    if (placeOver)
        CenterOn(placeOver);
    updateButtons();
}

TDlgHtmlTidy::~TDlgHtmlTidy() {
    m_editor = nullptr;
    // The temporary file exists only if a run was started with entry 0, the custom selection;
    // removing a file that does not exist does no harm.
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

// Creates a scrollable tab for each group and a row for each of its options. m_rows keeps plain
// pointers in group order; the rows belong to their panel, so they must not be deleted through
// m_rows.
void TDlgHtmlTidy::buildOptionPages() {
    TIniStream table(AppDir + "/Data/tidy.ini");
    const auto& groups = TidyGroups();
    m_rows.assign(groups.size(), {});
    for (size_t g = 0; g < groups.size(); ++g) {
        auto* scroll = new QScrollArea(PageControl);
        scroll->setWidgetResizable(true);
        auto* panel = new QWidget(scroll);
        panel->setObjectName(PanelNames[g]);
        auto* lay = new QVBoxLayout(panel);
        lay->setSpacing(2);
        for (const TTidyOption& o : ReadTidyOptions(table, groups[g].Section)) {
            auto* row = new TPropFrame(o, panel);
            row->OnInfo = [this](TPropFrame*, const QString& name, const QString& desc) {
                InfoMemo->setPlainText(name + ":\r\n" + desc);
            };
            // A changed row no longer matches the stored configuration that was selected. Entry 0
            // makes the next run write the rows to the temporary file instead of using that stored
            // one.
            row->OnChange = [this](TPropFrame*) {
                if (m_rowsReady)
                    ConfigBox->setCurrentIndex(0);
            };
            lay->addWidget(row);
            m_rows[g].push_back(row);
        }
        // The stretch takes up the spare height, so a group with few options keeps its rows
        // together at the top.
        lay->addStretch();
        scroll->setWidget(panel);
        scroll->verticalScrollBar()->setSingleStep(45);
        PageControl->addTab(scroll, PageTitles[g]);
    }
}

// Searches all groups for an exact, case-sensitive name and returns null if there is no such
// option, which callers have to check.
TPropFrame* TDlgHtmlTidy::Row(const QString& name) const {
    for (const auto& g : m_rows)
        for (TPropFrame* r : g)
            if (r->Row().Option().Name == name)
                return r;
    return nullptr;
}

// The report is cleared here as well as in SetEditor(), because that one returns early for an
// unchanged editor and would leave old messages in the list. The window flags are set before
// showing, since changing them hides a visible window. With `modal`, the call returns only after
// the dialog is closed.
void TDlgHtmlTidy::ShowFor(TlvMemo* editor, bool modal, bool sizeable, bool stayOnTop) {
    InfoMemo->clear();
    ListView->clear();
    PageControl->setCurrentIndex(0);
    SetEditor(editor);
    StatusBar->setSizeGripEnabled(sizeable);
    setSizeGripEnabled(sizeable);
    setWindowFlag(Qt::WindowMinimizeButtonHint, !modal);
    setWindowFlag(Qt::WindowStaysOnTopHint, !modal && stayOnTop);
    if (modal) {
        exec();
    } else {
        show();
        raise();
        activateWindow();
    }
}

void TDlgHtmlTidy::UpdateEditor(TlvMemo* editor) {
    if (editor != m_editor)
        SetEditor(editor);
}

void TDlgHtmlTidy::SetEditor(TlvMemo* editor) {
    // m_editor becomes null by itself when the editor is destroyed. A null `editor` would then
    // compare equal, so the second test lets the call go on and refresh the buttons and the file
    // name.
    if (editor == m_editor && !m_editor.isNull())
        return;
    // The report belongs to the previous text, and its places would lead to wrong lines in the new
    // one, so it is cleared with the change.
    m_editor = editor;
    ListView->clear();
    updateButtons();
    const QString name = editor ? editor->InfoSet().FileName() : QString();
    // Shortened in the middle, so that the start of the path and the file name both stay readable;
    // a narrow window still gets 200 pixels.
    StatusBar->showMessage(fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(200, width() - 40)));
}

void TDlgHtmlTidy::updateButtons() {
    // Without the library there is nothing to analyse with: both buttons stay off, the reason is shown.
    const bool on = m_editor && m_tidy;
    BtnAnalyse->setEnabled(on);
    BtnTidy->setEnabled(on);
    const QString why = m_tidy ? QString() : LibraryInfo->text();
    BtnAnalyse->setToolTip(why);
    BtnTidy->setToolTip(why);
}

// Entry 3 is added the first time and renamed after that, so there is never more than one user
// configuration and its index stays fixed. The name drops only the last suffix: "site.strict.cfg"
// shows as "site.strict".
void TDlgHtmlTidy::setUserEntry(const QString& path) {
    const QString name = QFileInfo(path).completeBaseName();
    if (ConfigBox->count() > 3)
        ConfigBox->setItemText(3, name);
    else
        ConfigBox->addItem(name);
    ConfigBox->setCurrentIndex(3);
}

// Writes the current rows as a configuration file and returns false if that fails, with the
// remembered user configuration unchanged. `customMark` separates the temporary file of a run from
// a file the user chose.
bool TDlgHtmlTidy::SaveConfig(const QString& path, bool customMark) {
    std::vector<std::vector<const TTidyRow*>> groups;
    for (const auto& g : m_rows) {
        groups.emplace_back();
        for (TPropFrame* r : g)
            groups.back().push_back(&r->Row());
    }
    QString ini;
    const QString text = BuildTidyConfig(groups, &ini);
    // The data folder or the chosen folder may not exist yet, and writing the file would fail
    // then.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!qfCodec::writeTextFile(path, text, true))
        return false;
    if (customMark) {
        // The temporary file of a run: the user's remembered configuration stays as it was.
        ConfigBox->setCurrentIndex(0);
    } else {
        // Keeps the ini form of the rows just saved, so picking entry 3 later restores them
        // without reading the file again.
        m_userIni.Lines.setText(ini);
        m_userPath = path;
        setUserEntry(path);
    }
    return true;
}

// Fills the rows from a store. m_rowsReady is off meanwhile; otherwise the first row to report a
// change would switch ConfigBox to entry 0. The groups are walked in the same order as in
// buildOptionPages(), which is what makes m_rows[g] the right page.
void TDlgHtmlTidy::LoadRowsFromIni(const TIniStream& store) {
    m_rowsReady = false;
    const auto& groups = TidyGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        const QString section = QStringLiteral("LV*") + QString::fromLatin1(groups[g].Name);
        // A configuration file holds the options that differ from their defaults only, so every
        // other row goes back to its default.
        for (TPropFrame* r : m_rows[g])
            r->ResetToDefault();
        // The key is tested first so that a missing option keeps its default instead of receiving
        // the "0" given as the fallback.
        for (TPropFrame* r : m_rows[g])
            if (store.KeyExists(section, r->Row().Option().Name))
                r->SetIniValue(store.ReadString(section, r->Row().Option().Name, "0"));
    }
    m_rowsReady = true;
}

// Remembers the file twice: m_userPath is what a run passes to the library, m_userIni is what
// fills the rows.
void TDlgHtmlTidy::LoadUserConfig(const QString& path) {
    m_userPath = path;
    m_userIni.LoadFromFile(path);
    LoadRowsFromIni(m_userIni);
    setUserEntry(path);
}

// Prepares the library for the next run. The reset comes before the path is looked at, so options
// of an earlier run do not carry over and an empty path means the library's own defaults. The
// messages are cleared first because finishRun() puts them in front of each report.
void TDlgHtmlTidy::loadTidyConfig(const QString& path) {
    m_configMessages.clear();
    if (!m_tidy)
        return;
    m_tidy->Reset();
    if (path.isEmpty())
        return;
    QString p = path;
    if (p.compare(QLatin1String(ProductName), Qt::CaseInsensitive) == 0)
        p = AppDir + "/Data/tidy.cfg";
    // If the file is gone, the user is told and the run still takes place, with the defaults left
    // by the reset.
    if (QFileInfo::exists(p))
        m_tidy->LoadConfig(p, &m_configMessages);
    else
        ShowMessageBox("Die angegebene Datei konnte nicht gefunden werden.", ProductName,
                       mb::OK | mb::ICONINFORMATION);
}

// Maps the entry of ConfigBox to what the library loads: the rows through a temporary file,
// nothing, the installed file or the user's file. Only a failed write of the temporary file
// returns false, which makes run() stop before it touches the report.
bool TDlgHtmlTidy::applyConfigSelection() {
    switch (ConfigBox->currentIndex()) {
    case 0:
        if (!SaveConfig(m_tempPath, true)) {
            ShowMessageBox(
                QStringLiteral("Die Konfiguration konnte nicht gespeichert werden:\r\n%1").arg(m_tempPath),
                ProductName, mb::OK | mb::ICONERROR);
            return false;
        }
        loadTidyConfig(m_tempPath);
        break;
    case 1:
        loadTidyConfig(QString());
        break;
    case 2:
        loadTidyConfig(ProductName);
        break;
    case 3:
        loadTidyConfig(m_userPath);
        break;
    default:
        break;
    }
    return true;
}

// Adds one row for each message. Column 0 holds "line:column", for example "12:5", and
// goToMessage() reads the place back from this text, so both have to change together.
void TDlgHtmlTidy::addReportRows(const TTidyRun& run) {
    ListView->setUpdatesEnabled(false);
    for (const TTidyMessage& m : run.Messages) {
        auto* item = new QTreeWidgetItem(ListView);
        item->setText(0, QStringLiteral("%1:%2").arg(m.Line).arg(m.Column));
        item->setText(1, QString::fromLatin1(LevelTexts[std::clamp(m.Level, 0, 6)]));
        QString text = m.Text;
        // Taking the first character of an empty string is not allowed, hence the test.
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        item->setText(2, text);
        item->setToolTip(2, text);
        // Levels 4 and up get the error icon, 1 to 3 the warning icon and 0 the information icon,
        // in step with LevelTexts.
        const QStyle::StandardPixmap icon = m.Level >= 4   ? QStyle::SP_MessageBoxCritical
                                            : m.Level >= 1 ? QStyle::SP_MessageBoxWarning
                                                           : QStyle::SP_MessageBoxInformation;
        item->setIcon(0, style()->standardIcon(icon));
    }
    // Places beyond line 999 ("1024:5") and the longer level texts fit their columns.
    for (int c = 0; c < 2; ++c) {
        ListView->resizeColumnToContents(c);
        // resizeColumnToContents() can also make a column narrower; the larger value wins, so a
        // place column that needs 40 pixels still gets 70.
        ListView->setColumnWidth(c, std::max(ListView->columnWidth(c), kReportWidths[c]));
    }
    ListView->setUpdatesEnabled(true);
}

void TDlgHtmlTidy::showCounts(const TTidyRun& run) {
    // The switch comes before the text because a change of tab clears InfoMemo and would wipe the
    // counts.
    PageControl->setCurrentWidget(ListView);
    InfoMemo->setPlainText(
        QStringLiteral("Config Errors: %1\r\nGeneral Errors: %2\r\nWarnings: %3\r\nAccess Warnings: %4")
            .arg(run.ConfigErrors)
            .arg(run.Errors)
            .arg(run.Warnings)
            .arg(run.AccessWarnings));
}

void TDlgHtmlTidy::Analyse() {
    run(false);
}

// Returns true only if the text has changed by the time run() returns. A large page is still being
// worked on then, so false does not mean that it will stay unchanged.
bool TDlgHtmlTidy::Tidy() {
    if (!m_editor)
        return false;
    const QString before = m_editor->text();
    run(true);
    return m_editor && !Busy() && m_editor->text() != before;
}

void TDlgHtmlTidy::setBusy(bool busy) {
    Progress->setVisible(busy);
    BtnStop->setVisible(busy);
    BtnStop->setEnabled(busy);
    ConfigBox->setEnabled(!busy);
    BtnCfgLoad->setEnabled(!busy);
    if (busy) {
        BtnAnalyse->setEnabled(false);
        BtnTidy->setEnabled(false);
    } else {
        // The buttons are not simply switched back on: the editor may have been closed during the
        // run, or the reload after Stop may have failed.
        updateButtons();
    }
}

// Starts an analysis, or a clean-up with `clean`. Without a library or an editor, or while a
// background run is pending, it does nothing. The configuration is applied here on the GUI thread,
// before a worker starts to use the same library instance.
void TDlgHtmlTidy::run(bool clean) {
    if (!m_tidy || !m_editor || m_job)
        return;
    if (!applyConfigSelection())
        return;
    ListView->clear();
    // The text goes through the library in the document's own encoding.
    const TLibTidy::TEncoding encoding = m_editor->InfoSet().Encoding() == qfCodec::TTextEncoding::Windows1252
                                             ? TLibTidy::TEncoding::Windows1252
                                             : TLibTidy::TEncoding::Utf8;
    const QString text = m_editor->text();
    // A text of exactly BackgroundSize characters already goes to the background; shorter ones
    // block the window for the length of the call.
    if (text.size() < BackgroundSize) {
        finishRun(clean ? m_tidy->Clean(text, encoding) : m_tidy->Analyse(text, encoding), clean);
        return;
    }
    // A large page: in the background, with a busy bar and Stop; the window stays usable.
    const quint64 job = ++m_jobs;
    m_job = job;
    setBusy(true);
    InfoMemo->setPlainText(LangText("HTMLTidyDlg", "Working", "HTML Tidy arbeitet ..."));
    // The worker uses only copies: its shared reference keeps the library instance alive after
    // Stop, and `self` turns null when the dialog is destroyed.
    std::shared_ptr<TLibTidy> tidy = m_tidy;
    QPointer<TDlgHtmlTidy> self(this);
    // Detached, so neither Stop nor the destructor waits for the library to return.
    std::thread([self, tidy, text, encoding, clean, job] {
        auto result =
            std::make_shared<TTidyRun>(clean ? tidy->Clean(text, encoding) : tidy->Analyse(text, encoding));
        // Queued to the application object instead of the dialog, which may no longer exist. The
        // lambda thus runs on the GUI thread, where it can test `self` and use the widgets.
        QMetaObject::invokeMethod(
            qApp,
            [self, result, clean, job] {
                if (!self || self->m_job != job)
                    return; // stopped, or the window is gone
                self->m_job = 0;
                self->setBusy(false);
                self->finishRun(*result, clean);
            },
            Qt::QueuedConnection);
    }).detach();
}

// Shows the result of a run and, after a clean-up with output, replaces the whole text of the
// editor. Works on a copy because the configuration messages are put in front.
void TDlgHtmlTidy::finishRun(const TTidyRun& result, bool clean) {
    TTidyRun run = result;
    // What the library said about a loaded configuration comes first.
    run.Messages = m_configMessages + run.Messages;
    addReportRows(run);
    bool changed = false;
    if (clean && run.HasOutput && m_editor) {
        const QString output = qfCodec::toCrLf(run.Output);
        changed =
            ReplaceWholeText(m_editor, [&](const QString&) -> std::optional<QString> { return output; });
    }
    Q_UNUSED(changed);
    showCounts(run);
    // Has to follow showCounts(), which replaces the whole content of the memo.
    if (clean && !run.HasOutput)
        InfoMemo->appendPlainText(
            "\r\nHTML Tidy hat wegen der Fehler keine Ausgabe erzeugt; der Text bleibt unverändert.");
}

void TDlgHtmlTidy::goToMessage() {
    QTreeWidgetItem* item = ListView->currentItem();
    if (!item || !m_editor)
        return;
    const QStringList parts = item->text(0).split(u':');
    const int line = parts.value(0).toInt();
    const int col = parts.value(1).toInt();
    if (line > 0)
        m_editor->setCaret(line, TidyColumnToCharacter(m_editor->lineText(line), col, tabSize()));
    FocusEditor(m_editor);
}

// Entry 1 runs with the library's defaults, so the row is not consulted there. For the others the
// "tab-size" row counts if it holds a positive number.
int TDlgHtmlTidy::tabSize() const {
    // The library counts a tab as reaching the next multiple of its tab size.
    if (ConfigBox->currentIndex() != 1)
        if (TPropFrame* r = Row("tab-size"))
            if (const int n = r->GetValueText().toInt(); n > 0)
                return n;
    return 8;
}

// Entry 0 means the rows hold settings that were not saved under a name. The question cannot keep
// the window open: it closes after either answer, even if the file chooser is cancelled.
void TDlgHtmlTidy::closeEvent(QCloseEvent* e) {
    if (ConfigBox->currentIndex() == 0) {
        const int answer = ShowMessageBox(
            "Die Einstellungen wurden geändert.\r\nWollen Sie die aktuelle Konfiguration nun speichern ?",
            ProductName, mb::YESNO | mb::ICONQUESTION);
        // click() runs the save handler to its end before the closing goes on; a successful save
        // moves ConfigBox to entry 3, so the next closing does not ask again.
        if (answer == IDYES)
            BtnCfgSave->click();
        else
            ConfigBox->setCurrentIndex(1);
    }
    TTTBButtonForm::closeEvent(e);
}
