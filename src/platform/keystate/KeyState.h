#pragma once
// The lock keys (Num Lock, Caps Lock, Scroll Lock) of the X display's keyboard and the editor's
// Insert (overwrite) toggle, with one event per key. Without an X display (the offscreen platform,
// a Wayland session without X) the lock states are unknown and no event fires for them.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

class TKeyState : public QObject {
public:
    // Watches the display the program runs on (only when it runs on X).
    explicit TKeyState(QObject* parent = nullptr);
    // Watches the named X display (":1"), whatever the program's own platform is.
    TKeyState(const QString& displayName, QObject* parent);
    ~TKeyState() override;

    // True when the lock keys can be read (an X display with the keyboard extension).
    bool Available() const;

    std::optional<bool> NumLock() const;
    std::optional<bool> CapsLock() const;
    std::optional<bool> ScrollLock() const;
    // Switch a lock key; false when it cannot be done. Nothing changes when the key already is in
    // that state. The program itself never calls these at start: a lock key belongs to the whole
    // desktop session.
    bool SetNumLock(bool on);
    bool SetCapsLock(bool on);
    bool SetScrollLock(bool on);

    // The editor's insert mode: true = insert, false = overwrite. Set by whoever knows it; OnInsert
    // fires when it changes.
    bool Insert() const { return m_insert; }
    void SetInsert(bool insert);

    std::function<void()> OnNumLock;
    std::function<void()> OnScrollLock;
    std::function<void()> OnCapsLock;
    std::function<void()> OnInsert;

    // Fires all four events, in the order Num, Scroll, Caps, Insert (the application became active:
    // the keys may have changed while another program had the keyboard).
    void AppActivate();

private:
    struct TX11;
    void open(const QByteArray& displayName);
    void readEvents();

    std::unique_ptr<TX11> m_x;
    QSocketNotifier* m_notifier = nullptr;
    bool m_insert = true;
};
