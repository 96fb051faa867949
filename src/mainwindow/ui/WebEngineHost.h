#pragma once
// The embedded browser lives in a module of its own (libLorvinWebEngine.so in the program folder),
// loaded when the first browser view is made. Qt WebEngine, once loaded, brings Chromium, Qt Quick and
// a shared OpenGL context (with the software renderer, a whole compiler back end) into the process;
// a program that is not showing a page does not need to hold any of it.
#include <QByteArray>
#include <QString>
#include <QUrl>

class QWidget;

// What the module offers: views of the embedded browser and the operations the program needs on them.
// A view is a plain QWidget to the rest of the program.
class IWebEngine {
public:
    virtual ~IWebEngine() = default;
    virtual QWidget* NewView(QWidget* parent) = 0;
    // True when `w` is a view this engine made.
    virtual bool IsView(const QWidget* w) const = 0;
    virtual void Load(QWidget* view, const QUrl& url) = 0;
    virtual void SetUrl(QWidget* view, const QUrl& url) = 0;
    virtual void SetContent(QWidget* view, const QByteArray& data, const QString& mimeType,
                            const QUrl& baseUrl) = 0;
    // Gives the view a page of the shared off-the-record preview profile (no-op when it has one).
    virtual void UsePreviewProfile(QWidget* view) = 0;
    // Qt WebEngine's version ("6.4.2").
    virtual QString Version() const = 0;
    // Preview pages read files below their own page's folder only; a page shown from a copy
    // elsewhere (`page`, a file URL) reads below `folder` instead.
    virtual void SetPreviewFolder(const QUrl& page, const QString& folder) = 0;
};

// The module's one entry point.
extern "C" {
using TWebEngineEntry = IWebEngine* (*)();
}
inline constexpr const char* kWebEngineEntryName = "LorvinWebEngineInstance";
inline constexpr const char* kWebEngineModuleName = "libLorvinWebEngine.so";

// The browser engine, loaded on the first call (null when the module or Qt WebEngine cannot be loaded;
// the reason goes to the error log once).
IWebEngine* WebEngine();
// True once the module has been loaded (the start-up leaves it unloaded).
bool WebEngineLoaded();

// The installed Qt WebEngine's version, read from its library's file name so the start-up check
// does not load it; loads the module only when the name tells nothing.
QString InstalledWebEngineVersion();

// A browser view, or an empty placeholder widget when the engine is missing. The helpers below take
// either and do nothing on a placeholder.
QWidget* NewWebView(QWidget* parent = nullptr);
void WebViewLoad(QWidget* view, const QUrl& url);
void WebViewSetUrl(QWidget* view, const QUrl& url);
void WebViewSetContent(QWidget* view, const QByteArray& data, const QString& mimeType, const QUrl& baseUrl);
void WebViewUsePreviewProfile(QWidget* view);
void WebViewSetPreviewFolder(const QUrl& page, const QString& folder);
