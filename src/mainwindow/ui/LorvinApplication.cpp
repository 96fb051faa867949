#include "mainwindow/ui/LorvinApplication.h"

#include "mainwindow/ErrorLog.h"
#include "mainwindow/ui/MainForm.h"

#include <QHash>
#include <QIcon>
#include <QProxyStyle>
#include <QStyleFactory>

#include <cstdlib>
#include <exception>

namespace {
class TLorvinStyle : public QProxyStyle {
public:
    TLorvinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        // An option may carry a direction or a state of its own; only the plain requests are kept.
        // Without one an icon depends on the layout direction and the icon theme alone.
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        const auto key = qMakePair(int(icon) * 2 + int(QGuiApplication::isRightToLeft()), QIcon::themeName());
        auto found = m_icons.constFind(key);
        if (found == m_icons.cend())
            found = m_icons.insert(key, QProxyStyle::standardIcon(icon, nullptr, widget));
        return *found;
    }

private:
    mutable QHash<QPair<int, QString>, QIcon> m_icons;
};
} // namespace

QStyle* NewLorvinStyle() {
    return new TLorvinStyle;
}

bool IsLorvinStyle(const QStyle* style) {
    return dynamic_cast<const TLorvinStyle*>(style) != nullptr;
}

// The style is set before the first window is made: set later, every widget would be polished again.
TLorvinApplication::TLorvinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(NewLorvinStyle());
}

bool TLorvinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        TMainForm::AppException(receiver, &e);
    } catch (...) {
        TMainForm::AppException(receiver, nullptr);
    }
    return false;
}

namespace {
void onTerminate() {
    static bool inside = false;
    if (!inside) {
        inside = true;
        try {
            ReportCurrentException(QStringLiteral("[ Unhandled Exception ]"), nullptr, false);
        } catch (...) {
            // Reporting failed on the way to the program's end: there is nowhere left to report to,
            // and the abort that follows must not be replaced by a second throw.
        }
    }
    std::abort();
}
} // namespace

void InstallTerminateHandler() {
    std::set_terminate(onTerminate);
}
