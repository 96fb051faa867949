// The embedded browser module: Qt WebEngine behind IWebEngine. The program loads it when it makes
// its first browser view; it uses Qt alone, none of the program's libraries.
#include "mainwindow/ui/WebEngineHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(host.startsWith(u'[') ? host.mid(1, host.size() - 2) : host);
    return !a.isNull() && a.isLoopback();
}

// A path below `folder` (both canonical where they exist), or the folder itself.
bool isBelow(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

QString canonicalOrClean(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// What a previewed page may load: files below its own page's folder (its pictures, style sheets and
// scripts) and nothing else of the disk; the network only on the loopback interface and only when the
// page itself comes from there. Pages shown from a copy in the temporary folder count as the folder
// they were made for.
class TPreviewGuard final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void SetFolderFor(const QUrl& page, const QString& folder) {
        QMutexLocker lock(&m_mutex);
        m_folders.insert(canonicalOrClean(page.toLocalFile()), canonicalOrClean(folder));
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == u"data" || scheme == u"blob" || scheme == u"about" || scheme == u"qrc")
            return;
        const QUrl page = info.firstPartyUrl();
        const QString pageScheme = page.scheme().toLower();
        if (scheme == u"file") {
            if (pageScheme != u"file" || !isBelow(canonicalOrClean(url.toLocalFile()), folderOf(page)))
                info.block(true);
            return;
        }
        const bool pageOnLoopback =
            (pageScheme == u"http" || pageScheme == u"https") && isLoopbackHost(page.host());
        if (!pageOnLoopback || !isLoopbackHost(url.host()))
            info.block(true);
    }

private:
    QString folderOf(const QUrl& page) {
        const QString local = page.toLocalFile();
        if (local.isEmpty())
            return {};
        const QString canonical = canonicalOrClean(local);
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_folders.constFind(canonical);
            if (it != m_folders.constEnd())
                return *it;
        }
        if (local.endsWith(u'/') || QFileInfo(canonical).isDir())
            return canonical;
        return canonicalOrClean(QFileInfo(canonical).absolutePath());
    }

    QMutex m_mutex;
    QHash<QString, QString> m_folders;
};

class TWebEngine final : public IWebEngine {
public:
    QWidget* NewView(QWidget* parent) override { return new QWebEngineView(parent); }

    bool IsView(const QWidget* w) const override { return qobject_cast<const QWebEngineView*>(w) != nullptr; }

    void Load(QWidget* view, const QUrl& url) override {
        if (auto* v = qobject_cast<QWebEngineView*>(view))
            v->load(url);
    }

    void SetUrl(QWidget* view, const QUrl& url) override {
        if (auto* v = qobject_cast<QWebEngineView*>(view))
            v->setUrl(url);
    }

    void SetContent(QWidget* view, const QByteArray& data, const QString& mimeType,
                    const QUrl& baseUrl) override {
        if (auto* v = qobject_cast<QWebEngineView*>(view))
            v->setContent(data, mimeType, baseUrl);
    }

    void UsePreviewProfile(QWidget* view) override {
        auto* v = qobject_cast<QWebEngineView*>(view);
        if (v && v->page()->profile() != previewProfile())
            v->setPage(new QWebEnginePage(previewProfile(), v));
    }

    QString Version() const override { return QString::fromLatin1(qWebEngineVersion()); }

    void SetPreviewFolder(const QUrl& page, const QString& folder) override {
        previewProfile();
        m_guard->SetFolderFor(page, folder);
    }

private:
    // The off-the-record profile of every preview browser. No storage name: nothing of a previewed
    // page (cookies, cache, storage) reaches the disk.
    QWebEngineProfile* previewProfile() {
        if (!m_profile) {
            m_profile = new QWebEngineProfile(qApp);
            QWebEngineSettings* s = m_profile->settings();
            // A previewed page may show its folder's files (images, style sheets), not reach out to
            // remote addresses with what it read from the disk.
            s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
            s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
            m_guard = new TPreviewGuard(m_profile);
            m_profile->setUrlRequestInterceptor(m_guard);
        }
        return m_profile;
    }

    QPointer<QWebEngineProfile> m_profile;
    QPointer<TPreviewGuard> m_guard;
};

} // namespace

extern "C" Q_DECL_EXPORT IWebEngine* LorvinWebEngineInstance() {
    static TWebEngine engine;
    return &engine;
}
