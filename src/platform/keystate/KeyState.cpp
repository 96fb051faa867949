#include "platform/keystate/KeyState.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// A connection of our own to the X display: the keyboard extension's indicator events arrive on
// it without touching the toolkit's connection.
struct TKeyState::TX11 {
    Display* display = nullptr;
    int xkbEvent = 0;
    Atom num = None, caps = None, scroll = None;
    std::optional<bool> lastNum, lastCaps, lastScroll;

    ~TX11() {
        if (display)
            XCloseDisplay(display);
    }
    std::optional<bool> indicator(Atom name) const {
        if (!display || name == None)
            return std::nullopt;
        Bool on = False;
        if (!XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr))
            return std::nullopt;
        return on == True;
    }
    // A press and a release of the key, as if the user had typed it: the keymap then does what the
    // key does on this keyboard (lock, indicator, whatever the desktop bound to it).
    bool pressKey(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display, key);
        if (!code)
            return false;
        const bool done = XTestFakeKeyEvent(display, code, True, CurrentTime) &&
                          XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        return done;
    }
};

TKeyState::TKeyState(QObject* parent) : QObject(parent) {
    // Only a program that runs on the X display may look at its keyboard.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    open(QByteArray());
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                AppActivate();
        });
}

TKeyState::TKeyState(const QString& displayName, QObject* parent) : QObject(parent) {
    open(displayName.toLocal8Bit());
}

void TKeyState::open(const QByteArray& displayName) {
    auto x = std::make_unique<TX11>();
    int error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    x->display = XkbOpenDisplay(displayName.isEmpty() ? nullptr : const_cast<char*>(displayName.constData()),
                                &x->xkbEvent, &error, &major, &minor, &reason);
    if (!x->display)
        return;
    x->num = XInternAtom(x->display, "Num Lock", False);
    x->caps = XInternAtom(x->display, "Caps Lock", False);
    x->scroll = XInternAtom(x->display, "Scroll Lock", False);
    XkbSelectEventDetails(x->display, XkbUseCoreKbd, XkbIndicatorStateNotify, XkbAllIndicatorsMask,
                          XkbAllIndicatorsMask);
    XFlush(x->display);
    m_notifier = new QSocketNotifier(ConnectionNumber(x->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Our own requests (reading a state) can pull events off the socket into Xlib's queue, where
    // the notifier does not see them: the queue is looked at whenever the event loop goes idle.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_x && m_x->display && XQLength(m_x->display) > 0)
                readEvents();
        });
    m_x = std::move(x);
    m_x->lastNum = NumLock();
    m_x->lastCaps = CapsLock();
    m_x->lastScroll = ScrollLock();
}

TKeyState::~TKeyState() = default;

bool TKeyState::Available() const {
    return m_x && m_x->display;
}

std::optional<bool> TKeyState::NumLock() const {
    return m_x ? m_x->indicator(m_x->num) : std::nullopt;
}
std::optional<bool> TKeyState::CapsLock() const {
    return m_x ? m_x->indicator(m_x->caps) : std::nullopt;
}
std::optional<bool> TKeyState::ScrollLock() const {
    return m_x ? m_x->indicator(m_x->scroll) : std::nullopt;
}

bool TKeyState::SetNumLock(bool on) {
    if (!Available())
        return false;
    if (NumLock() == on)
        return true;
    const bool done = m_x->pressKey(XK_Num_Lock);
    QTimer::singleShot(0, this, [this] { readEvents(); });
    return done;
}

bool TKeyState::SetCapsLock(bool on) {
    if (!Available())
        return false;
    if (CapsLock() == on)
        return true;
    const bool done = m_x->pressKey(XK_Caps_Lock);
    QTimer::singleShot(0, this, [this] { readEvents(); });
    return done;
}

bool TKeyState::SetScrollLock(bool on) {
    if (!Available())
        return false;
    if (ScrollLock() == on)
        return true;
    const bool done = m_x->pressKey(XK_Scroll_Lock);
    QTimer::singleShot(0, this, [this] { readEvents(); });
    return done;
}

void TKeyState::SetInsert(bool insert) {
    if (insert == m_insert)
        return;
    m_insert = insert;
    if (OnInsert)
        OnInsert();
}

void TKeyState::AppActivate() {
    for (const auto* handler : {&OnNumLock, &OnScrollLock, &OnCapsLock, &OnInsert})
        if (*handler)
            (*handler)();
}

void TKeyState::readEvents() {
    if (!Available())
        return;
    // The events only say that something changed; the states themselves are compared with the
    // last ones seen, which also covers changes that our own requests caused.
    while (XPending(m_x->display) > 0) {
        XEvent ev;
        XNextEvent(m_x->display, &ev);
    }
    const std::optional<bool> num = NumLock(), scroll = ScrollLock(), caps = CapsLock();
    const bool numChanged = num != m_x->lastNum, scrollChanged = scroll != m_x->lastScroll,
               capsChanged = caps != m_x->lastCaps;
    m_x->lastNum = num;
    m_x->lastScroll = scroll;
    m_x->lastCaps = caps;
    if (numChanged && OnNumLock)
        OnNumLock();
    if (scrollChanged && OnScrollLock)
        OnScrollLock();
    if (capsChanged && OnCapsLock)
        OnCapsLock();
}
