#include "mainwindow/ui/WebEngineHost.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QWidget>

// QtGui's process-wide context that Qt WebEngine shares its textures with. QGuiApplication makes it
// at start when Qt::AA_ShareOpenGLContexts is set; the program makes it itself, just before the
// browser module is loaded.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();

namespace {

struct TLoadedEngine {
    bool tried = false;
    IWebEngine* engine = nullptr;
};

TLoadedEngine& loaded() {
    static TLoadedEngine s;
    return s;
}

void ensureShareContext() {
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Made as QGuiApplication makes it: with the default format, kept even where creating it fails
    // (the engine then draws without OpenGL), owned by the application.
    auto* context = new QOpenGLContext(qApp);
    context->create();
    qt_gl_set_global_share_context(context);
}

QString moduleFile() {
    // Beside the program; a program folder without it falls back to the one of the executable.
    const QString inAppDir = AppDir + QLatin1Char('/') + QLatin1String(kWebEngineModuleName);
    if (AppDir.isEmpty() || !QFileInfo::exists(inAppDir))
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') +
               QLatin1String(kWebEngineModuleName);
    return inAppDir;
}

} // namespace

IWebEngine* WebEngine() {
    TLoadedEngine& s = loaded();
    if (s.tried)
        return s.engine;
    s.tried = true;
    ensureShareContext();
    // The module stays loaded for the rest of the run: Chromium cannot be unloaded.
    QLibrary lib(moduleFile());
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    auto entry = lib.load() ? reinterpret_cast<TWebEngineEntry>(lib.resolve(kWebEngineEntryName)) : nullptr;
    s.engine = entry ? entry() : nullptr;
    if (!s.engine)
        LogError(QStringLiteral("[Browser:] The embedded browser could not be loaded: ") + lib.errorString(),
                 true, false);
    return s.engine;
}

bool WebEngineLoaded() {
    return loaded().engine != nullptr;
}

QString InstalledWebEngineVersion() {
    // libQt6WebEngineCore.so.6 links to libQt6WebEngineCore.so.6.4.2 on every Linux distribution.
    const QString link =
        QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6WebEngineCore.so.6");
    const QString target = QFileInfo(link).canonicalFilePath();
    static const QRegularExpression versioned(QStringLiteral("\\.so\\.(\\d+\\.\\d+(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch m = versioned.match(target);
    if (m.hasMatch())
        return m.captured(1);
    IWebEngine* engine = WebEngine();
    return engine ? engine->Version() : QString();
}

QWidget* NewWebView(QWidget* parent) {
    if (IWebEngine* engine = WebEngine())
        return engine->NewView(parent);
    return new QWidget(parent);
}

namespace {
IWebEngine* engineOf(const QWidget* view) {
    IWebEngine* engine = view ? WebEngine() : nullptr;
    return engine && engine->IsView(view) ? engine : nullptr;
}
} // namespace

void WebViewLoad(QWidget* view, const QUrl& url) {
    if (IWebEngine* engine = engineOf(view))
        engine->Load(view, url);
}

void WebViewSetUrl(QWidget* view, const QUrl& url) {
    if (IWebEngine* engine = engineOf(view))
        engine->SetUrl(view, url);
}

void WebViewSetContent(QWidget* view, const QByteArray& data, const QString& mimeType, const QUrl& baseUrl) {
    if (IWebEngine* engine = engineOf(view))
        engine->SetContent(view, data, mimeType, baseUrl);
}

void WebViewUsePreviewProfile(QWidget* view) {
    if (IWebEngine* engine = engineOf(view))
        engine->UsePreviewProfile(view);
}

void WebViewSetPreviewFolder(const QUrl& page, const QString& folder) {
    if (IWebEngine* engine = WebEngine())
        engine->SetPreviewFolder(page, folder);
}
