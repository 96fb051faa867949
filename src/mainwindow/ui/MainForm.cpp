// The main window's life cycle (creation, first show, close query, close), its panels and status
// bar, the enabling of its actions, the function keys and the small shell actions.
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormDocuments.h"
#include "mainwindow/ui/MainFormHost.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/DeletionJobs.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Themes.h"
#include "mainwindow/ui/Splash.h"
#include "mainwindow/ui/StatusPanel.h"
#include "platform/commands/ShellServices.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/ui/qfProgressBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

QPointer<TMainForm> MainForm;

namespace {
// A label covering the whole splash window shown from the menu: a click anywhere closes it.
class ClickCover : public QLabel {
public:
    ClickCover(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent), m_onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("SplashClickCover"));
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QWidget* placeholder(const QString& name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}
} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    // Every editor leaves the command table's keys to the window's actions.
    TSynMemo::SetCommandKeys(MainFormCommands::editorReservedKeys());
    setWindowTitle(AppName);
    resize(802, 554);
    setMinimumSize(480, 350);
    setDockNestingEnabled(true);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    // Writes the language template; never shown, reachable for maintainers through its name.
    m_internIniButton = new QPushButton(QStringLiteral("InternIniButton"), this);
    m_internIniButton->setObjectName(QStringLiteral("InternIniButton"));
    m_internIniButton->hide();
    connect(m_internIniButton, &QPushButton::clicked, this, &TMainForm::dxButton1Click);
    m_testButton = new QPushButton(QStringLiteral("TestButton"), this);
    m_testButton->setObjectName(QStringLiteral("TestButton"));
    m_testButton->hide();
    connect(m_testButton, &QPushButton::clicked, this, &TMainForm::TestButtonClick);

    FormCreate();
}

TMainForm::~TMainForm() {
    if (qApp)
        qApp->removeEventFilter(this);
    // The features' services may hold on to the window; they go before it.
    if (m_host)
        m_host->Services().Clear();
}

LorvinCommands::TCommandHost& TMainForm::Host() {
    return *m_host;
}

TDocumentList& TMainForm::Documents() const {
    return m_host->Documents();
}

LorvinCommands::TServices& TMainForm::Services() {
    return m_host->Services();
}

void TMainForm::RequestActionUpdate() {
    if (m_docs)
        m_docs->idle.start();
}

void TMainForm::FormCreate() {
    // Seeds nothing visible: QRandomGenerator::global() is seeded by the system. Touch it so the
    // first caller does not pay for it inside a handler.
    (void)QRandomGenerator::global()->generate();

    // Without a desktop session (a bare X server, a window manager of its own) the platform names no
    // icon theme and the toolbars would show bare texts; an installed freedesktop theme stands in.
    if (!QIcon::hasThemeIcon(QStringLiteral("document-open"))) {
        for (const char* theme : {"Adwaita", "breeze", "gnome", "oxygen"}) {
            if (QFileInfo(QStringLiteral("/usr/share/icons/%1/index.theme").arg(QLatin1String(theme)))
                    .isFile()) {
                QIcon::setThemeName(QString::fromLatin1(theme));
                if (QIcon::hasThemeIcon(QStringLiteral("document-open")))
                    break;
            }
        }
    }
    m_commands = BuildMainFormCommands(this);
    // Two rows of toolbars until the user arranges them: files and editing, then editor and extras.
    if (QToolBar* editor = m_commands.toolBar("TBEditor"))
        insertToolBarBreak(editor);
    createPanels();
    createStatusBar();
    m_host = std::make_unique<TMainFormHost>(this);
    ConnectFeatures();
    buildThemeMenu();
    ApplyEnableRules(TEnableContext{});

    m_xslHelp = std::make_unique<TIniStream>();
    m_cssHelp = std::make_unique<TIniStream>();
    m_htmlHelp = std::make_unique<TIniStream>();
    m_tidyHelp = std::make_unique<TIniStream>();
    m_xslProps = std::make_unique<TIniStream>();
    m_cssProps = std::make_unique<TIniStream>();
    m_htmlProps = std::make_unique<TIniStream>();
    for (auto [store, file] : {std::pair{m_xslProps.get(), "/Data/xsl_properties.dat"},
                               std::pair{m_cssProps.get(), "/Data/css_properties.dat"},
                               std::pair{m_htmlProps.get(), "/Data/html_properties.dat"}}) {
        if (QFileInfo(AppDir + file).isFile())
            store->LoadFromFile(AppDir + file);
    }

    ApplyLanguage();

    m_theme = kDefaultTheme;
    SetTheme(kDefaultTheme);

    InspectorActive = true;
    FirstShowPending = true;
    ProjectCounter = 1;
    UseInspector = true;
    SendBackNewChild = false;
    RestoreLastMDIChild = false;
    UseCompProposal = true;
    UsesAgent = false;
    AgentSpeaksHints = false;
    StreamID = AppName + QStringLiteral("Stream_ID");
    setWindowTitle(AppName);
    if (qApp)
        qApp->setApplicationDisplayName(QString());

    LoadHistoryFiles();

    for (int i : {0, 3, 4})
        StatusPanel(i)->setText(QString());
    m_folderPages->setCurrentIndex(0);
    if (QComboBox* box = m_commands.comboBox("Box_Highlighter"))
        box->setCurrentIndex(0);
    if (QComboBox* box = m_commands.comboBox("Box_Parser"))
        box->setCurrentIndex(0);
    if (QAction* a = m_commands.action("edit_ColorDialog"))
        a->setData(0xFFFF00);

    LoadDeletionJobs(DeleteJobsFile);
    if (!DeletionJobs.isEmpty())
        RunDeletionJobs();

    if (auto* explorer = Services().Get<LorvinCommands::IExplorer>())
        explorer->Setup();

    // The function keys belong to the whole window, whichever of its widgets has the focus.
    if (qApp)
        qApp->installEventFilter(this);
}

// ---- Panels and status bar -------------------------------------------------------------------------

void TMainForm::createPanels() {
    // Task panel: the explorer's files page and the FTP page.
    m_taskPanel = new QDockWidget(QStringLiteral("Aufgabenbereich"), this);
    m_taskPanel->setObjectName(QStringLiteral("Path_Panel"));
    m_folderPages = new QTabWidget(m_taskPanel);
    m_folderPages->setObjectName(QStringLiteral("PageControl_Folders"));
    m_folderPages->setDocumentMode(true);

    auto* files = new QWidget;
    files->setObjectName(QStringLiteral("page_files"));
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(2, 2, 2, 2);
    m_filePanels = new QSplitter(Qt::Vertical, files);
    m_filePanels->setObjectName(QStringLiteral("Sheet_Path"));
    m_filePanels->setChildrenCollapsible(false);
    QWidget* top = placeholder(QStringLiteral("FilePan_Top"), m_filePanels);
    QWidget* bottom = placeholder(QStringLiteral("FilePan_Bottom"), m_filePanels);
    top->setMinimumHeight(100);
    bottom->setMinimumHeight(100);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("Filter:"), bottom);
    filterLabel->setObjectName(QStringLiteral("lbl_usefilter"));
    auto* filterBox = new QComboBox(bottom);
    filterBox->setObjectName(QStringLiteral("FileFilterBox"));
    filterBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filterLabel->setBuddy(filterBox);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filterBox, 1);
    bottomLayout->addLayout(filterRow);
    bottomLayout->addStretch(1);
    m_filePanels->addWidget(top);
    m_filePanels->addWidget(bottom);
    filesLayout->addWidget(m_filePanels);
    m_folderPages->addTab(files, QStringLiteral("Dateien"));

    auto* ftp = new QWidget;
    ftp->setObjectName(QStringLiteral("page_ftp"));
    auto* ftpLayout = new QVBoxLayout(ftp);
    ftpLayout->setContentsMargins(2, 2, 2, 2);
    m_ftpPanels = new QSplitter(Qt::Vertical, ftp);
    m_ftpPanels->setObjectName(QStringLiteral("Sheet_FTP"));
    m_ftpPanels->setChildrenCollapsible(false);
    for (const char* name : {"MFtpTreeView", "MFtpListView", "MFtpMessenger"}) {
        QWidget* w = placeholder(QString::fromLatin1(name), m_ftpPanels);
        w->setMinimumHeight(40);
        m_ftpPanels->addWidget(w);
    }
    ftpLayout->addWidget(m_ftpPanels);
    m_folderPages->addTab(ftp, QStringLiteral("FTP"));

    m_taskPanel->setWidget(m_folderPages);
    m_taskPanel->setMinimumWidth(160);
    addDockWidget(Qt::LeftDockWidgetArea, m_taskPanel);

    m_inspector = new QDockWidget(QStringLiteral("Inspektor"), this);
    m_inspector->setObjectName(QStringLiteral("Inspector_Panel"));
    m_inspector->setWidget(placeholder(QStringLiteral("Inspector"), m_inspector));
    m_inspector->setMinimumWidth(160);
    addDockWidget(Qt::RightDockWidgetArea, m_inspector);
    resizeDocks({m_taskPanel, m_inspector}, {200, 180}, Qt::Horizontal);

    // Their show/hide switches stand with the toolbars' in the View menu.
    for (QDockWidget* d : {m_taskPanel.data(), m_inspector.data()})
        m_commands.addToGroup("lsBars", d->toggleViewAction());
}

void TMainForm::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    struct Def {
        const char* text;
        int width;
        const char* sample;
        Qt::Alignment align;
        bool framed;
    } defs[] = {
        {"0: 0", 96, "000000:000", Qt::AlignHCenter, true},
        {"NUM", 34, "NUM", Qt::AlignHCenter, true},
        {"CAPS", 38, "CAPS", Qt::AlignHCenter, true},
        {"Einfügen", 78, "Überschreiben", Qt::AlignHCenter, true},
        {"unbenannt", 0, "", Qt::AlignLeft, false},
        {"", 20, "", Qt::AlignLeft, false},
    };
    for (int i = 0; i < 6; ++i) {
        auto* p = new TStatusPanel(QStringLiteral("StatusBar_Panel%1").arg(i), defs[i].width,
                                   QString::fromUtf8(defs[i].sample), defs[i].align, defs[i].framed, bar);
        p->setText(QString::fromUtf8(defs[i].text));
        m_statusPanels[size_t(i)] = p;
        bar->addWidget(p, i == 4 ? 1 : 0);
    }
    m_statusPanels[4]->setPathEllipsis(true);
}

TStatusPanel* TMainForm::StatusPanel(int index) const {
    return index >= 0 && index < 6 ? m_statusPanels[size_t(index)] : nullptr;
}

// ---- Actions ----------------------------------------------------------------------------------------

// The shell's own commands: options, about, splash, exit, the status bar and the option switches.
void TMainForm::ConnectShellActions() {
    // Settings and About belong to the features that build those dialogs; they connect them.
    m_commands.connect("ma_ShowSplash", this, &TMainForm::ma_ShowSplashExecute);
    m_commands.connect("file_closeapp", this, &TMainForm::file_closeappExecute);
    m_commands.connect("toggle_statbar", this, &TMainForm::toggle_statbarClick);

    // The option switches of the Options menu are the flags themselves.
    if (QAction* a = m_commands.action("mm_Options_UseInspector"))
        connect(a, &QAction::toggled, this, [this](bool on) { UseInspector = on; });
    if (QAction* a = m_commands.action("mm_Options_SendBackNewChilds"))
        connect(a, &QAction::toggled, this, [this](bool on) { SendBackNewChild = on; });
    if (QAction* a = m_commands.action("mm_Options_RestoreOldChilds"))
        connect(a, &QAction::toggled, this, [this](bool on) { RestoreLastMDIChild = on; });
    // Word completion is switched from the menu (its command) and by the settings, which set the check
    // mark; both end in the same place.
    m_commands.connect("opts_UseCompProposal", this, &TMainForm::opts_UseCompProposalExecute);
    if (QAction* a = m_commands.action("opts_UseCompProposal"))
        connect(a, &QAction::toggled, this, &TMainForm::SetUseCompProposal);
    if (QAction* a = m_commands.action("agent_speakHints"))
        connect(a, &QAction::toggled, this, [](bool on) { AgentSpeaksHints = on; });
}

namespace {
// Whether an item of the tables is on by its rule; an item without a rule is.
bool itemRuleHolds(const char* name, const TEnableContext& context) {
    for (const MainFormCommands::TItemRule& item : MainFormCommands::itemRules())
        if (qstricmp(item.name, name) == 0)
            return EnableRuleHolds(item.rule, QString::fromLatin1(item.name), context);
    return true;
}
} // namespace

void TMainForm::ApplyEnableRules(const TEnableContext& context) {
    using MainFormCommands::TEnableRule;
    m_enableContext = context;
    ++m_ruleEvaluations;
    if (m_notYetText.isEmpty() || m_notYetStore != LanguageStore.get() ||
        m_notYetLanguage != CurrentLanguage) {
        m_notYetText = LangText(QStringLiteral("MainFormCommands"), QStringLiteral("NotAvailableYet"),
                                QStringLiteral("noch nicht verfügbar"));
        m_notYetStore = LanguageStore.get();
        m_notYetLanguage = CurrentLanguage;
    }
    const QString& notYet = m_notYetText;
    for (const MainFormCommands::TActionDef& def : MainFormCommands::actions()) {
        QAction* a = m_commands.action(def.name);
        if (!a)
            continue;
        const bool handled = HasCommandHandler(a);
        // The tooltip says why a command that is not there yet stays grey.
        const QString hint = a->statusTip().isEmpty() ? a->text().remove(QLatin1Char('&')) : a->statusTip();
        const QString tip = handled ? hint : hint + QStringLiteral(" (") + notYet + QLatin1Char(')');
        if (a->toolTip() != tip)
            a->setToolTip(tip);
        const bool on = handled && EnableRuleHolds(def.rule, QString::fromLatin1(def.name), context);
        if (a->isEnabled() != on)
            a->setEnabled(on);
        // The colour command is offered only where it applies.
        if (def.rule == TEnableRule::ColourAtCaret)
            a->setVisible(on);
    }
    for (const MainFormCommands::TItemRule& item : MainFormCommands::itemRules()) {
        const bool on = EnableRuleHolds(item.rule, QString::fromLatin1(item.name), context);
        if (QAction* a = m_commands.action(item.name))
            a->setEnabled(on);
        if (QWidget* w = m_commands.widget(item.name))
            w->setEnabled(on);
        if (QMenu* m = m_commands.menu(item.name)) {
            m->setEnabled(on);
            m->menuAction()->setEnabled(on);
        }
    }
    // A command item of the menus and toolbars (no catalogue action) whose handler is not there yet
    // is off as well, and says so.
    for (std::span<const MainFormCommands::TItemDef> table :
         {MainFormCommands::menuBar(), MainFormCommands::toolBars(), MainFormCommands::popupMenus()}) {
        for (const MainFormCommands::TItemDef& item : table) {
            if (item.kind != MainFormCommands::TItemKind::Item)
                continue;
            QAction* a = m_commands.action(item.name);
            if (!a || a->menu())
                continue;
            // An item switched off here for want of a handler comes back on once a feature has
            // connected one (the features connect after an early pass may have run).
            if (HasCommandHandler(a)) {
                if (a->property("lvOffWithoutHandler").toBool()) {
                    a->setProperty("lvOffWithoutHandler", false);
                    a->setEnabled(itemRuleHolds(item.name, context));
                    a->setToolTip(a->text().remove(QLatin1Char('&')));
                }
                continue;
            }
            a->setProperty("lvOffWithoutHandler", true);
            a->setEnabled(false);
            const QString tip =
                a->text().remove(QLatin1Char('&')) + QStringLiteral(" (") + notYet + QLatin1Char(')');
            if (a->toolTip() != tip)
                a->setToolTip(tip);
        }
    }
}

void TMainForm::UpdateCommandStates() {
    ApplyEnableRules(CurrentEnableContext());
}

QAction* TMainForm::FindAction(const QString& name) const {
    if (QAction* a = m_commands.action(name))
        return a;
    const auto actions = findChildren<QAction*>();
    for (QAction* a : actions) {
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return nullptr;
}

// ---- Shell actions -----------------------------------------------------------------------------------

void TMainForm::ma_ShowSplashExecute() {
    if (SplashDlg)
        return;
    auto* splash = new TSplashDlg(this);
    QPointer<TSplashDlg> guard(splash);
    try {
        splash->statLabel()->setText(AppName + QStringLiteral(" - Splash Screen (Click To Close)"));
        auto* cover = new ClickCover(splash, [splash] { splash->CloseByClick(); });
        cover->setGeometry(splash->rect());
        cover->raise();
        splash->QuenfordBar()->SetMax(qMax(1, splash->QuenfordBar()->width() / 2));
        QTimer* timer = splash->CloseTimer();
        // The timer that ends the start-up closes the window; here it only runs the bar.
        timer->disconnect(splash);
        connect(timer, &QTimer::timeout, splash, &TSplashDlg::RunBar);
        timer->setInterval(16);
        timer->start();
        splash->exec();
    } catch (...) {
        if (guard) {
            guard->CloseTimer()->stop();
            guard->hide();
            delete guard.data();
        }
        throw;
    }
    if (guard) {
        guard->CloseTimer()->stop();
        guard->hide();
        delete guard.data();
    }
}

void TMainForm::file_closeappExecute() {
    close();
}

void TMainForm::opts_UseCompProposalExecute() {
    if (const QAction* a = m_commands.action("opts_UseCompProposal"))
        SetUseCompProposal(a->isChecked());
}

void TMainForm::SetUseCompProposal(bool on) {
    UseCompProposal = on;
    // The parser box warns in red while completion is off.
    if (QComboBox* box = m_commands.comboBox("Box_Parser")) {
        QPalette p = box->palette();
        p.setColor(QPalette::ButtonText, on ? palette().color(QPalette::ButtonText) : QColor(Qt::red));
        p.setColor(QPalette::Text, on ? palette().color(QPalette::Text) : QColor(Qt::red));
        box->setPalette(on ? QPalette() : p);
    }
}

void TMainForm::toggle_statbarClick() {
    QAction* a = m_commands.action("toggle_statbar");
    statusBar()->setVisible(a ? a->isChecked() : !statusBar()->isVisible());
}

void TMainForm::TestButtonClick() {
    ShowMessageBox(LangMessage(QStringLiteral("Messages"), QStringLiteral("NotImplemented"),
                               QStringLiteral("Nicht implementiert.")),
                   AppName, mb::OK);
}

// ---- Background -------------------------------------------------------------------------------------

void TMainForm::SetMdiBackground(const QColor& colour, bool usePicture, const QString& pictureFile) {
    m_bgPicture = QPixmap();
    QString file = pictureFile;
    if (usePicture && !QFileInfo(file).isFile())
        file = DefaultBgPicture;
    if (usePicture && QFileInfo(file).isFile()) {
        QImageReader reader(file);
        const QImage image = reader.read();
        if (!image.isNull() && image.width() > 0 && image.height() > 0)
            m_bgPicture = QPixmap::fromImage(image);
    }
    // A pixmap brush tiles from the area's top left corner.
    m_mdi->setBackground(m_bgPicture.isNull() ? QBrush(colour) : QBrush(colour, m_bgPicture));
    m_mdi->update();
}

// ---- Life cycle ---------------------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (FirstShowPending)
        FormShow();
}

void TMainForm::FormShow() {
    if (!FirstShowPending)
        return;
    FirstShowPending = false;
    if (auto* explorer = Services().Get<LorvinCommands::IExplorer>())
        explorer->Activate();

    // The blank document and the last files only when the command line opened nothing.
    if (m_mdi->subWindowList().isEmpty() && SettingsStore) {
        if (Options().Get(Opt::Options_BlankChildAtStart))
            if (QAction* a = m_commands.action("file_new"))
                a->trigger();
        if (Options().Get(Opt::Options_OpenLastUsedFiles))
            ReopenLastFiles(*SettingsStore, QStringLiteral("LastUsedFiles"));
    }

    const QStringList pending = PendingPaths;
    PendingPaths.clear();
    for (const QString& p : pending)
        OpenAnyFile(p);

    mdi_CascadeExecute();
    if (auto* reminder = Services().Get<LorvinCommands::IUpdateReminder>())
        reminder->Remind();
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (m_closing) {
        e->accept();
        return;
    }
    // The close query processes events while it runs; a second close request meanwhile waits for
    // its answer instead of running the shut-down twice.
    if (m_inCloseQuery) {
        e->ignore();
        return;
    }
    m_inCloseQuery = true;
    const bool canClose = FormCloseQuery();
    m_inCloseQuery = false;
    if (!canClose) {
        e->ignore();
        return;
    }
    m_closing = true;
    e->accept();
    FormClose();
}

bool TMainForm::FormCloseQuery() {
    const bool canClose = DocumentsCloseQuery();
    InspectorActive = !canClose;
    if (!canClose)
        return false;

    if (auto* explorer = Services().Get<LorvinCommands::IExplorer>())
        explorer->Deactivate();
    ApplyEnableRules(TEnableContext{});
    freeStores();

    if (!DeletionJobs.isEmpty())
        RunDeletionJobs();
    if (DeletionJobs.isEmpty())
        QFile::remove(DeleteJobsFile);
    else
        SaveDeletionJobs(DeleteJobsFile);

    hide();
    QCoreApplication::processEvents();

    SaveHistoryFiles();
    SaveSettings(SettingsFile);

    auto* assistant = Services().Get<LorvinCommands::IAssistant>();
    if (UsesAgent && assistant && !assistant->Unload())
        LogError(QStringLiteral("Agent konnte beim schliessen nicht entladen werden."), true, false);
    return true;
}

void TMainForm::freeStores() {
    // The inspector and HTML tidy are gone with the documents; nothing reads the tables any more, and
    // a language change after this point skips them (see loadHelpTables).
    m_xslHelp.reset();
    m_cssHelp.reset();
    m_htmlHelp.reset();
    m_tidyHelp.reset();
    m_xslProps.reset();
    m_cssProps.reset();
    m_htmlProps.reset();
}

void TMainForm::FormClose() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w == this || w->parentWidget() || qobject_cast<TMainForm*>(w) || !w->isWindow())
            continue;
        if (w->isVisible())
            w->close();
    }
}

// ---- Function keys ----------------------------------------------------------------------------------

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(e);
        if (w && w->window() == this && !key->isAutoRepeat() && key->key() >= Qt::Key_F5 &&
            key->key() <= Qt::Key_F9) {
            // Each key event passes the filter once per widget it propagates through; act once.
            if (w == QApplication::focusWidget() || w == this || !QApplication::focusWidget()) {
                FormKeyUp(key->key(), key->modifiers());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMainForm::stepChoice(const char* boxName, bool backwards) {
    QComboBox* box = m_commands.comboBox(boxName);
    if (!box || box->count() == 0)
        return;
    // Forward runs from the last entry back to the first; Shift goes the other way. Both wrap.
    int i = box->currentIndex();
    if (backwards)
        i = i <= 0 ? box->count() - 1 : i - 1;
    else
        i = i >= box->count() - 1 ? 0 : i + 1;
    box->setCurrentIndex(i);
}

bool TMainForm::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    const bool hasEditor = m_enableContext.hasEditor;
    switch (key) {
    case Qt::Key_F5:
        if (auto* inspector = Services().Get<LorvinCommands::IInspector>())
            inspector->Refresh();
        return true;
    case Qt::Key_F6:
        if (QAction* a = m_commands.action("opts_SearchUpdate"))
            a->trigger();
        return true;
    case Qt::Key_F7:
    case Qt::Key_F8: {
        if (!hasEditor)
            return true;
        const bool highlighter = key == Qt::Key_F7;
        if (modifiers & Qt::AltModifier) {
            if (TlvMemo* memo = ActiveSynMemo())
                AutoHighlighterParser(memo, GetMemoFileName(memo));
            return true;
        }
        const char* boxName = highlighter ? "Box_Highlighter" : "Box_Parser";
        stepChoice(boxName, modifiers & Qt::ShiftModifier);
        const int index = m_commands.comboBox(boxName) ? m_commands.comboBox(boxName)->currentIndex() : 0;
        if (highlighter)
            SetHighlighter(ActiveSynMemo(), index);
        else
            SetParser(ActiveSynMemo(), index);
        return true;
    }
    case Qt::Key_F9: {
        if (!hasEditor)
            return true;
        if (auto* scripts = Services().Get<LorvinCommands::IScriptRunner>();
            scripts && scripts->RunActiveScriptWindow())
            return true;
        QComboBox* box = m_commands.comboBox("Box_Highlighter");
        // Java: the Tools menu's Java compiler entry, when the system has one.
        if (auto* java = Services().Get<LorvinCommands::IJavaTool>();
            java && box && box->currentIndex() == 6) {
            java->Launch();
            return true;
        }
        QMenu* preview = m_commands.menu("TBLinkedSubMenu");
        if (preview && preview->menuAction()->isEnabled()) {
            for (QAction* a : preview->actions()) {
                if (!a->isSeparator() && a->isVisible()) {
                    a->trigger();
                    break;
                }
            }
        }
        return true;
    }
    default:
        return false;
    }
}

bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip)
        AppOnHint(static_cast<QStatusTipEvent*>(e)->tip());
    return QMainWindow::event(e);
}
