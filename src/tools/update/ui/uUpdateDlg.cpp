/*
 * Finds, downloads and installs a new program version from one window. Requests go through the
 * TqfWebUpdate object m_web, and its signals bring back the outcome. A check leads to
 * onUpdateNeeded, which enables the download; onDownloaded then shows the file's path, and a click
 * on it verifies the file, has the program closed and starts the install script. The handlers
 * express the state through the page shown, the enabled buttons and the choice between two bars,
 * and showEvent puts these back to the start when nothing runs.
 */
#include "tools/update/ui/uUpdateDlg.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/qfVersionInfo.h"
#include "qfUnits/ui/qfLanguageClients.h"
#include "qfUnits/ui/qfLaunchLabel.h"
#include "qfUnits/ui/qfProgressBar.h"
#include "tools/update/qfWebUpdate.h"
#include "tools/update/uUpdateSupport.h"
#include "tools/update/ui/uProxyDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("UpdateDlg");

// The downloaded file's path: a click hands it to the install step; it opens nothing by itself.
class TPathLabel : public TqfLaunchLabel {
public:
    using TqfLaunchLabel::TqfLaunchLabel;
    std::function<void()> Clicked;

protected:
    // The base class handles the release first. Only a left button let go inside the label counts,
    // so moving off it before letting go cancels the click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        TqfLaunchLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && Clicked)
            Clicked();
    }
};

QLabel* namedLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* namedButton(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

bool settingOn(const char* key, bool def) {
    return SettingsStore ? SettingsStore->ReadBool(QStringLiteral("Options"), QString::fromLatin1(key), def)
                         : def;
}

QString openErrorText(const QString& path) {
    return LangMessage(QStringLiteral("Messages"), QStringLiteral("file_open_error"),
                       QStringLiteral("Fehler beim öffnen der heruntergeladenen Datei.")) +
           QStringLiteral("\r\n\"") + path + QLatin1Char('"');
}

} // namespace

// m_web is a child of the dialog and goes with it. ApplyLanguage finds the controls by the object
// names given below, so renaming one also means changing its entry in that table.
TUpdateDlg::TUpdateDlg(QWidget* parent) : QDialog(parent), m_web(new TqfWebUpdate(this)) {
    setObjectName(QStringLiteral("UpdateDlg"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);

    auto* top = new QVBoxLayout(this);
    auto* head = namedLabel("lbl_head", QString(), this);
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    top->addWidget(head);
    auto* description = namedLabel("lbl_description", QString(), this);
    description->setWordWrap(true);
    top->addWidget(description);

    auto* grid = new QGridLayout;
    grid->addWidget(namedLabel("lbl_version", QString(), this), 0, 0);
    m_curVersion = namedLabel("lbl_curversion", QString(), this);
    grid->addWidget(m_curVersion, 0, 1);
    grid->addWidget(namedLabel("lbl_availversion", QString(), this), 1, 0);
    m_newVersion = namedLabel("lbl_newversion", QString(), this);
    grid->addWidget(m_newVersion, 1, 1);
    grid->setColumnStretch(1, 1);
    top->addLayout(grid);

    m_barStack = new QStackedWidget(this);
    m_bar = new TqfProgressBar(m_barStack);
    m_bar->setObjectName(QStringLiteral("QuenfordBar"));
    m_bar->SetPercentage(true);
    m_bar->SetPosTextSuffix(QStringLiteral(" %"));
    m_busy = new QProgressBar(m_barStack);
    m_busy->setObjectName(QStringLiteral("BusyBar"));
    // A range of 0 to 0 makes a QProgressBar move without a value, for waits of unknown length.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_barStack->addWidget(m_bar);
    m_barStack->addWidget(m_busy);
    m_barStack->setFixedHeight(22);
    top->addWidget(m_barStack);
    // m_speed is not created yet at this line. The lambda reads it only when the signal fires, and
    // the bar is next touched by resetLabels, when the label exists.
    connect(m_bar, &TqfProgressBar::OnNewPercentage, this, [this] {
        m_speed->setText(QStringLiteral("Speed: ") + FormatByteSize(std::uint64_t(m_web->LastSpeed())) +
                         QStringLiteral(" / s."));
    });

    auto* statRow = new QHBoxLayout;
    m_stat = namedLabel("statLabel", QString(), this);
    statRow->addWidget(m_stat);
    statRow->addWidget(namedLabel("bytesLabel", QString(), this));
    statRow->addStretch(1);
    m_speed = namedLabel("lbl_speed", QString(), this);
    statRow->addWidget(m_speed);
    top->addLayout(statRow);

    auto* proxyRow = new QHBoxLayout;
    proxyRow->addWidget(namedLabel("lbl_Proxy", QStringLiteral("Proxy:"), this));
    m_proxyInfo = namedLabel("proxyInfo", QString(), this);
    proxyRow->addWidget(m_proxyInfo, 1);
    top->addLayout(proxyRow);

    top->addWidget(namedLabel("lbl_info", QString(), this));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Notebook"));
    // Builds one info page with its text label. setPage uses the enum value as page index, so the
    // calls must keep the order of TPage: p_ready lands at 0, p_nonewavail at 1, p_newavail at 2,
    // p_downloaded at 3 and p_error at 4.
    auto page = [this](const char* pageName, const char* labelName) {
        auto* p = new QWidget(m_pages);
        p->setObjectName(QString::fromLatin1(pageName));
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        auto* label = namedLabel(labelName, QString(), p);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(label);
        m_pages->addWidget(p);
        return std::make_pair(p, label);
    };
    page("p_ready", "inf_ready");
    page("p_nonewavail", "inf_noupdate");
    page("p_newavail", "inf_updateavailable");
    auto downloaded = page("p_downloaded", "inf_downloaded");
    auto* path = new TPathLabel(downloaded.first);
    path->setObjectName(QStringLiteral("lblPath"));
    path->SetLaunchStyle(TqfLaunchLabel::lsNone);
    path->SetTextStyle(TqfLaunchLabel::tsNone);
    path->setCursor(Qt::PointingHandCursor);
    path->setWordWrap(true);
    QFont pf = path->font();
    pf.setUnderline(true);
    path->setFont(pf);
    path->Clicked = [this] { lblPathClick(); };
    m_path = path;
    // The path must go in before the stretch is added below, or it would be pushed away from its
    // text. The cast there holds because page gives its pages a QVBoxLayout.
    downloaded.first->layout()->addWidget(path);
    m_error = page("p_error", "inf_error").second;
    // Each page's text starts at the top of the info area.
    for (int i = 0; i < m_pages->count(); ++i)
        static_cast<QVBoxLayout*>(m_pages->widget(i)->layout())->addStretch(1);
    m_pages->setMinimumHeight(70);
    top->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    m_proxy = namedButton("btn_Proxy", QStringLiteral("Proxy"), this);
    m_getInfos = namedButton("btn_GetInfos", QString(), this);
    m_download = namedButton("btn_DownloadNewVersion", QString(), this);
    m_cancel = namedButton("btn_Cancel", QString(), this);
    m_stop = namedButton("btn_Stop", QString(), this);
    m_stop->setVisible(false);
    buttons->addWidget(m_proxy);
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_getInfos);
    buttons->addWidget(m_download);
    buttons->addWidget(m_cancel);
    top->addLayout(buttons);
    // Without autoDefault, Enter does not press one of these buttons, not even the focused one;
    // the space bar does.
    for (QPushButton* b : {m_proxy, m_getInfos, m_download, m_cancel, m_stop})
        b->setAutoDefault(false);
    connect(m_proxy, &QPushButton::clicked, this, &TUpdateDlg::btn_ProxyClick);
    connect(m_getInfos, &QPushButton::clicked, this, &TUpdateDlg::btn_GetInfosClick);
    connect(m_download, &QPushButton::clicked, this, &TUpdateDlg::btn_DownloadNewVersionClick);
    connect(m_cancel, &QPushButton::clicked, this, &TUpdateDlg::btn_CancelClick);
    connect(m_stop, &QPushButton::clicked, this, &TUpdateDlg::btn_StopClick);

    connect(m_web, &TqfWebUpdate::OnUpdateNeeded, this, &TUpdateDlg::onUpdateNeeded);
    connect(m_web, &TqfWebUpdate::OnDownloadingData, this, &TUpdateDlg::onDownloadingData);
    connect(m_web, &TqfWebUpdate::OnExceptionMessage, this, &TUpdateDlg::onException);
    connect(m_web, &TqfWebUpdate::OnFailure, this, &TUpdateDlg::onFailure);
    connect(m_web, &TqfWebUpdate::OnAbortDownload, this, &TUpdateDlg::onAbort);
    connect(m_web, &TqfWebUpdate::OnUpdateDownloaded, this, &TUpdateDlg::onDownloaded);

    WaitForProcess = QCoreApplication::applicationPid();
    StartDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };

    ApplyLanguage();
    RegisterLanguageClient(this, [this] { ApplyLanguage(); });
    m_curVersion->setText(AppVersion);
    m_web->CurrentVersion = AppVersion;
    m_web->AppName = AppName.isEmpty() ? QStringLiteral("Lorvin") : AppName;
    m_web->UpdateIniPath = DefaultUpdateIniPath(SettingsStore.get());
    applyProxy();
    // Comes after the default path because it overrides it. settingOn returns false without a
    // store, so SettingsStore can be used here.
    if (settingOn("ForceLocalUpdate", false))
        m_web->UpdateIniPath = SettingsStore->ReadString(QStringLiteral("Options"),
                                                         QStringLiteral("ForceLocalUpdateFile"), QString());
    resetLabels();
    resize(520, 400);
}

TUpdateDlg::~TUpdateDlg() = default;

// Also runs again through the callback registered in the constructor. The table holds fixed texts
// only; versions, counters, the path and an error already shown are left out, so a language change
// keeps them.
void TUpdateDlg::ApplyLanguage() {
    struct TText {
        const char* key;
        const char* control;
        const char* german;
    };
    static const TText texts[] = {
        {"head", "lbl_head", "Update suchen ..."},
        {"description", "lbl_description",
         "Hier können Sie direkt nach neuen Versionen suchen lassen und sie dann downloaden."},
        {"lbl_version", "lbl_version", "Aktuelle Version:"},
        {"lbl_availversion", "lbl_availversion", "Verfügbare Version:"},
        {"bytes", "bytesLabel", "übertragen."},
        {"info", "lbl_info", "Info:"},
        {"inf_ready", "inf_ready", "Bereit. Bitte Infos vom Server holen."},
        {"inf_noupdate", "inf_noupdate", "Es ist keine aktuellere Version vorhanden."},
        {"inf_updateavailable", "inf_updateavailable",
         "Es ist eine neue Version vorhanden, die Sie nun vom Server herunterladen können."},
        {"inf_downloaded", "inf_downloaded", "Datei heruntergeladen nach:"},
        {"btnGetInfos", "btn_GetInfos", "Infos holen"},
        {"btnDownloadNewVersion", "btn_DownloadNewVersion", "neue Version downloaden"},
        {"btnCancel", "btn_Cancel", "Abbrechen"},
        {"btnStop", "btn_Stop", "Stopp"},
    };
    for (const TText& t : texts)
        SetNamedText(this, QString::fromLatin1(t.control),
                     LangText(kSection, QString::fromLatin1(t.key), QString::fromUtf8(t.german)));
    setWindowTitle(LangText(kSection, QStringLiteral("head"), QStringLiteral("Update suchen ...")));
}

void TUpdateDlg::applyProxy() {
    TProxySettings proxy;
    if (SettingsStore)
        proxy = ReadProxySettings(*SettingsStore);
    m_web->SetProxy(ToNetworkProxy(proxy));
    const QNetworkProxy p = m_web->Proxy();
    m_proxyInfo->setText(p.type() == QNetworkProxy::HttpProxy
                             ? p.hostName() + QStringLiteral(" : ") + QString::number(p.port())
                             : ProxyText(TProxySettings()));
}

// The bar goes first: should moving it to 0 raise OnNewPercentage, the handler writes a speed that
// the text set for m_speed below then replaces.
void TUpdateDlg::resetLabels() {
    m_bar->SetMax(100);
    m_bar->SetPosition(0);
    m_barStack->setCurrentWidget(m_bar);
    m_newVersion->setText(QStringLiteral("?.?.?.?"));
    m_speed->setText(QStringLiteral("Speed: 0 KB / s."));
    m_stat->setText(QStringLiteral("0 Byte / 0 Byte"));
}

// While a request runs, the window comes back as it was. Otherwise download stays off until a
// check has found a newer version, since only onUpdateNeeded turns it on.
void TUpdateDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (m_web->Running())
        return;
    resetLabels();
    setPage(p_ready);
    m_proxy->setEnabled(true);
    m_getInfos->setEnabled(true);
    m_download->setEnabled(false);
    m_getInfos->setFocus();
}

void TUpdateDlg::closeEvent(QCloseEvent* e) {
    m_web->AbortDownload();
    QDialog::closeEvent(e);
}

void TUpdateDlg::setPage(TPage page) {
    m_pages->setCurrentIndex(int(page));
}

int TUpdateDlg::PageIndex() const {
    return m_pages->currentIndex();
}

QString TUpdateDlg::ErrorText() const {
    return m_error->text();
}

QString TUpdateDlg::ProxyInfo() const {
    return m_proxyInfo->text();
}

bool TUpdateDlg::Indeterminate() const {
    return m_barStack->currentWidget() == m_busy;
}

// Waiting with busyBar shows the moving bar, the end of waiting returns to the percentage bar, and
// waiting without busyBar leaves the bar as it is. The download uses the last case, because
// onDownloadingData chooses the bar by the length it is given.
void TUpdateDlg::setWaiting(bool waiting, bool busyBar) {
    m_stop->setVisible(waiting);
    if (waiting && busyBar)
        m_barStack->setCurrentWidget(m_busy);
    else if (!waiting)
        m_barStack->setCurrentWidget(m_bar);
}

void TUpdateDlg::btn_StopClick() {
    m_web->AbortDownload();
}

// Frees Proxy but not the button for a new check, so callers enable that one themselves. Download
// stays off, and a new attempt starts with another check.
void TUpdateDlg::showError(const QString& text) {
    setWaiting(false);
    m_proxy->setEnabled(true);
    m_error->setText(text);
    setPage(p_error);
}

void TUpdateDlg::btn_GetInfosClick() {
    m_getInfos->setEnabled(false);
    resetLabels();
    setPage(p_ready);
    m_download->setEnabled(false);
    // The server may take its time (up to a minute): show that the request runs and let it be stopped.
    setWaiting(true, true);
    m_web->CheckForUpdate();
    // The request may already be over when the call returns. The stop button is hidden here then,
    // without relying on a later signal.
    if (!m_web->Busy())
        setWaiting(false);
}

// Runs whether the version found is newer or not. The day is stored only here, so a failed or
// stopped check leaves it alone; the key is not the LastAutoUpdateRequest that spaces the
// reminders.
void TUpdateDlg::onUpdateNeeded(bool needed) {
    setWaiting(false);
    m_getInfos->setEnabled(true);
    m_proxy->setEnabled(true);
    m_newVersion->setText(m_web->UpdateVersion());
    m_download->setEnabled(needed);
    setPage(needed ? p_newavail : p_nonewavail);
    const qint64 today = DayNumber(UpdateToday());
    StoreSettings([today](TIniStream& store) {
        store.WriteInt64(QStringLiteral("Options"), QStringLiteral("LastUpdateRequest"), today);
    });
}

// With these buttons off, neither a second request nor another proxy can be started from here
// midway. onDownloaded, onAbort and showError give Proxy back.
void TUpdateDlg::btn_DownloadNewVersionClick() {
    m_download->setEnabled(false);
    m_proxy->setEnabled(false);
    m_getInfos->setEnabled(false);
    const QString target = UpdateInstall::DownloadFolder() + QLatin1Char('/') +
                           UpdateInstall::DownloadFileName(m_web->UpdateUrl());
    setWaiting(true);
    m_web->DownloadUpdate(target);
    if (!m_web->Busy())
        setWaiting(false);
}

void TUpdateDlg::onDownloadingData(qint64 pos, qint64 length, qint64) {
    if (length <= 0) {
        // The server did not say how long the file is: show that something runs, not a percentage.
        m_barStack->setCurrentWidget(m_busy);
    } else {
        m_barStack->setCurrentWidget(m_bar);
        // The bar counts in int; scale large files down.
        const int shift = length > 0x3FFFFFFF ? 10 : 0;
        // Both values are shifted alike, so the ratio holds: 3221225472 bytes become 3145728 and
        // half of them 1572864, which is 50 percent. Up to 1073741823 bytes nothing is shifted.
        // The maximum goes first because resetLabels left it at 100.
        m_bar->SetMax(int(length >> shift));
        m_bar->SetPosition(int(pos >> shift));
    }
    m_stat->setText(FormatByteSize(std::uint64_t(pos)) + QStringLiteral(" / ") +
                    FormatByteSize(std::uint64_t(length)));
}

// A positive code with a reason is shown as it came, e.g. "Error 404: Not Found"; a code of 0 or
// below, or an empty reason, gives the general hint at the connection.
void TUpdateDlg::onException(int code, const QString& reason) {
    m_getInfos->setEnabled(true);
    if (code > 0 && !reason.isEmpty())
        showError(QStringLiteral("Error ") + QString::number(code) + QStringLiteral(": ") + reason);
    else
        showError(NormaliseLineBreaks(
            LangMessage(kSection, QStringLiteral("inf_noconnection"),
                        QStringLiteral("Fehler beim Abrufen der Daten vom Server.%nBitte "
                                       "prüfen Sie, ob eine Internetverbindung besteht."))));
}

void TUpdateDlg::onFailure(const QString& text) {
    m_getInfos->setEnabled(true);
    showError(text);
}

void TUpdateDlg::onAbort() {
    setWaiting(false);
    m_proxy->setEnabled(true);
    m_getInfos->setEnabled(true);
    showError(QStringLiteral("Manual Abort."));
}

// On success the button for a new check stays off. On failure the page is not changed here, so an
// error already shown stays, and whatever was written of the file is removed.
void TUpdateDlg::onDownloaded(const QString& path, bool failed) {
    setWaiting(false);
    m_proxy->setEnabled(true);
    if (!failed) {
        m_download->setEnabled(false);
        // For display only: with the space added this is not the exact path, and lblPathClick asks
        // m_web for that.
        m_path->setText(path + QLatin1Char(' '));
        setPage(p_downloaded);
        return;
    }
    m_getInfos->setEnabled(true);
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// ShowProxyDialog returns at once and the callback comes later, so it holds a QPointer, which
// turns null if this dialog has been destroyed meanwhile.
void TUpdateDlg::btn_ProxyClick() {
    QPointer<TUpdateDlg> self(this);
    TProxyDlg::ShowProxyDialog(this, [self] {
        if (!self)
            return;
        self->applyProxy();
        TProxySettings proxy;
        if (SettingsStore)
            proxy = ReadProxySettings(*SettingsStore);
        self->m_proxyInfo->setText(ProxyText(proxy));
    });
}

void TUpdateDlg::btn_CancelClick() {
    m_web->AbortDownload();
    close();
}

// The order matters: file present, signature valid, folder replaceable and script written all come
// before CloseProgram, so the program is not asked to close for an update that cannot go ahead.
void TUpdateDlg::lblPathClick() {
    const QString file = m_web->DownloadedFile();
    const QString caption = AppName.isEmpty() ? QStringLiteral("Lorvin") : AppName;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ShowMessageBox(openErrorText(file), caption, mb::OK | mb::ICONERROR);
        return;
    }
    // The file has lain on disk since the download: check it once more right before it is used.
    if (!m_web->VerifyFile(file, m_web->DownloadedSignature())) {
        // With the file gone, a further click ends at the isFile test above.
        QFile::remove(file);
        ShowMessageBox(openErrorText(file), caption, mb::OK | mb::ICONERROR);
        return;
    }
    // The release is an archive of the whole program folder; a local test setup may offer the
    // program file alone.
    const bool programOnly =
        settingOn("ForceLocalUpdate", false) && settingOn("ForceLocalUpdateExeOnly", true);
    // With AppDir /opt/lorvin the target is /opt/lorvin/lorvin for the program file alone and
    // /opt/lorvin for the whole folder. The first case needs ForceLocalUpdate switched on;
    // ForceLocalUpdateExeOnly then counts as on unless set otherwise.
    const QString target = programOnly ? AppDir + QStringLiteral("/lorvin") : AppDir;
    // If the place cannot be replaced, the program runs on and the message names the downloaded
    // file, which is kept.
    if (!UpdateInstall::CanReplace(AppDir, !programOnly)) {
        ShowMessageBox(
            LangMessage(kSection, QStringLiteral("inf_keepfile"),
                        QStringLiteral("Das Programmverzeichnis kann nicht ersetzt werden. Die neue "
                                       "Version wurde gespeichert unter:")) +
                QStringLiteral("\r\n\"") + file + QLatin1Char('"'),
            caption, mb::OK | mb::ICONINFORMATION);
        return;
    }
    const QString script = UpdateInstall::WriteScript();
    if (script.isEmpty()) {
        ShowMessageBox(openErrorText(file), caption, mb::OK | mb::ICONERROR);
        return;
    }
    hide();
    // An unset CloseProgram is skipped. If it returns false, the script just written is deleted,
    // while the downloaded file remains.
    if (CloseProgram && !CloseProgram()) {
        QFile::remove(script);
        return;
    }
    // The script comes first as the file for /bin/sh to run; the rest are its parameters. Each
    // entry is passed as a separate argument, so a path with spaces needs no quoting here.
    const QStringList args =
        QStringList{script} + UpdateInstall::ScriptArguments(WaitForProcess, !programOnly, file, target,
                                                             AppDir + QStringLiteral("/lorvin"));
    if (!StartDetached || !StartDetached(QStringLiteral("/bin/sh"), args))
        ShowMessageBox(openErrorText(file), caption, mb::OK | mb::ICONERROR);
}
