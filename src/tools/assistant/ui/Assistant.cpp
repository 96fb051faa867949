/*
 * Runs an animated character: a window cut to the shape of the current picture, and a controller
 * that plays numbered animation requests one at a time. Requests enter a queue through enqueue;
 * startNext takes one, step advances its frames on a single-shot timer, and finish reports its end
 * and moves on to the next. With the queue empty the rest picture shows, and, if enabled, an idle
 * timer later picks an animation. Signals go out in the middle of these steps and a handler may
 * call back in or delete the assistant, so state is settled before emitting and a QPointer to the
 * object itself is often checked afterwards.
 */
#include "tools/assistant/ui/Assistant.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

namespace {

constexpr int kBulbSize = 14;

// The bulb sits in the top right corner, one pixel from the edges: for a picture 128 wide, x is
// 128 - 14 - 1 = 113, so it covers columns 113 to 126.
QRect bulbRect(const QSize& size) {
    return QRect(size.width() - kBulbSize - 1, 1, kBulbSize, kBulbSize);
}

} // namespace

// ---- The character's window ----------------------------------------------------------------------

TAgentCharacter::TAgentCharacter(TAssistant* owner, QWidget* dockSite)
    : QWidget(dockSite, dockSite ? Qt::Widget
                                 : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus),
      m_owner(owner) {
    setObjectName(QStringLiteral("AgentCharacter"));
    // Showing the character must not take the keyboard focus from the window the user is working
    // in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// A null picture keeps the old window size and mask. The mask is rebuilt for each picture because
// the opaque part changes from frame to frame.
void TAgentCharacter::SetPicture(const QImage& picture) {
    m_picture = picture;
    if (size() != picture.size() && !picture.isNull())
        setFixedSize(picture.size());
    applyMask();
    update();
}

void TAgentCharacter::SetBulb(bool on) {
    m_bulb = on;
    applyMask();
    update();
}

void TAgentCharacter::applyMask() {
    if (m_picture.isNull())
        return;
    // The window is as large as one picture and shows only its opaque part: no compositor needed.
    QRegion shape(QBitmap::fromImage(m_picture.createAlphaMask()));
    // The bulb's ellipse is added to the mask; otherwise it would be cut off wherever the picture
    // beneath it is transparent.
    if (m_bulb)
        shape += QRegion(bulbRect(m_picture.size()), QRegion::Ellipse);
    setMask(shape);
}

void TAgentCharacter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(0, 0, m_picture);
    if (m_bulb) {
        const QRect r = bulbRect(size());
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(255, 220, 60));
        // The one pixel pen reaches beyond the right and bottom of the rectangle it is given, so
        // shrinking by one keeps the outline inside the masked area.
        p.drawEllipse(r.adjusted(0, 0, -1, -1));
    }
}

void TAgentCharacter::mousePressEvent(QMouseEvent* e) {
    // A docked character is not a window and so cannot be dragged. Draggable is read only here, so
    // a drag already begun goes on if it is switched off.
    if (e->button() == Qt::LeftButton && m_owner && m_owner->Draggable && isWindow()) {
        m_dragging = true;
        // Keeps the pointer's offset within the window. Window at (100,100), press at (130,120):
        // the grab is (30,20), and moving the pointer to (200,150) puts the window at (170,130).
        m_grab = e->globalPosition().toPoint() - pos();
    }
    QWidget::mousePressEvent(e);
}

void TAgentCharacter::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging && m_owner) {
        const QPoint to = e->globalPosition().toPoint() - m_grab;
        // Moving through the owner keeps its stored position current and takes an open balloon
        // along.
        m_owner->MoveTo(to.x(), to.y());
    }
    QWidget::mouseMoveEvent(e);
}

void TAgentCharacter::mouseReleaseEvent(QMouseEvent* e) {
    m_dragging = false;
    QWidget::mouseReleaseEvent(e);
}

void TAgentCharacter::contextMenuEvent(QContextMenuEvent* e) {
    if (m_owner && m_owner->PopupMenu)
        m_owner->PopupMenu->popup(e->globalPos());
}

// ---- The assistant -------------------------------------------------------------------------------

TAssistant::TAssistant(QObject* owner) : QObject(owner) {
    // Yields 0 to n - 1, and 0 for an n that is not positive.
    Random = [](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; };
    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { step(); });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { idle(); });
    m_balloonTimer = new QTimer(this);
    m_balloonTimer->setSingleShot(true);
    connect(m_balloonTimer, &QTimer::timeout, this, [this] { CloseBalloon(); });
}

TAssistant::~TAssistant() {
    // The windows are not children of this object (the character may sit on the desktop), so they go
    // with it here; a dock site that went first has taken its child along, which the guards notice.
    m_frameTimer->stop();
    m_idleTimer->stop();
    delete m_balloon;
    delete m_window;
}

QString TAssistant::AnimationName(int n) const {
    return n >= 1 && n <= AnimationCount() ? m_actor.animations[n - 1].name : QString();
}

void TAssistant::SetActorLibrary(const QString& path) {
    // Whoever waits for a request of the old character hears that it ended.
    QPointer<TAssistant> self(this);
    if (m_visible)
        hideNow();
    // Requests can run while the character is hidden, so the queue and the current request are
    // ended here even when hideNow was not called. The queue goes first, or Stop would start the
    // next entry.
    if (self)
        ClearQueue();
    if (self && Running())
        Stop(m_current.id);
    if (!self)
        return;
    m_frameTimer->stop();
    m_current = Request();
    CloseBalloon();
    // The next Show builds a new window for the new character; loading alone does not show it.
    delete m_window;
    // The old character is dropped before loading, so a failed load leaves none, and Changed is
    // emitted before the exception leaves.
    m_actor = TActor();
    m_library.clear();
    if (!path.isEmpty()) {
        TActor actor;
        QString error;
        if (!LoadActorFile(path, actor, &error)) {
            emit Changed();
            throw std::runtime_error(error.toStdString());
        }
        m_actor = std::move(actor);
        m_library = path;
    }
    emit Changed();
}

// Creates the window on first need and gives it the picture, bulb and position kept here, since
// these may have been set while no window existed.
void TAssistant::ensureWindow() {
    if (m_window || m_actor.isEmpty())
        return;
    m_window = new TAgentCharacter(this, m_dockSite);
    if (!m_dockSite) {
        // Staying on top is the window manager's business; where there is none (or it ignores the
        // hint) the character comes up again whenever another window of the program gets the focus.
        QPointer<TAgentCharacter> w = m_window;
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, m_window, [w] {
            if (w && w->isVisible())
                w->raise();
        });
    }
    m_window->SetPicture(m_actor.Frame(0));
    m_window->SetBulb(m_bulb);
    m_window->move(m_pos);
}

void TAssistant::Show(bool fast) {
    if (m_actor.isEmpty())
        return;
    ensureWindow();
    if (!m_window)
        return;
    if (!m_visible) {
        m_visible = true;
        m_window->show();
        m_window->raise();
        QPointer<TAssistant> self(this);
        emit Shown();
        if (!self)
            return;
        emit Changed();
        if (!self)
            return;
    }
    const int show = m_actor.FirstOfCategory(ActorCategory::Show);
    if (!fast && show >= 0)
        enqueue(show);
    restartIdle();
}

void TAssistant::Hide(bool fast) {
    if (!m_visible)
        return;
    const int hide = m_actor.FirstOfCategory(ActorCategory::Hide);
    if (!fast && hide >= 0) {
        // The queue is dropped but the playing animation runs to its end; then the leaving
        // animation plays, and finish hides the window. Until then Visible() stays true.
        QPointer<TAssistant> self(this);
        ClearQueue();
        if (self)
            enqueue(hide, true);
        return;
    }
    hideNow();
}

void TAssistant::hideNow() {
    QPointer<TAssistant> self(this);
    ClearQueue();
    if (!self)
        return;
    if (Running()) {
        // Stop would pass this flag to finish, which would call hideNow again.
        m_current.hideAfter = false;
        Stop(m_current.id);
    }
    CloseBalloon();
    // Stopping the request runs startNext, which may restart the idle timer while the character
    // still counts as visible, so the timer is stopped after that.
    m_idleTimer->stop();
    if (m_window)
        m_window->hide();
    if (!m_visible)
        return;
    m_visible = false;
    emit Hidden();
    if (self)
        emit Changed();
}

void TAssistant::MoveTo(int x, int y) {
    m_pos = QPoint(x, y);
    if (m_window)
        m_window->move(m_pos);
    if (BalloonVisible())
        placeBalloon();
}

QPoint TAssistant::Position() const {
    return m_pos;
}

int TAssistant::Play(int n) {
    if (n < 1 || n > AnimationCount())
        return 0;
    return enqueue(n - 1);
}

int TAssistant::PlayCategory(int category) {
    const QList<int> candidates = AnimationsOfCategory(m_actor, category);
    if (candidates.isEmpty())
        return 0;
    const int pick = Random ? Random(int(candidates.size())) : 0;
    // Random can be replaced, so its result is clamped to a valid index.
    return enqueue(candidates[std::clamp(pick, 0, int(candidates.size()) - 1)]);
}

// Takes a 0-based animation, unlike Play. Ids start at 1, leaving 0 to mean no request. When
// nothing is playing, PlayStart is emitted before the caller has received the id.
int TAssistant::enqueue(int animation, bool hideAfter) {
    Request r;
    r.id = m_nextId++;
    r.animation = animation;
    r.hideAfter = hideAfter;
    m_queue.push_back(r);
    if (!Running())
        startNext();
    return r.id;
}

void TAssistant::startNext() {
    m_idleTimer->stop();
    if (m_queue.empty()) {
        m_current = Request();
        showPicture(0);
        restartIdle();
        return;
    }
    m_current = m_queue.front();
    m_queue.pop_front();
    m_frame = 0;
    const int id = m_current.id;
    QPointer<TAssistant> self(this);
    emit PlayStart(id);
    // A handler may have stopped the request, cleared the queue or released the assistant.
    if (!self || m_current.id != id)
        return;
    // first() needs a non-empty list, so an animation must have at least one frame.
    const TActorFrame& f = m_actor.animations[m_current.animation].frames.first();
    showPicture(f.index);
    m_frameTimer->start(f.ms);
}

void TAssistant::step() {
    if (!Running())
        return;
    const QList<TActorFrame>& frames = m_actor.animations[m_current.animation].frames;
    // startNext has already shown frame 0. With three frames, the timeouts bring m_frame to 1, 2
    // and 3; the third ends the request, so the last frame also gets its full time.
    if (++m_frame >= frames.size()) {
        finish(m_current.hideAfter);
        return;
    }
    showPicture(frames[m_frame].index);
    m_frameTimer->start(frames[m_frame].ms);
}

void TAssistant::Stop(int request) {
    if (request == 0)
        return;
    if (request == m_current.id) {
        finish(m_current.hideAfter);
        return;
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (it->id == request) {
            // Erased before the signal, so a handler sees a queue without it; the loop must not go
            // on afterwards, as the iterator is no longer valid. Such a request gets PlayStop
            // without ever having had PlayStart.
            m_queue.erase(it);
            emit PlayStop(request);
            return;
        }
}

void TAssistant::finish(bool hideAfter) {
    m_frameTimer->stop();
    const int id = m_current.id;
    // Cleared before PlayStop, so a handler that calls Play starts its animation at once; the
    // Running() check at the end then keeps startNext from replacing it.
    m_current = Request();
    QPointer<TAssistant> self(this);
    emit PlayStop(id);
    if (!self)
        return;
    if (hideAfter)
        hideNow();
    if (!Running())
        startNext();
}

void TAssistant::ClearQueue() {
    // Whoever waits for a dropped request hears that it ended.
    std::deque<Request> dropped;
    // Handlers may queue new requests during the loop; these go into the emptied m_queue and are
    // kept.
    dropped.swap(m_queue);
    QPointer<TAssistant> self(this);
    for (const Request& r : dropped) {
        emit PlayStop(r.id);
        if (!self)
            return;
    }
}

void TAssistant::showPicture(int cell) {
    if (m_window && !m_actor.isEmpty())
        m_window->SetPicture(m_actor.Frame(cell));
}

void TAssistant::SetAutoIdle(bool on) {
    m_autoIdle = on;
    restartIdle();
}

void TAssistant::restartIdle() {
    m_idleTimer->stop();
    if (!m_autoIdle || !m_visible)
        return;
    // Swapped limits are put in order. With 15000 and 60000, Random(45001) gives 0 to 45000, so
    // the wait is 15000 to 60000 ms, both ends included.
    const int lo = std::max(0, std::min(MinIdleTime, MaxIdleTime));
    const int hi = std::max(MinIdleTime, MaxIdleTime);
    m_idleTimer->start(lo + (Random && hi > lo ? Random(hi - lo + 1) : 0));
}

void TAssistant::idle() {
    if (!m_autoIdle || !m_visible)
        return;
    // Show restarts the idle timer even while an animation plays, so a timeout can arrive during
    // one; it then only begins another wait.
    if (!Running()) {
        const QList<int> idles = IdleAnimations(m_actor);
        if (!idles.isEmpty()) {
            const int pick = Random ? Random(int(idles.size())) : 0;
            enqueue(idles[std::clamp(pick, 0, int(idles.size()) - 1)]);
            return; // the end of that animation starts the next idle wait
        }
    }
    restartIdle();
}

void TAssistant::SetHintBulb(bool on) {
    m_bulb = on;
    if (m_window)
        m_window->SetBulb(on);
}

void TAssistant::SetDockSite(QWidget* site) {
    if (site == m_dockSite)
        return;
    const bool wasVisible = m_visible;
    if (wasVisible)
        hideNow();
    // The parent and window flags are chosen when the window is constructed, so a new site needs a
    // new window.
    delete m_window;
    m_dockSite = site;
    if (wasVisible)
        Show(true);
}

// ---- Balloon -------------------------------------------------------------------------------------

void TAssistant::Speak(const QString& text, int ms) {
    if (!m_visible || !m_window || text.trimmed().isEmpty())
        return;
    if (!m_balloon) {
        m_balloon = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_balloon->setObjectName(QStringLiteral("AgentBalloon"));
        m_balloon->setAttribute(Qt::WA_ShowWithoutActivating);
        m_balloon->setWordWrap(true);
        m_balloon->setTextFormat(Qt::PlainText);
        m_balloon->setMargin(8);
        m_balloon->setStyleSheet(QStringLiteral(
            "QLabel { background: #ffffe1; color: black; border: 1px solid #555; border-radius: 6px; }"));
    }
    m_balloon->setText(text);
    // Short text gets its own width plus 24 pixels for margin and border; a line measuring 400 is
    // held to 260 and wraps, and the height is then taken from that width.
    m_balloon->setFixedWidth(std::min(260, m_balloon->fontMetrics().horizontalAdvance(text) + 24));
    m_balloon->adjustSize();
    m_balloon->setFixedHeight(m_balloon->heightForWidth(m_balloon->width()));
    placeBalloon();
    m_balloon->show();
    m_balloon->raise();
    m_balloonTimer->start(std::max(1, ms));
}

void TAssistant::placeBalloon() {
    if (!m_balloon || !m_window)
        return;
    const QRect c(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    // Centred above the character with a gap of 4. With the screen's top at 0, a character at y 50
    // and a balloon 60 high give -14, so it goes below instead.
    QPoint at(c.center().x() - m_balloon->width() / 2, c.top() - m_balloon->height() - 4);
    const QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (at.y() < area.top())
            at.setY(c.bottom() + 4);
        // The inner max keeps the upper bound from falling under the lower one, which std::clamp
        // does not allow, when the balloon is wider than the screen area.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_balloon->width())));
    }
    m_balloon->move(at);
}

// The label is only hidden, so BalloonText still returns the last text.
void TAssistant::CloseBalloon() {
    m_balloonTimer->stop();
    if (m_balloon)
        m_balloon->hide();
}

QString TAssistant::BalloonText() const {
    return m_balloon ? m_balloon->text() : QString();
}

bool TAssistant::BalloonVisible() const {
    return m_balloon && m_balloon->isVisible();
}
