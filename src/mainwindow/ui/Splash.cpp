/*
 * Runs the program's start behind a splash window and later takes requests passed on from other
 * instances. The constructor builds the window and ends in FormCreate, which loads settings and
 * language while StartingUp is set. The first show queues FormActivate, which works through
 * numbered stages: create the forms, load their settings, start the assistant, then process the
 * command line. A short timer then closes the dialog with accept. The stages share the progress
 * bar and the global MainForm, which can still be null after a failed stage and is therefore
 * tested before use.
 */
#include "mainwindow/ui/Splash.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/StartUp.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/WebEngineHost.h"
#include "platform/commands/ShellServices.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/qfVersionInfo.h"
#include "qfUnits/ui/qfProgressBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

// A QPointer, so it turns null by itself when the dialog is deleted; the destructor only has to
// reset SplashWindowExists.
QPointer<TSplashDlg> SplashDlg;
QStringList CommandLine;

namespace {
// Picture of the splash: the shipped one, or a plain drawn one when it is missing (the splash is not
// among the files the program needs to start).
QPixmap splashPicture(const QSize& size) {
    QPixmap pm(AppDir + "/Data/splash.png");
    if (!pm.isNull())
        return pm.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap drawn(size);
    QPainter p(&drawn);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
    g.setColorAt(1, QColor(0x3f, 0x8f, 0xc8));
    p.fillRect(drawn.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(drawn.rect(), Qt::AlignCenter, AppName);
    return drawn;
}

QString paramAt(qsizetype i) {
    // An index outside the list gives an empty string instead of failing.
    return CommandLine.value(i);
}
qsizetype paramCount() {
    // Entry 0 is not counted as a parameter, so valid indexes run from 1 to this number. A list of
    // three entries gives 2.
    return CommandLine.isEmpty() ? 0 : CommandLine.size() - 1;
}
} // namespace

TSplashDlg::TSplashDlg(QWidget* parent) : QDialog(parent) {
    SplashDlg = this;
    SplashWindowExists = true;
    setObjectName(QStringLiteral("SplashDlg"));
    setWindowTitle(QStringLiteral("Splash Dialog"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(401, 326);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    setPalette(pal);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #1f3a68; }"));
    frame->setGeometry(0, 0, 401, 326);

    auto* head1 = new QLabel(QStringLiteral("Lor"), this);
    head1->setObjectName(QStringLiteral("lblHead1"));
    head1->setStyleSheet(QStringLiteral("color:#1f3a68; font-size:22pt; font-weight:bold;"));
    head1->setGeometry(25, 8, 60, 38);
    auto* head2 = new QLabel(QStringLiteral("vin"), this);
    head2->setObjectName(QStringLiteral("lblHead2"));
    head2->setStyleSheet(QStringLiteral("color:#e8822a; font-size:22pt; font-style:italic;"));
    head2->setGeometry(78, 8, 80, 38);
    head1->adjustSize();
    // The two halves of the heading must read as one word whatever the font, so the second is
    // placed by the measured width of the first. With a width of 52 it lands at 25 + 52 + 1 = 78.
    head2->move(head1->x() + head1->width() + 1, head1->y());
    head2->adjustSize();

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgSmall"));
    const QPixmap logo(AppDir + "/Data/icon.png");
    // A missing icon file just leaves the label empty.
    if (!logo.isNull())
        icon->setPixmap(logo.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setGeometry(344, 10, 32, 32);

    m_splashImg = new QLabel(this);
    m_splashImg->setObjectName(QStringLiteral("SplashImg"));
    m_splashImg->setGeometry(25, 50, 350, 218);
    m_splashImg->setScaledContents(true);
    m_splashImg->setPixmap(splashPicture(QSize(350, 218)));

    m_bar = new TqfProgressBar(this);
    m_bar->setObjectName(QStringLiteral("QuenfordBar"));
    m_bar->setGeometry(25, 273, 351, 8);
    m_bar->SetShowPosText(false);
    m_bar->SetPercentage(true);
    m_bar->SetBackgroundColor(clWhite);
    connect(m_bar, &TqfProgressBar::OnChange, this, [this] { QuenfordBarChange(); });

    m_statLabel = new QLabel(QStringLiteral("initialisiere Anwendung ..."), this);
    m_statLabel->setObjectName(QStringLiteral("statLabel"));
    QFont bold = m_statLabel->font();
    bold.setBold(true);
    m_statLabel->setFont(bold);
    m_statLabel->setGeometry(25, 284, 351, 18);

    m_lblVersion = new QLabel(this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblVersion->setGeometry(25, 304, 120, 16);

    m_lblNotice = new QLabel(this);
    m_lblNotice->setObjectName(QStringLiteral("lblNotice"));
    m_lblNotice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblNotice->setGeometry(145, 304, 231, 16);
    QFont small = m_lblNotice->font();
    // Version and notice share a font at 85 percent of the label's size, so 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_lblNotice->setFont(small);
    m_lblVersion->setFont(small);

    m_closeTimer = new QTimer(this);
    m_closeTimer->setObjectName(QStringLiteral("CloseTimer"));
    // Only prepared here. FormActivate starts it when the stages are over, so the splash stays up
    // for about a tenth of a second after the last one.
    m_closeTimer->setInterval(100);
    connect(m_closeTimer, &QTimer::timeout, this, &TSplashDlg::CloseTimerTimer);

    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // Has to come last, because it writes into the version and notice labels created above.
    FormCreate();
}

TSplashDlg::~TSplashDlg() {
    SplashWindowExists = false;
}

// Prepares what the stages rely on. Settings and language are loaded only during a real start; a
// splash made later just gets its version and notice texts.
void TSplashDlg::FormCreate() {
    TBusyCursorGuard busy;
    if (StartingUp) {
        BringWindowToFront(this);
        if (SettingsStore) {
            SettingsStore->LoadFromFile(SettingsFile);
            const QString o = QStringLiteral("Options");
            ForceDebug = SettingsStore->ReadBool(o, "ForceDebug", false);
            // The present MaxErrors is passed as the default, so a settings file without the entry
            // leaves it as it is.
            MaxErrors = SettingsStore->ReadInteger(o, "MaxErrors", MaxErrors);
            if (ForceDebug) {
                // A store of its own: a failed language load below must not leave these lines behind.
                TIniStream scratch;
                WriteForceDebugUpdateFiles(scratch);
            }
            if (Options().Get(Opt::Options_DeleteErrorsLog) && QFileInfo::exists(AppDir + "/Errors.log"))
                QFile::remove(AppDir + "/Errors.log");
            // A failed language load is not fatal: the user gets a message in both languages and
            // the start goes on.
            if (!TMainForm::ChangeLanguageFile(Options().Get(Opt::Options_Language)))
                ShowMessageBox(
                    QStringLiteral("The language file could not be found!\r\n\rEs konnte keine Sprachdatei "
                                   "gefunden werden!"),
                    AppName, mb::OK | mb::ICONWARNING);
        }
    }
    m_lblNotice->setText(MakerNotice(QDate::currentDate().year()));
    m_lblVersion->setText("Version " + AppVersion);
}

void TSplashDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The window can be shown more than once, but the stages may be queued only the first time.
    if (!m_activated) {
        m_activated = true;
        // The stages run once the window is on the screen, from the event loop of the modal run.
        QTimer::singleShot(0, this, &TSplashDlg::FormActivate);
    }
}

// Announces one step and then does it. The label is painted before the work starts, because the
// work blocks the event loop and the old text would otherwise stand there until it ends. An empty
// function is allowed for steps that only show a text. Stages may nest: stage "1" runs
// CreateAllForms, which runs "2" to "5".
void TSplashDlg::stage(const char* key, const QString& builtIn, const std::function<void()>& work) {
    m_bar->Add(1, false);
    m_statLabel->setText(LangText(QStringLiteral("CreateParams"), QString::fromLatin1(key), builtIn));
    PumpPaintMessages();
    if (work)
        work();
    PumpPaintMessages();
}

void TSplashDlg::FormActivate() {
    if (!StartingUp)
        return;
    // Cleared before any work, so a further call of this method returns at once.
    StartingUp = false;
    BeginBusyCursor();
    try {
        // The maximum matches the number of steps: six stages here, four in CreateAllForms and one
        // step for each parameter. With two parameters that is 12. A new stage needs this constant
        // raised as well.
        m_bar->SetMax(int(paramCount()) + 10);
        stage("0", QStringLiteral("initialisiere Anwendung ..."), nullptr);
        stage("1", QStringLiteral("Erstelle Formulare"), [this] { CreateAllForms(); });
        // Must follow stage "1", since the settings are loaded into the main form created there.
        stage("6", QStringLiteral("Verarbeite Optionen ..."), [] {
            if (MainForm)
                MainForm->LoadSettings(SettingsFile);
        });
        stage("7", QStringLiteral("Assistent wird geladen ..."), [this] { StartAssistant(); });
        stage("8", QStringLiteral("Verarbeite Parameter ..."), [this] { ProcessCommandLine(); });
        stage("0", QStringLiteral("Initialisiere Anwendung ..."), nullptr);
        m_closeTimer->start();
        // The files of the command line are read: their colouring uses the wait for the close timer.
        TSynMemo::TextSettled();
    } catch (const std::exception& e) {
        TMainForm::AppException(this, &e);
        // The timer is started on the failure paths too; otherwise nothing would close the splash
        // after an error.
        m_closeTimer->start();
    } catch (...) {
        TMainForm::AppException(this, nullptr);
        m_closeTimer->start();
    }
    StartingUp = false;
    EndBusyCursor();
}

// Handles its own exceptions, so a failure here skips the remaining forms but FormActivate still
// goes on to the later stages. The data module is made before the main form, and both are kept if
// they already exist.
void TSplashDlg::CreateAllForms() {
    try {
        stage("2", QStringLiteral("Erstelle Datenmodul"), [] {
            if (!DMLorvin)
                DMLorvin = new TDMLorvin(QCoreApplication::instance());
        });
        stage("3", QStringLiteral("Erstelle Hauptformular"), [] {
            if (!MainForm)
                MainForm = new TMainForm();
        });
        // The page set-up dialog is made when it is first used; the stage keeps its place.
        stage("4", QStringLiteral("Erstelle Seiten Setup Dialog"), [] {});
        stage("5", QStringLiteral("Erstelle Options Dialog"), [] {
            // The options dialog is reached as a service of the main form; when none is registered
            // the stage does nothing.
            if (MainForm)
                if (auto* options = MainForm->Services().Get<LorvinCommands::IOptionsDialog>()) {
                    options->Create();
                    options->ShowLanguageFlag();
                }
        });
    } catch (...) {
        ReportCurrentException(QStringLiteral("Fehler in \"CreateAllForms()\"."), nullptr, true);
    }
}

void TSplashDlg::ProcessCommandLine() {
    // Starts at 1 to pass over entry 0. The bar advances for switches and empty parameters as
    // well, because FormActivate counted them in the maximum.
    for (qsizetype i = 1; i <= paramCount(); ++i) {
        const QString p = paramAt(i);
        if (IsStartSwitch(p))
            HandleSwitches(p);
        else if (MainForm && !p.isEmpty())
            MainForm->OpenAnyFile(p); // a path that is not there is reported as not found
        m_bar->Add(1, false);
    }
}

void TSplashDlg::StartAssistant() {
    // The assistant shows itself when it is loaded; the main window stays disabled meanwhile so no
    // command can reach a half-started assistant.
    if (!UsesAgent || !MainForm)
        return;
    // OnOtherInstance reads this state too: while the window is disabled, a path sent by another
    // instance is queued instead of opened.
    MainForm->setEnabled(false);
    try {
        if (auto* assistant = MainForm->Services().Get<LorvinCommands::IAssistant>())
            assistant->Start();
        MainForm->setEnabled(true);
    } catch (...) {
        // Enabled again before the error is reported, so a failed assistant does not leave the
        // main window unusable.
        MainForm->setEnabled(true);
        ReportCurrentException(
            QStringLiteral("Error during application start-up\r\nMight be caused by LorAgent."), nullptr,
            true);
    }
}

void TSplashDlg::RunBar() {
    m_bar->Add(1, true);
}

void TSplashDlg::CloseByClick() {
    // Ends the modal run as rejected, while the close timer ends it as accepted, so the result
    // tells a click from a finished start.
    reject();
}

void TSplashDlg::bringToFront() {
    BringWindowToFront(this);
}

void TSplashDlg::QuenfordBarChange() {
    // During the early stages each change of the bar puts the splash back on top. Once the main
    // window is visible, progress no longer changes the window order.
    if (!MainForm || !MainForm->isVisible())
        bringToFront();
}

void TSplashDlg::CloseTimerTimer() {
    bringToFront();
    PumpPaintMessages();
    // The timer repeats by default, so it is stopped before the dialog is closed.
    m_closeTimer->stop();
    accept();
}

void TSplashDlg::closeEvent(QCloseEvent* e) {
    e->accept();
}

QString TSplashDlg::FileVersionString(const QString& path) {
    // The leading :: selects the free function of the same name; without it the method would call
    // itself. The next two methods work the same way.
    return ::FileVersionString(path);
}

bool TSplashDlg::CheckRequiredFiles(const QString& listFile, QString& missing) {
    return ::CheckRequiredFiles(listFile, missing);
}

bool TSplashDlg::MatchSwitch(const QString& name, const QString& param) {
    return ::MatchSwitch(name, param);
}

// Turns one switch into effects and applies each that is set, in a fixed order. Actions are found
// by name, and a name the main form does not know is passed over.
void TSplashDlg::HandleSwitches(const QString& param) {
    if (!MainForm)
        return;
    const TSwitchEffects fx = SwitchEffectsFor(param);
    auto run = [](const char* name) {
        // Tested again on each call, since an action triggered just before may have changed what
        // is open.
        if (MainForm)
            if (QAction* a = MainForm->FindAction(QString::fromLatin1(name)))
                a->trigger();
    };
    if (fx.newDocument)
        run("file_new");
    if (fx.newProject)
        run("file_newProject");
    if (fx.showAbout)
        run("ma_ShowAbout");
    if (!fx.dhtmlFile.isEmpty() && MainForm &&
        MainForm->metaObject()->indexOfMethod("DhtmlEditFile(QString)") >= 0)
        QMetaObject::invokeMethod(MainForm, "DhtmlEditFile", Q_ARG(QString, fx.dhtmlFile));
}

void TSplashDlg::OnOtherInstance(const QString& instanceData) {
    // Before the main form exists the splash is raised in its place; with neither there, the call
    // does nothing.
    BringWindowToFront(MainForm ? static_cast<QWidget*>(MainForm.data()) : SplashDlg.data());
    // An empty text (a start without parameters) only brings the program to the front.
    if (instanceData.isEmpty() || IsSameFile(instanceData, QCoreApplication::applicationFilePath()))
        return;
    if (!IsStartSwitch(instanceData)) {
        // A path, existing or not: opening it reports a missing one as not found.
        // Until the main window can take it, the path waits in the queue that its first show opens.
        if (MainForm && MainForm->isEnabled() && MainForm->isVisible()) {
            try {
                MainForm->OpenAnyFile(instanceData);
                return;
            } catch (...) {
                // Logged; the path still waits in the queue below.
                ReportCurrentException(QStringLiteral("Error in \"OnOtherInstance( )\"."), nullptr, false);
            }
        }
        AddSortedUnique(PendingPaths, instanceData);
        return;
    }
    HandleSwitches(instanceData);
}

// Takes a whole list at once and tells switches from paths as ProcessCommandLine does, but without
// moving the progress bar.
void TSplashDlg::RunOnceOtherInstance(const QStringList& paths) {
    BringWindowToFront(MainForm);
    for (const QString& p : paths) {
        if (IsStartSwitch(p))
            HandleSwitches(p);
        else if (MainForm && !p.isEmpty())
            MainForm->OpenAnyFile(p);
    }
}

void BringWindowToFront(QWidget* w) {
    // Callers pass MainForm or SplashDlg without testing them, so null has to be accepted here.
    if (!w)
        return;
    // A minimized window is restored first, because raising it alone would not make it visible.
    if (w->isMinimized())
        w->showNormal();
    // Window-less platforms (tests) have no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        w->raise();
    w->activateWindow();
}

TIEVersionInfo GetBrowserVersion() {
    return ParseBrowserVersion(InstalledWebEngineVersion());
}
