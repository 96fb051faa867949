#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TqfLaunchLabel;
class TqfProgressBar;
class TqfWebUpdate;

// The update window: fetches the update information, downloads a newer release with progress and
// speed, and puts a verified release in place once the program has closed (or says where the file
// is when the program folder cannot be replaced by this user). Modeless and stay-on-top; made once
// and hidden when closed.
class TUpdateDlg : public QDialog {
    Q_OBJECT
public:
    enum TPage { p_ready = 0, p_nonewavail, p_newavail, p_downloaded, p_error };

    explicit TUpdateDlg(QWidget* parent = nullptr);
    ~TUpdateDlg() override;

    TqfWebUpdate* WebUpdate() const { return m_web; }
    void ApplyLanguage();

    void btn_GetInfosClick();
    void btn_DownloadNewVersionClick();
    void btn_ProxyClick();
    void btn_CancelClick();
    // "Stopp": ends the waiting request or the download; the window stays.
    void btn_StopClick();
    // The click on the downloaded file's path: verify it again, then install or tell where it is.
    void lblPathClick();

    int PageIndex() const;
    QString ErrorText() const;
    QString ProxyInfo() const;
    // Whether the bar shows a running (indeterminate) indicator instead of a percentage.
    bool Indeterminate() const;

    // Closes the main window the normal way; false when it stayed open (the user cancelled).
    std::function<bool()> CloseProgram;
    // The process the install script waits for before it replaces anything: this one.
    qint64 WaitForProcess = 0;
    // Starts the install script detached from this process.
    std::function<bool(const QString& program, const QStringList& arguments)> StartDetached;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void resetLabels();
    void applyProxy();
    void setPage(TPage page);
    void showError(const QString& text);
    void onUpdateNeeded(bool needed);
    void onDownloadingData(qint64 pos, qint64 length, qint64 speed);
    void onException(int code, const QString& reason);
    void onFailure(const QString& text);
    void onAbort();
    void onDownloaded(const QString& path, bool failed);

    TqfWebUpdate* m_web = nullptr;
    QLabel* m_curVersion = nullptr;
    QLabel* m_newVersion = nullptr;
    QLabel* m_stat = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_proxyInfo = nullptr;
    QLabel* m_error = nullptr;
    TqfProgressBar* m_bar = nullptr;
    QProgressBar* m_busy = nullptr;
    QStackedWidget* m_barStack = nullptr;
    QStackedWidget* m_pages = nullptr;
    TqfLaunchLabel* m_path = nullptr;
    QPushButton* m_getInfos = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_proxy = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_stop = nullptr;
    // While a request waits or a download runs: the Stop button, and with `busyBar` the moving bar.
    void setWaiting(bool waiting, bool busyBar = false);
};
