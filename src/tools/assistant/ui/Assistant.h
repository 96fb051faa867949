#pragma once
// The assistant: an animated character from an actor file (tools/assistant/ActorFile.h) in a
// frameless, always-on-top window shaped by its picture, with a speech balloon. Animations are
// requests in a queue; one plays at a time, frame by frame on a timer.
#include "tools/assistant/ActorFile.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>

class QLabel;
class QMenu;
class QTimer;
class TAssistant;

// The character's window. Top-level (frameless tool window, always on top) or, with a dock site, a
// child of it. Its shape is the opaque part of the current picture.
class TAgentCharacter : public QWidget {
    Q_OBJECT
public:
    explicit TAgentCharacter(TAssistant* owner, QWidget* dockSite);
    void SetPicture(const QImage& picture);
    void SetBulb(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void applyMask();
    QPointer<TAssistant> m_owner;
    QImage m_picture;
    bool m_bulb = false;
    bool m_dragging = false;
    QPoint m_grab;
};

class TAssistant : public QObject {
    Q_OBJECT
public:
    explicit TAssistant(QObject* owner = nullptr);
    ~TAssistant() override;

    // ---- The character ----
    // Loads an actor file (empty: no character). Raises std::runtime_error when the file cannot be
    // read; the assistant then has no character.
    void SetActorLibrary(const QString& path);
    QString ActorLibrary() const { return m_library; }
    QString Name() const { return m_actor.name; }
    QString ActorInfo(const QString& key) const { return m_actor.Info(key); }
    int AnimationCount() const { return int(m_actor.animations.size()); }
    QString AnimationName(int n) const; // 1-based
    int Width() const { return m_actor.width; }
    int Height() const { return m_actor.height; }
    const TActor& Actor() const { return m_actor; }

    // ---- Showing and moving ----
    bool Visible() const { return m_visible; }
    // Not fast: with the character's appearing / leaving animation when it has one.
    void Show(bool fast);
    void Hide(bool fast);
    void MoveTo(int x, int y);
    QPoint Position() const;
    // The window showing the character (null without a character or before the first show).
    QWidget* Window() const { return m_window; }

    // ---- Requests ----
    // Queues animation n (1-based); the request number, 0 when there is no such animation.
    int Play(int n);
    // Queues a random animation of the category; the request number, 0 when the character has none.
    int PlayCategory(int category);
    // Ends the request (playing or queued); PlayStop follows for it.
    void Stop(int request);
    int CurrentRequest() const { return m_current.id; }
    bool Running() const { return m_current.id != 0; }
    // Drops the queued requests (not the playing one); PlayStop follows for each.
    void ClearQueue();

    // ---- Balloon ----
    void Speak(const QString& text, int ms);
    void CloseBalloon();
    QString BalloonText() const;
    bool BalloonVisible() const;

    // ---- Properties ----
    bool Mute = false;
    int Speed = 100;
    int StageLeft = 0;
    int StageTop = 0;
    int MinIdleTime = 15000;
    int MaxIdleTime = 60000;
    bool FastShowHide = false;
    bool Draggable = true;
    QPointer<QMenu> PopupMenu;
    void SetAutoIdle(bool on);
    bool AutoIdle() const { return m_autoIdle; }
    void SetHintBulb(bool on);
    bool HintBulb() const { return m_bulb; }
    // A widget the character lives in (null: the desktop).
    void SetDockSite(QWidget* site);
    QWidget* DockSite() const { return m_dockSite; }

    // Random numbers in [0, n); replaceable for tests.
    std::function<int(int)> Random;

signals:
    void Changed();
    void Shown();
    void Hidden();
    void PlayStart(int request);
    void PlayStop(int request);

private:
    struct Request {
        int id = 0;
        int animation = -1; // 0-based; -1: none
        bool hideAfter = false;
    };
    int enqueue(int animation, bool hideAfter = false);
    void startNext();
    void step();
    void finish(bool hideAfter);
    void showPicture(int cell);
    void ensureWindow();
    void placeBalloon();
    void restartIdle();
    void idle();
    void hideNow();

    TActor m_actor;
    QString m_library;
    QPoint m_pos;
    bool m_visible = false;
    bool m_autoIdle = false;
    bool m_bulb = false;
    QPointer<QWidget> m_dockSite;
    QPointer<TAgentCharacter> m_window;
    QPointer<QLabel> m_balloon;
    QTimer* m_frameTimer = nullptr;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_balloonTimer = nullptr;
    std::deque<Request> m_queue;
    Request m_current;
    int m_frame = 0;
    int m_nextId = 1;
};
