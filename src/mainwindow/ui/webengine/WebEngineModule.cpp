// The embedded browser module: Qt WebEngine behind IWebEngine. The program loads it when it makes
// its first browser view; it uses Qt alone, none of the program's libraries.
#include "mainwindow/ui/WebEngineHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {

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

    void SetContent(QWidget* view, const QByteArray& data, const QString& mimeType, const QUrl& baseUrl) override {
        if (auto* v = qobject_cast<QWebEngineView*>(view))
            v->setContent(data, mimeType, baseUrl);
    }

    void UsePreviewProfile(QWidget* view) override {
        auto* v = qobject_cast<QWebEngineView*>(view);
        if (v && v->page()->profile() != previewProfile())
            v->setPage(new QWebEnginePage(previewProfile(), v));
    }

    QString Version() const override { return QString::fromLatin1(qWebEngineVersion()); }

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
        }
        return m_profile;
    }

    QPointer<QWebEngineProfile> m_profile;
};

} // namespace

extern "C" Q_DECL_EXPORT IWebEngine* LorvinWebEngineInstance() {
    static TWebEngine engine;
    return &engine;
}
