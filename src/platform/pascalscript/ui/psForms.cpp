/*
 * Lets a script build and run windows by registering classes whose properties and methods are
 * closures over Qt widgets. A Qt signal does not call the script directly: it queues the control
 * and a routine number in a shared session, and ShowModal or ProcessMessages later takes them off
 * the queue and runs them on the script's thread. Modal results reach the waiting script through
 * the same session. Widgets are deleted on the UI thread, whichever thread gives them up. The
 * session's maps tie a widget to its script object and class, and its mutex guards the queue,
 * results and maps between the two threads.
 */
#include "psForms.h"

#include "platform/pascalscript/PascalScript.h"
#include "platform/pascalscript/psPlugin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <type_traits>

namespace ps {

namespace {

using Ctx = CallContext;

// ---------------------------------------------------------------------------------------------
// What one compiled program's controls share: the events waiting for the script, the forms' modal
// results and the script object of each control (so that an event's Sender is the very object the
// script holds).
struct Session {
    // Guards everything below except dialogParent. It is not recursive, and both the destructor of
    // ControlObj and the destroyed handler set up in Unit::ctor lock it, so a control must not be
    // deleted, nor its native part dropped, while it is held.
    std::mutex m;
    std::condition_variable cv;
    struct Event {
        QPointer<QObject> source;
        int64_t proc;
    };
    std::deque<Event> events;
    std::map<int, int> modalResults; // form id -> ModalResult
    // Results are keyed by a running number instead of the form's address, so ShowModal can still
    // read the result of a form that a handler has destroyed, and a new form at a reused address
    // does not inherit an old result.
    int nextFormId = 1;
    std::map<const QObject*, ObjBox*> boxes; // live script objects of controls
    std::map<const QObject*, const ClassInfo*> classes;
    QPointer<QWidget> dialogParent;

    // Called from signal handlers; it only queues. The lock is released before the notify so that
    // the woken script thread does not at once block on it.
    void post(QObject* source, int64_t proc) {
        {
            std::lock_guard lk(m);
            events.push_back(Event{source, proc});
        }
        cv.notify_all();
    }
    void setModalResult(int form, int r) {
        {
            std::lock_guard lk(m);
            modalResults[form] = r;
        }
        cv.notify_all();
    }
    // A form with no entry reads as 0, which is also mrNone, so "never set" and "reset by
    // ShowModal" look the same to callers.
    int modalResult(int form) {
        std::lock_guard lk(m);
        auto it = modalResults.find(form);
        return it == modalResults.end() ? 0 : it->second;
    }
};

// The native part of a control's script object. A control with an owner belongs to the owner's
// window; one without (a form) goes when the script lets go of it. Free destroys it either way.
struct ControlObj : NativeObject {
    QPointer<QObject> obj;
    std::shared_ptr<Session> session;
    ObjBox* box = nullptr; // the script object this is the native part of
    bool owned = false;    // the script object decides the control's life
    bool freeing = false;  // Free was called
    ~ControlObj() override {
        // The map entry is erased only if it still points at this object's box; a control
        // registered later under the same address keeps its own entry.
        if (session) {
            std::lock_guard lk(session->m);
            auto it = session->boxes.find(obj.data());
            if (it != session->boxes.end() && it->second == box)
                session->boxes.erase(it);
        }
        // When neither flag is set the widget stays alive in its owner's window, although the
        // script no longer holds an object for it. objectFor can build a new one if an event needs
        // a Sender.
        if (owned || freeing)
            destroyLater(obj);
    }
    // Widgets live on the UI thread: they are deleted there, whichever thread lets go of them.
    static void destroyLater(const QPointer<QObject>& o) {
        if (!o)
            return;
        // The deletion is queued, not done here, so it runs from the UI thread's event loop. The
        // lambda holds the QPointer and not the raw pointer: if the owner's window destroys the
        // control first, it deletes null, which does nothing.
        QObject* target = o.data();
        QMetaObject::invokeMethod(
            target, [o] { delete o.data(); }, Qt::QueuedConnection);
    }
};

// A script's form: a window whose client area holds the controls, a menu bar on top when the script
// gives it a main menu, and a modal result the waiting script reads.
class TScriptForm : public QWidget {
public:
    TScriptForm(std::shared_ptr<Session> s, QWidget* parent)
        : QWidget(parent, Qt::Window), session(std::move(s)) {
        {
            std::lock_guard lk(session->m);
            id = session->nextFormId++;
        }
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        // Controls are placed in this inner widget and not in the form itself, so their
        // coordinates start below a menu bar. With zero margins and spacing the client fills all
        // the space that the bar leaves.
        client = new QWidget(this);
        lay->addWidget(client);
        resize(320, 240);
    }
    void closeEvent(QCloseEvent* e) override {
        // closing a form shown modally ends ShowModal with mrCancel, unless a result is set
        if (session->modalResult(id) == 0)
            session->setModalResult(id, 2);
        QWidget::closeEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Escape cancels a form shown modally, as it does a dialog
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && isModal()) {
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    std::shared_ptr<Session> session;
    int id = 0;
    QWidget* client = nullptr;
    QMenuBar* menuBar = nullptr;
    int position = 0; // TPosition
};

// A panel: a raised frame with its caption in the middle, holding controls of its own.
class TScriptPanel : public QLabel {
public:
    explicit TScriptPanel(QWidget* parent) : QLabel(parent) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setAlignment(Qt::AlignCenter);
    }
};

// The widget controls go into when this object is their parent.
QWidget* containerOf(QObject* o) {
    // dynamic_cast is needed because TScriptForm has no Q_OBJECT macro, which qobject_cast
    // requires. Null, and objects that are no widgets such as menu items, give null.
    if (auto* f = dynamic_cast<TScriptForm*>(o))
        return f->client;
    return qobject_cast<QWidget*>(o);
}

ControlObj* controlArg(Ctx& x, int i) {
    return nativeArg<ControlObj>(x, i);
}

template <class W> W* widgetArg(Ctx& x, int i = 0) {
    ControlObj* c = controlArg(x, i);
    // A destroyed control makes the QPointer null, so the cast fails for two different reasons.
    // The check on c->obj below tells them apart and picks the script exception that fits.
    W* w = dynamic_cast<W*>(c->obj.data());
    if (!w) {
        if (!c->obj)
            throw ScriptRaise{"EAccessViolation", "Access violation (control already destroyed)"};
        throw ScriptRaise{"EInvalidCast", "Invalid class typecast"};
    }
    return w;
}

// An object argument that may be nil: its control, or null.
QObject* optionalControl(Ctx& x, int i) {
    // nil, and objects that are no controls (Application), stand for no owner
    Value& v = x.arg(i);
    if (v.t != VT::Obj || !v.h)
        return nullptr;
    auto* c = dynamic_cast<ControlObj*>(static_cast<ObjBox*>(v.h)->obj.get());
    return c ? c->obj.data() : nullptr;
}

TScriptForm* formOf(QObject* o) {
    // The walk starts at o itself, so a form yields itself. A control deep inside panels climbs
    // through them and the client widget to its form; one outside any form gives null.
    for (QObject* p = o; p; p = p->parent())
        if (auto* f = dynamic_cast<TScriptForm*>(p))
            return f;
    return nullptr;
}

// The script object of control o (the one the script holds, or a new one).
Value objectFor(Session& s, QObject* o) {
    ObjBox* existing = nullptr;
    const ClassInfo* cls = nullptr;
    {
        std::lock_guard lk(s.m);
        auto it = s.boxes.find(o);
        if (it != s.boxes.end())
            existing = it->second;
        auto ct = s.classes.find(o);
        if (ct != s.classes.end())
            cls = ct->second;
    }
    // Handing out the existing box keeps identity: a Sender compares equal to the variable in
    // which the script keeps the control.
    if (existing)
        return Value::ofHeap(existing, VT::Obj);
    // Classes are recorded only by the script constructors, so a widget the script did not create,
    // such as the window that script forms are children of, is shown to it as nil.
    if (!cls)
        return Value::ofHeap(nullptr, VT::Obj);
    auto* b = new ObjBox;
    b->cls = cls;
    // This path serves a control whose first script object is gone. The new native part leaves
    // owned false, so dropping it again does not destroy the control, whereas Free still does.
    auto native = std::make_unique<ControlObj>();
    native->obj = o;
    native->box = b;
    b->obj = std::move(native);
    std::lock_guard lk(s.m);
    s.boxes[o] = b;
    return Value::ofHeap(b, VT::Obj);
}

// Runs the events waiting for the script on the script's thread; false once the script is stopped.
bool runEvents(Session& s) {
    // Runs until the queue is empty, including events that handlers add meanwhile. Each event is
    // popped and the lock released before its routine is called, so a handler may itself open a
    // modal form or call ProcessMessages and re-enter this loop.
    for (;;) {
        Session::Event e;
        {
            std::lock_guard lk(s.m);
            if (s.events.empty())
                return true;
            e = s.events.front();
            s.events.pop_front();
        }
        // Checked after the pop, so once a stop is requested the event in hand is dropped and no
        // further routine starts.
        if (scriptStopRequested())
            return false;
        // the sender may be gone by now; its object then is nil
        Value sender = e.source ? objectFor(s, e.source.data()) : Value::ofHeap(nullptr, VT::Obj);
        if (!callScriptProc(e.proc, {sender}))
            return false;
    }
}

// Waits a moment for an event or a change of a modal result. On the UI thread itself (no
// marshaller) the events of the program are processed meanwhile.
void waitAMoment(Session& s) {
    // Without a separate UI thread nobody else would deliver clicks and repaints while the script
    // waits, so they are pumped here; the short sleep keeps the caller's loop from using a whole
    // core.
    if (!scriptHasUiThread()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
        return;
    }
    std::unique_lock lk(s.m);
    // There is no predicate, so this may return on a notify, a timeout or a spurious wake-up, and
    // the caller has to look again. A notify that comes just before the wait costs at most 20 ms,
    // and the timeout also lets the caller notice a stop request.
    s.cv.wait_for(lk, std::chrono::milliseconds(20));
}

const char* kEventProps[] = {"psOnClick", "psOnChange"};

// Connects the signal of an event once; the routine is looked up when it fires, so the script can
// change or clear it at any time.
template <class Sender, class Signal>
void hookEvent(const std::shared_ptr<Session>& s, Sender* w, Signal sig, int which) {
    // A weak pointer keeps the connection from holding the session alive. Passing w as the context
    // object makes Qt drop the connection with the control, so the raw w in the lambda stays valid
    // whenever it runs.
    std::weak_ptr<Session> ws = s;
    const char* prop = kEventProps[which];
    QObject::connect(w, sig, w, [ws, w, prop] {
        // The property name must be the one eventProp writes. A control without a handler has no
        // such property and reads as 0, and a cleared handler may be -1; both are below 1 and post
        // nothing.
        const int64_t proc = w->property(prop).toLongLong();
        if (proc < 1)
            return;
        if (auto sp = ws.lock())
            sp->post(w, proc);
    });
}

// ---------------------------------------------------------------------------------------------
// The item lists of memos, list boxes and combo boxes (TStrings of the controls).

QStringList itemsOf(QObject* o) {
    if (auto* m = qobject_cast<QPlainTextEdit*>(o)) {
        // Splitting an empty text would give one empty string, so an untouched memo would count
        // one line instead of none. For other texts the line breaks decide: "a\nb" gives two
        // items.
        if (m->document()->isEmpty())
            return {};
        QStringList l = m->toPlainText().split('\n');
        return l;
    }
    QStringList l;
    if (auto* lb = qobject_cast<QListWidget*>(o))
        for (int i = 0; i < lb->count(); ++i)
            l << lb->item(i)->text();
    if (auto* cb = qobject_cast<QComboBox*>(o))
        for (int i = 0; i < cb->count(); ++i)
            l << cb->itemText(i);
    return l;
}

void setItems(QObject* o, const QStringList& l) {
    if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        m->setPlainText(l.join('\n'));
    if (auto* lb = qobject_cast<QListWidget*>(o)) {
        lb->clear();
        lb->addItems(l);
    }
    if (auto* cb = qobject_cast<QComboBox*>(o)) {
        // Clearing an editable combo box wipes its edit field, and adding items to an empty one
        // selects the first. The typed text is therefore saved and put back, so that changing the
        // list does not change what the user entered.
        const QString text = cb->currentText();
        cb->clear();
        cb->addItems(l);
        if (cb->isEditable())
            cb->setEditText(text);
    }
}

void insertItem(QObject* o, int i, const QString& s) {
    if (auto* lb = qobject_cast<QListWidget*>(o))
        return lb->insertItem(i, s);
    if (auto* cb = qobject_cast<QComboBox*>(o))
        return cb->insertItem(i, s);
    // A memo has no insertion by line, so its text is taken apart, extended and set again as a
    // whole. The caller must have checked that i lies between 0 and the number of lines.
    QStringList l = itemsOf(o);
    l.insert(i, s);
    setItems(o, l);
}

QString crlf(QString s) {
    // Expects text that uses bare line feeds, as toPlainText returns; a text that already has CR
    // LF pairs would get a second CR.
    return s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}
QString lf(QString s) {
    // Pairs must be replaced before lone CRs. In the other order "a\r\nb" would become "a\n\nb"
    // and gain an empty line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The list object a control's Items or Lines property gives: a view on the control.
struct ItemsObj : NativeObject {
    // Weak, because a script may keep the list in a variable longer than the control lives;
    // itemsControl then raises an exception instead of using a dead pointer.
    QPointer<QObject> control;
};
QObject* itemsControl(Ctx& x) {
    auto* it = nativeArg<ItemsObj>(x, 0);
    if (!it->control)
        throw ScriptRaise{"EAccessViolation", "Access violation (control already destroyed)"};
    return it->control.data();
}
void checkIndex(int64_t i, int64_t count) {
    // For access to existing items: with 3 items 0 to 2 pass and 3 raises. The index is compared
    // as 64 bits, before callers narrow it to int.
    if (i < 0 || i >= count)
        throw ScriptRaise{"EStringListError", "List index out of bounds (" + std::to_string(i) + ")"};
}

// ---------------------------------------------------------------------------------------------

// Puts a new control into the owner's window, hidden until the script gives it a parent.
QWidget* newChild(QWidget* w, QObject* owner) {
    // The Qt parent set here decides who destroys the control; what the script sees as Parent is
    // tracked separately by psParented. The explicit hide also keeps Qt from showing the child
    // along with its window.
    if (QWidget* host = containerOf(owner))
        w->setParent(host);
    w->hide();
    return w;
}

// Exists only while registerUnit runs. The closures it registers outlive it, so they must capture
// copies such as sess and k, and not this object or its members by reference.
struct Unit {
    Compiler& c;
    std::shared_ptr<Session> s;

    ClassInfo* cls(const char* name, ClassInfo* parent) { return c.addClass(name, parent, nullptr); }
    // Pass false for ui where the body has to stay on the script's thread, as ShowModal and
    // ProcessMessages do because they run script routines; such a body must enter the UI thread
    // itself to touch widgets.
    void method(ClassInfo* k, const char* decl, std::function<void(Ctx&)> fn, bool ui = true) {
        c.addMethod(k, decl, std::move(fn), ui);
    }
    void prop(ClassInfo* k, const char* decl, std::function<void(Ctx&)> get, std::function<void(Ctx&)> set) {
        c.addProperty(k, decl, std::move(get), std::move(set), true);
    }
    // Create(AOwner): the widget `make` builds, inside the owner's window, hidden until the script
    // gives it a parent (forms: until Show).
    void ctor(ClassInfo* k, const char* decl, std::function<QObject*(QObject* owner)> make) {
        std::shared_ptr<Session> sess = s;
        c.addConstructor(
            k, decl,
            [k, sess, make](Ctx& x) {
                QObject* owner = x.count() > 0 ? optionalControl(x, 0) : nullptr;
                QObject* o = make(owner);
                auto native = std::make_unique<ControlObj>();
                ControlObj* n = native.get();
                native->obj = o;
                native->session = sess;
                // Forms count as owned even when an owner is given, because makeForm ignores the
                // owner and nothing on the owner's side would destroy them.
                native->owned = owner == nullptr || dynamic_cast<TScriptForm*>(o);
                returnObject(x, k, std::move(native));
                // The box exists only after returnObject has wrapped the native part, so the back
                // pointer is filled in afterwards through n, which was taken before the unique_ptr
                // was moved away.
                n->box = static_cast<ObjBox*>(x.result().h);
                std::lock_guard lk(sess->m);
                sess->boxes[o] = n->box;
                sess->classes[o] = k;
                // Addresses are reused, so both entries must go with the control; otherwise a
                // later object at the same address would be taken for the old one. Here o serves
                // only as a map key and is not dereferenced.
                QObject::connect(o, &QObject::destroyed, [ws = std::weak_ptr<Session>(sess), o] {
                    if (auto sp = ws.lock()) {
                        std::lock_guard lk2(sp->m);
                        sp->classes.erase(o);
                        sp->boxes.erase(o);
                    }
                });
            },
            true);
    }
    // A property of widget type W stored as a Qt property or read and written by the two functions.
    template <class W>
    void intProp(ClassInfo* k, const char* decl, std::function<int64_t(W*)> get,
                 std::function<void(W*, int64_t)> set) {
        prop(
            k, decl, [get](Ctx& x) { x.setResult(qint64(get(widgetArg<W>(x)))); },
            set ? std::function<void(Ctx&)>([set](Ctx& x) { set(widgetArg<W>(x), x.toInt(1)); }) : nullptr);
    }
    template <class W>
    void boolProp(ClassInfo* k, const char* decl, std::function<bool(W*)> get,
                  std::function<void(W*, bool)> set) {
        prop(
            k, decl, [get](Ctx& x) { x.setResultBool(get(widgetArg<W>(x))); },
            [set](Ctx& x) { set(widgetArg<W>(x), x.toBool(1)); });
    }
    template <class W>
    void strProp(ClassInfo* k, const char* decl, std::function<QString(W*)> get,
                 std::function<void(W*, const QString&)> set) {
        prop(
            k, decl, [get](Ctx& x) { x.setResult(get(widgetArg<W>(x))); },
            [set](Ctx& x) { set(widgetArg<W>(x), x.toString(1)); });
    }
    // A property of widget type W read and written by a getter and a setter of W (or a base of it): a
    // truth value, a text or a whole number, as the getter gives.
    template <class W, class Get, class Set>
    void memberProp(ClassInfo* k, const char* decl, Get get, Set set) {
        using T = std::decay_t<std::invoke_result_t<Get, W*>>;
        // The getter's return type picks the branch at compile time, so only the matching
        // conversion is compiled. In the last branch the script's 64-bit value is cast back to T,
        // which makes the helper fit for enums and narrower integers too.
        if constexpr (std::is_same_v<T, bool>)
            boolProp<W>(
                k, decl, [get](W* w) { return std::invoke(get, w); },
                [set](W* w, bool v) { std::invoke(set, w, v); });
        else if constexpr (std::is_same_v<T, QString>)
            strProp<W>(
                k, decl, [get](W* w) { return std::invoke(get, w); },
                [set](W* w, const QString& v) { std::invoke(set, w, v); });
        else
            intProp<W>(
                k, decl, [get](W* w) { return int64_t(std::invoke(get, w)); },
                [set](W* w, int64_t v) { std::invoke(set, w, T(v)); });
    }
    // Create(AOwner) of a control W: of `size` where that is valid, inside the owner's window, its
    // signal `sig` firing event `which`.
    template <class W, class Signal> void controlCtor(ClassInfo* k, QSize size, Signal sig, int which) {
        std::shared_ptr<Session> sess = s;
        ctor(k, "constructor Create(AOwner: TComponent)",
             [sess, size, sig, which](QObject* owner) -> QObject* {
                 auto* w = new W;
                 // A default QSize is -1 by -1 and so not valid. Check boxes and radio buttons
                 // pass it, and take their size from adjustSize when their caption is set.
                 if (size.isValid())
                     w->resize(size);
                 newChild(w, owner);
                 hookEvent(sess, w, sig, which);
                 return w;
             });
    }
    void eventProp(ClassInfo* k, const char* name, int which) {
        const std::string decl = std::string("property ") + name + ": TNotifyEvent";
        const char* p = kEventProps[which];
        c.addProperty(
            k, decl,
            [p](Ctx& x) {
                // Without a stored handler, or once the control is destroyed, the script reads -1,
                // which stands for no routine. The setter quietly ignores a destroyed control
                // where widgetArg would raise.
                const QVariant v = controlArg(x, 0)->obj ? controlArg(x, 0)->obj->property(p) : QVariant();
                x.setResult(v.isValid() ? v.toLongLong() : qint64(-1));
            },
            [p](Ctx& x) {
                if (QObject* o = controlArg(x, 0)->obj.data())
                    o->setProperty(p, QVariant(qint64(x.toInt(1))));
            },
            true);
    }
    // Items / Lines
    void itemsProp(ClassInfo* k, const char* name, ClassInfo* itemsCls) {
        const std::string decl = std::string("property ") + name + ": TControlStrings";
        c.addProperty(
            k, decl,
            [itemsCls](Ctx& x) {
                // Each read makes a new view that holds no text of its own, so two views of one
                // control show the same items and a change through either is visible at once in
                // the other.
                auto native = std::make_unique<ItemsObj>();
                native->control = controlArg(x, 0)->obj;
                returnObject(x, itemsCls, std::move(native));
            },
            nullptr, true);
    }
};

void registerUnit(Compiler& c, const std::shared_ptr<Session>& s) {
    // Classes are registered base first, since a derived class needs the ClassInfo pointer of its
    // parent, and the item list class comes before the controls that have Items or Lines.
    Unit u{c, s};
    ClassInfo* tobject = c.findType("TObject") ? const_cast<ClassInfo*>(c.findType("TObject")->cls) : nullptr;
    c.addTypeDecl("TNotifyEvent", "procedure(Sender: TObject)");
    for (auto [name, value] : std::initializer_list<std::pair<const char*, int>>{{"mrNone", 0},
                                                                                 {"mrOk", 1},
                                                                                 {"mrCancel", 2},
                                                                                 {"mrAbort", 3},
                                                                                 {"mrRetry", 4},
                                                                                 {"mrIgnore", 5},
                                                                                 {"mrYes", 6},
                                                                                 {"mrNo", 7},
                                                                                 {"mrAll", 8},
                                                                                 {"mrNoToAll", 9},
                                                                                 {"mrYesToAll", 10}})
        c.addConst(name, "Integer", Value::ofInt(value));
    c.addTypeDecl("TModalResult", "Integer");
    // Order matters here, as the code compares ordinals: poScreenCenter is 4 and poMainFormCenter
    // is 6 in showForm, and csDropDownList below is 2 in the Style property.
    c.addTypeDecl("TPosition", "(poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, "
                               "poDesktopCenter, poMainFormCenter, poOwnerFormCenter)");
    c.addTypeDecl("TComboBoxStyle",
                  "(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)");

    // the item lists
    ClassInfo* items = u.cls("TControlStrings", tobject);
    u.method(items, "function Add(const S: String): Integer", [](Ctx& x) {
        QObject* o = itemsControl(x);
        // The count before the insertion is also the new item's index, which is what Add returns:
        // the first item gives 0.
        const int n = int(itemsOf(o).size());
        insertItem(o, n, x.toString(1));
        x.setResult(n);
    });
    u.method(items, "procedure Insert(Index: Integer; const S: String)", [](Ctx& x) {
        QObject* o = itemsControl(x);
        const int64_t i = x.toInt(1);
        // Unlike checkIndex this accepts the count itself, which appends: a list of 3 takes 0 to
        // 3.
        if (i < 0 || i > itemsOf(o).size())
            throw ScriptRaise{"EStringListError", "List index out of bounds (" + std::to_string(i) + ")"};
        insertItem(o, int(i), x.toString(2));
    });
    u.method(items, "procedure Delete(Index: Integer)", [](Ctx& x) {
        QObject* o = itemsControl(x);
        QStringList l = itemsOf(o);
        checkIndex(x.toInt(1), l.size());
        // takeItem hands the item over to the caller, so it must be deleted here. List and combo
        // boxes change in place, which keeps the other items and their state; a memo is rebuilt.
        if (auto* lb = qobject_cast<QListWidget*>(o))
            return delete lb->takeItem(int(x.toInt(1)));
        if (auto* cb = qobject_cast<QComboBox*>(o))
            return cb->removeItem(int(x.toInt(1)));
        l.removeAt(int(x.toInt(1)));
        setItems(o, l);
    });
    u.method(items, "procedure Clear", [](Ctx& x) { setItems(itemsControl(x), {}); });
    u.method(items, "function IndexOf(const S: String): Integer", [](Ctx& x) {
        const QStringList l = itemsOf(itemsControl(x));
        const QString s = x.toString(1);
        // Compares without regard to case and returns the first match, so of "Red" and "RED" the
        // earlier one is found; no match gives -1.
        for (int i = 0; i < l.size(); ++i)
            if (l[i].compare(s, Qt::CaseInsensitive) == 0)
                return x.setResult(qint64(i));
        x.setResult(-1);
    });
    u.prop(
        items, "property Count: Integer",
        [](Ctx& x) { x.setResult(qint64(itemsOf(itemsControl(x)).size())); }, nullptr);
    u.prop(
        items, "property Strings[Index: Integer]: String",
        [](Ctx& x) {
            const QStringList l = itemsOf(itemsControl(x));
            checkIndex(x.toInt(1), l.size());
            x.setResult(l[int(x.toInt(1))]);
        },
        [](Ctx& x) {
            QObject* o = itemsControl(x);
            QStringList l = itemsOf(o);
            checkIndex(x.toInt(1), l.size());
            if (auto* lb = qobject_cast<QListWidget*>(o))
                return lb->item(int(x.toInt(1)))->setText(x.toString(2));
            if (auto* cb = qobject_cast<QComboBox*>(o))
                return cb->setItemText(int(x.toInt(1)), x.toString(2));
            l[int(x.toInt(1))] = x.toString(2);
            setItems(o, l);
        });
    items->defaultProp = "strings";
    u.prop(
        items, "property Text: String",
        [](Ctx& x) {
            // Every item gets a line break, the last one too: "a" and "b" read as "a\r\nb\r\n".
            QString t;
            for (const QString& l : itemsOf(itemsControl(x)))
                t += l + QLatin1String("\r\n");
            x.setResult(t);
        },
        [](Ctx& x) {
            QString t = lf(x.toString(1));
            // Drops just one final break, the counterpart of the one the getter adds, so
            // "a\r\nb\r\n" gives two items and not a third empty one. Further trailing breaks stay
            // as empty items, and empty text clears the list.
            if (t.endsWith('\n'))
                t.chop(1);
            setItems(itemsControl(x), t.isEmpty() ? QStringList() : t.split('\n'));
        });

    // TComponent, TControl, TWinControl
    ClassInfo* comp = u.cls("TComponent", tobject);
    u.strProp<QObject>(
        comp, "property Name: String", [](QObject* o) { return o->objectName(); },
        [](QObject* o, const QString& v) { o->setObjectName(v); });
    // The tag lives in a dynamic Qt property, so it works for menu items as well as widgets, and
    // reads 0 until it is set.
    u.intProp<QObject>(
        comp, "property Tag: Integer", [](QObject* o) { return o->property("psTag").toLongLong(); },
        [](QObject* o, int64_t v) { o->setProperty("psTag", QVariant(qint64(v))); });
    // Free destroys the control, owner or not (letting go of the object alone leaves an owned one)
    u.method(
        comp, "procedure Free",
        [](Ctx& x) {
            // A nil object is ignored. Dropping the native part runs the destructor of ControlObj,
            // which queues the deletion; the emptied box remains for the variables that still
            // refer to it, and a second Free on it finds nothing to do.
            Value& v = x.arg(0);
            if (v.t != VT::Obj || !v.h)
                return;
            auto* b = static_cast<ObjBox*>(v.h);
            if (auto* c = dynamic_cast<ControlObj*>(b->obj.get()))
                c->freeing = true;
            b->obj.reset();
        },
        false);
    ClassInfo* ctl = u.cls("TControl", comp);
    ClassInfo* win = u.cls("TWinControl", ctl);
    auto geo = [&](const char* decl, int which) {
        u.intProp<QWidget>(
            ctl, decl,
            [which](QWidget* w) {
                const QRect g = w->geometry();
                return which == 0 ? g.x() : which == 1 ? g.y() : which == 2 ? g.width() : g.height();
            },
            [which](QWidget* w, int64_t v) {
                QRect g = w->geometry();
                // Limited before narrowing, so a huge 64-bit value cannot wrap: 5000000 becomes
                // 100000. Left and Top use the move functions because QRect::setLeft and setTop
                // would keep the opposite edge and so change the size. A negative width or height
                // becomes 0.
                const int n = int(std::clamp<int64_t>(v, -100000, 100000));
                if (which == 0)
                    g.moveLeft(n);
                else if (which == 1)
                    g.moveTop(n);
                else if (which == 2)
                    g.setWidth(std::max(0, n));
                else
                    g.setHeight(std::max(0, n));
                w->setGeometry(g);
            });
    };
    geo("property Left: Integer", 0);
    geo("property Top: Integer", 1);
    geo("property Width: Integer", 2);
    geo("property Height: Integer", 3);
    u.method(ctl, "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", [](Ctx& x) {
        widgetArg<QWidget>(x)->setGeometry(int(x.toInt(1)), int(x.toInt(2)),
                                           int(std::max<qint64>(0, x.toInt(3))),
                                           int(std::max<qint64>(0, x.toInt(4))));
    });
    // a control is visible once it has a parent, unless the script hides it
    u.boolProp<QWidget>(
        ctl, "property Visible: Boolean", [](QWidget* w) { return !w->property("psHidden").toBool(); },
        [](QWidget* w, bool v) {
            // The wish is stored even when it cannot take effect yet. A child control that has no
            // script parent stays hidden, and the Parent setter applies the stored wish later.
            w->setProperty("psHidden", !v);
            if (w->isWindow() || w->property("psParented").toBool())
                w->setVisible(v);
        });
    u.memberProp<QWidget>(ctl, "property Enabled: Boolean", &QWidget::isEnabled, &QWidget::setEnabled);
    u.memberProp<QWidget>(ctl, "property Hint: String", &QWidget::toolTip, &QWidget::setToolTip);
    u.prop(
        ctl, "property Parent: TWinControl",
        [s](Ctx& x) {
            QWidget* w = widgetArg<QWidget>(x);
            QObject* p = w->parentWidget();
            // The script does not know the client widget, so a control lying directly on a form
            // reports the form. Inside a panel, p is the panel and not the client, and is returned
            // as it is.
            if (auto* f = formOf(p); f && p == f->client)
                p = f;
            x.result() = p ? objectFor(*s, p) : Value::ofHeap(nullptr, VT::Obj);
        },
        [](Ctx& x) {
            QWidget* w = widgetArg<QWidget>(x);
            QWidget* host = containerOf(optionalControl(x, 1));
            if (!host) {
                // Setting nil hides the control but leaves its Qt parent, so the owner's window
                // still destroys it.
                w->hide();
                w->setProperty("psParented", false);
                return;
            }
            // setParent moves a widget to the origin of its new parent and hides it, so the
            // position is saved and restored and the visibility set again, even when the control
            // was visible before.
            const QRect g = w->geometry();
            w->setParent(host);
            w->setGeometry(g);
            w->setProperty("psParented", true);
            w->setVisible(!w->property("psHidden").toBool());
        });
    u.method(ctl, "procedure Hide", [](Ctx& x) {
        QWidget* w = widgetArg<QWidget>(x);
        w->setProperty("psHidden", true);
        w->hide();
    });
    u.method(win, "procedure SetFocus", [](Ctx& x) { widgetArg<QWidget>(x)->setFocus(); });
    u.method(win, "function Focused: Boolean",
             [](Ctx& x) { x.setResultBool(widgetArg<QWidget>(x)->hasFocus()); });

    // TForm
    ClassInfo* form = u.cls("TForm", win);
    auto makeForm = [s](QObject*) -> QObject* {
        auto* f = new TScriptForm(s, s->dialogParent.data());
        // Closing only hides the window, so the script can still read its controls after ShowModal
        // and show it again.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        return f;
    };
    u.ctor(form, "constructor Create(AOwner: TComponent)", makeForm);
    u.ctor(form, "constructor CreateNew(AOwner: TComponent)", makeForm);
    u.memberProp<QWidget>(form, "property Caption: String", &QWidget::windowTitle, &QWidget::setWindowTitle);
    u.intProp<TScriptForm>(
        form, "property ClientWidth: Integer", [](TScriptForm* f) { return f->client->width(); },
        [](TScriptForm* f, int64_t v) { f->resize(int(std::clamp<int64_t>(v, 0, 100000)), f->height()); });
    u.intProp<TScriptForm>(
        form, "property ClientHeight: Integer", [](TScriptForm* f) { return f->client->height(); },
        [](TScriptForm* f, int64_t v) {
            // The form's height includes the menu bar, so the bar is added: a client height of 200
            // with a bar 22 high makes the form 222 high. Width needs no such correction.
            const int bar = f->menuBar ? f->menuBar->sizeHint().height() : 0;
            f->resize(f->width(), int(std::clamp<int64_t>(v, 0, 100000)) + bar);
        });
    u.intProp<TScriptForm>(
        form, "property ModalResult: Integer", [](TScriptForm* f) { return f->session->modalResult(f->id); },
        [](TScriptForm* f, int64_t v) { f->session->setModalResult(f->id, int(v)); });
    u.intProp<TScriptForm>(
        form, "property Position: TPosition", [](TScriptForm* f) { return f->position; },
        [](TScriptForm* f, int64_t v) { f->position = int(v); });
    auto showForm = [](TScriptForm* f, bool modal) {
        const Qt::WindowModality want = modal ? Qt::ApplicationModal : Qt::NonModal;
        if (f->windowModality() != want) {
            // a change of modality takes effect only while the window is hidden
            if (f->isVisible())
                f->hide();
            f->setWindowModality(want);
        }
        // Positions 0 to 3 leave placement to the window system. From 4 up the form is centred: 4
        // and 5 on the screen's usable area, 6 and 7 over the parent's window, or on the screen if
        // there is none.
        if (f->position >= 4) {
            const QWidget* over =
                f->position >= 6 && f->parentWidget() ? f->parentWidget()->window() : nullptr;
            const QRect area = over          ? over->geometry()
                               : f->screen() ? f->screen()->availableGeometry()
                                             : QRect();
            // For an area of 1920 by 1080 at the origin, center() is (959, 539), so a form of 320
            // by 240 goes to (799, 419).
            if (area.isValid())
                f->move(area.center() - QPoint(f->width() / 2, f->height() / 2));
        }
        f->setProperty("psHidden", false);
        f->show();
        f->raise();
        f->activateWindow();
    };
    u.method(form, "procedure Show", [showForm](Ctx& x) { showForm(widgetArg<TScriptForm>(x), false); });
    u.method(form, "procedure Close", [](Ctx& x) { widgetArg<TScriptForm>(x)->close(); });
    u.method(form, "procedure Release", [](Ctx& x) { widgetArg<TScriptForm>(x)->close(); });
    // ShowModal waits on the script's thread, running the form's events there, until the form has a
    // modal result (a button with one, the script setting it, or closing the window).
    u.method(
        form, "function ShowModal: Integer",
        [s, showForm](Ctx& x) {
            TScriptForm* f = nullptr;
            int id = 0;
            // f and id are filled by reference and used right afterwards, so this relies on
            // runOnUiThread returning only once the closure is done. The old result is cleared
            // before showing, or a form shown a second time would end at once.
            runOnUiThread([&] {
                f = widgetArg<TScriptForm>(x);
                id = f->id;
                f->session->setModalResult(id, 0);
                showForm(f, true);
            });
            // A handler may free the form while it is being waited for. From here on f itself is
            // not used: the guard tells whether the window is left to hide, and the result is read
            // by id.
            QPointer<TScriptForm> guard(f);
            int result = 0;
            for (;;) {
                // Waiting events run before the result is looked at. The queue belongs to the
                // session, so handlers of other open forms run here too. If the script is stopped
                // during this step, result is still 0 and ShowModal returns that.
                if (!runEvents(*s))
                    break;
                result = s->modalResult(id);
                if (result != 0 || scriptStopRequested())
                    break;
                waitAMoment(*s);
            }
            runOnUiThread([&] {
                // Hidden first: the application leaves the modal state only when a window that is
                // still modal hides; made non-modal while shown, it would block every other window.
                if (guard) {
                    guard->hide();
                    guard->setWindowModality(Qt::NonModal);
                }
            });
            x.setResult(result);
        },
        false);
    u.method(ctl, "procedure Show", [](Ctx& x) {
        QWidget* w = widgetArg<QWidget>(x);
        // For controls other than forms, with the same rule as setting Visible to True: a child
        // without a script parent only has the wish recorded.
        w->setProperty("psHidden", false);
        if (w->isWindow() || w->property("psParented").toBool())
            w->show();
    });

    // TButton
    ClassInfo* button = u.cls("TButton", win);
    u.ctor(button, "constructor Create(AOwner: TComponent)", [s](QObject* owner) -> QObject* {
        auto* b = new QPushButton;
        b->resize(75, 25);
        newChild(b, owner);
        // Qt runs slots in the order they were connected, so the OnClick event is queued before
        // the slot below sets the modal result that wakes ShowModal.
        hookEvent(s, b, &QPushButton::clicked, 0);
        // a button with a modal result gives it to its form
        QObject::connect(b, &QPushButton::clicked, b, [b] {
            // Both the result and the form are looked up at the click, so later changes of
            // ModalResult or Parent count. An unset property reads 0 and leaves the form open.
            const int r = b->property("psModalResult").toInt();
            if (TScriptForm* f = formOf(b); f && r != 0)
                f->session->setModalResult(f->id, r);
        });
        return b;
    });
    // One implementation serves buttons, check boxes, radio buttons, labels and panels, telling
    // them apart at run time. Push buttons and panels keep the size the script gave them; the
    // others grow or shrink to fit the new text.
    auto caption = [&](ClassInfo* k) {
        u.strProp<QObject>(
            k, "property Caption: String",
            [](QObject* o) {
                if (auto* b = qobject_cast<QAbstractButton*>(o))
                    return b->text();
                if (auto* l = qobject_cast<QLabel*>(o))
                    return l->text();
                return QString();
            },
            [](QObject* o, const QString& v) {
                if (auto* b = qobject_cast<QAbstractButton*>(o)) {
                    b->setText(v);
                    if (!qobject_cast<QPushButton*>(o))
                        b->adjustSize();
                } else if (auto* l = qobject_cast<QLabel*>(o)) {
                    l->setText(v);
                    if (!dynamic_cast<TScriptPanel*>(l))
                        l->adjustSize();
                }
            });
    };
    caption(button);
    u.eventProp(button, "OnClick", 0);
    u.intProp<QPushButton>(
        button, "property ModalResult: Integer",
        [](QPushButton* b) { return b->property("psModalResult").toInt(); },
        [](QPushButton* b, int64_t v) { b->setProperty("psModalResult", int(v)); });
    u.boolProp<QPushButton>(
        button, "property Default: Boolean", [](QPushButton* b) { return b->isDefault(); },
        [](QPushButton* b, bool v) {
            b->setDefault(v);
            b->setAutoDefault(v);
        });

    // TLabel
    ClassInfo* label = u.cls("TLabel", ctl);
    u.ctor(label, "constructor Create(AOwner: TComponent)", [](QObject* owner) -> QObject* {
        auto* l = new QLabel;
        return newChild(l, owner);
    });
    caption(label);

    // TEdit
    ClassInfo* edit = u.cls("TEdit", win);
    // textChanged also fires when the script itself sets Text, so an assignment queues OnChange as
    // typing does.
    u.controlCtor<QLineEdit>(edit, {121, 24}, &QLineEdit::textChanged, 1);
    u.memberProp<QLineEdit>(edit, "property Text: String", &QLineEdit::text, &QLineEdit::setText);
    u.memberProp<QLineEdit>(edit, "property ReadOnly: Boolean", &QLineEdit::isReadOnly,
                            &QLineEdit::setReadOnly);
    // 32767 is Qt's own default limit and stands for the script's 0, no limit. Setting 0 or 40000
    // both store 32767 and read back as 0, while 10 reads back as 10.
    u.intProp<QLineEdit>(
        edit, "property MaxLength: Integer",
        [](QLineEdit* e) { return e->maxLength() == 32767 ? 0 : e->maxLength(); },
        [](QLineEdit* e, int64_t v) { e->setMaxLength(v <= 0 ? 32767 : int(std::min<int64_t>(v, 32767))); });
    // Only whether a character is set is kept, not which one: any character but #0 hides the input
    // and reads back as '*'.
    u.intProp<QLineEdit>(
        edit, "property PasswordChar: Char",
        [](QLineEdit* e) { return e->echoMode() == QLineEdit::Password ? '*' : 0; },
        [](QLineEdit* e, int64_t v) { e->setEchoMode(v ? QLineEdit::Password : QLineEdit::Normal); });
    u.method(edit, "procedure SelectAll", [](Ctx& x) { widgetArg<QLineEdit>(x)->selectAll(); });
    u.eventProp(edit, "OnChange", 1);

    // TMemo
    ClassInfo* memo = u.cls("TMemo", win);
    u.controlCtor<QPlainTextEdit>(memo, {185, 89}, &QPlainTextEdit::textChanged, 1);
    u.strProp<QPlainTextEdit>(
        memo, "property Text: String", [](QPlainTextEdit* m) { return crlf(m->toPlainText()); },
        [](QPlainTextEdit* m, const QString& v) { m->setPlainText(lf(v)); });
    u.memberProp<QPlainTextEdit>(memo, "property ReadOnly: Boolean", &QPlainTextEdit::isReadOnly,
                                 &QPlainTextEdit::setReadOnly);
    u.boolProp<QPlainTextEdit>(
        memo, "property WordWrap: Boolean",
        [](QPlainTextEdit* m) { return m->lineWrapMode() != QPlainTextEdit::NoWrap; },
        [](QPlainTextEdit* m, bool v) {
            m->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });
    u.itemsProp(memo, "Lines", items);
    u.eventProp(memo, "OnChange", 1);

    // TCheckBox, TRadioButton
    ClassInfo* check = u.cls("TCheckBox", win);
    // clicked is emitted for the user's clicks but not by setChecked, so setting Checked from the
    // script does not queue OnClick.
    u.controlCtor<QCheckBox>(check, {}, &QCheckBox::clicked, 0);
    ClassInfo* radio = u.cls("TRadioButton", win);
    u.controlCtor<QRadioButton>(radio, {}, &QRadioButton::clicked, 0);
    for (ClassInfo* k : {check, radio}) {
        caption(k);
        u.memberProp<QAbstractButton>(k, "property Checked: Boolean", &QAbstractButton::isChecked,
                                      &QAbstractButton::setChecked);
        u.eventProp(k, "OnClick", 0);
    }

    // TListBox, TComboBox
    ClassInfo* list = u.cls("TListBox", win);
    u.controlCtor<QListWidget>(list, {121, 97}, &QListWidget::itemClicked, 0);
    u.itemsProp(list, "Items", items);
    // An index outside the list selects nothing: with 3 items, 2 selects the last one, while 3 and
    // -1 both give -1.
    u.intProp<QListWidget>(
        list, "property ItemIndex: Integer", [](QListWidget* l) { return l->currentRow(); },
        [](QListWidget* l, int64_t v) { l->setCurrentRow(v < 0 || v >= l->count() ? -1 : int(v)); });
    u.eventProp(list, "OnClick", 0);
    ClassInfo* combo = u.cls("TComboBox", win);
    u.ctor(combo, "constructor Create(AOwner: TComponent)", [s](QObject* owner) -> QObject* {
        auto* cb = new QComboBox;
        cb->setEditable(true);
        cb->resize(145, 24);
        newChild(cb, owner);
        // Two signals feed the one OnChange handler: activated reports a choice from the list,
        // also when the box is not editable, and editTextChanged reports a change of the edit
        // field.
        hookEvent(s, cb, &QComboBox::activated, 1);
        hookEvent(s, cb, &QComboBox::editTextChanged, 1);
        return cb;
    });
    u.itemsProp(combo, "Items", items);
    u.intProp<QComboBox>(
        combo, "property ItemIndex: Integer", [](QComboBox* cb) { return cb->currentIndex(); },
        [](QComboBox* cb, int64_t v) { cb->setCurrentIndex(v < 0 || v >= cb->count() ? -1 : int(v)); });
    u.strProp<QComboBox>(
        combo, "property Text: String", [](QComboBox* cb) { return cb->currentText(); },
        [](QComboBox* cb, const QString& v) {
            // A box that is not editable can show only its own items, so the text is searched for;
            // if it is not found, findText gives -1 and the selection is cleared.
            if (cb->isEditable())
                cb->setEditText(v);
            else
                cb->setCurrentIndex(cb->findText(v));
        });
    // Only editable or not is kept: every style but csDropDownList makes the box editable and
    // reads back as 0, csDropDown.
    u.intProp<QComboBox>(
        combo, "property Style: TComboBoxStyle", [](QComboBox* cb) { return cb->isEditable() ? 0 : 2; },
        [](QComboBox* cb, int64_t v) { cb->setEditable(v != 2); });
    u.eventProp(combo, "OnChange", 1);

    // TPanel
    ClassInfo* panel = u.cls("TPanel", win);
    u.ctor(panel, "constructor Create(AOwner: TComponent)", [](QObject* owner) -> QObject* {
        auto* p = new TScriptPanel(nullptr);
        p->resize(185, 41);
        return newChild(p, owner);
    });
    caption(panel);

    // TMainMenu, TMenuItem: a menu item is an action; one with items gets a menu of its own
    ClassInfo* menuItem = u.cls("TMenuItem", comp);
    ClassInfo* mainMenu = u.cls("TMainMenu", comp);
    u.ctor(mainMenu, "constructor Create(AOwner: TComponent)", [](QObject* owner) -> QObject* {
        TScriptForm* f = formOf(owner);
        auto* bar = new QMenuBar(f);
        // The first main menu of a form takes the place above the client through the layout, so it
        // does not cover controls. A later one is still created as a child of the form but does
        // not replace it.
        if (f && !f->menuBar) {
            f->menuBar = bar;
            static_cast<QVBoxLayout*>(f->layout())->setMenuBar(bar);
        }
        return bar;
    });
    u.prop(
        mainMenu, "property Items: TMenuItem",
        [s](Ctx& x) { x.result() = objectFor(*s, widgetArg<QMenuBar>(x)); }, nullptr);
    u.ctor(menuItem, "constructor Create(AOwner: TComponent)", [s](QObject* owner) -> QObject* {
        QObject* parent = owner ? owner : static_cast<QObject*>(nullptr);
        auto* a = new QAction(parent);
        hookEvent(s, a, &QAction::triggered, 0);
        return a;
    });
    u.strProp<QAction>(
        menuItem, "property Caption: String", [](QAction* a) { return a->text(); },
        [](QAction* a, const QString& v) {
            a->setText(v);
            a->setSeparator(v == QLatin1String("-"));
        });
    u.memberProp<QAction>(menuItem, "property Enabled: Boolean", &QAction::isEnabled, &QAction::setEnabled);
    u.boolProp<QAction>(
        menuItem, "property Checked: Boolean", [](QAction* a) { return a->isChecked(); },
        [](QAction* a, bool v) {
            // An item must be checkable to show its mark. Setting True makes it so; setting False
            // on a plain item leaves it plain, and one that was already checkable stays so.
            a->setCheckable(v || a->isCheckable());
            a->setChecked(v);
        });
    u.eventProp(menuItem, "OnClick", 0);
    u.method(menuItem, "procedure Add(Item: TMenuItem)", [](Ctx& x) {
        ControlObj* self = controlArg(x, 0);
        auto* child = qobject_cast<QAction*>(controlArg(x, 1)->obj.data());
        if (!self->obj || !child)
            throw ScriptRaise{"EAccessViolation", "Access violation (nil object)"};
        if (auto* bar = qobject_cast<QMenuBar*>(self->obj.data())) {
            // addAction does not take ownership, so the child is also re-parented; from then on it
            // goes with the bar, or with the submenu in the branch further down.
            child->setParent(bar);
            bar->addAction(child);
            return;
        }
        auto* a = qobject_cast<QAction*>(self->obj.data());
        if (!a)
            throw ScriptRaise{"EInvalidCast", "Invalid class typecast"};
        QMenu* m = a->menu();
        if (!m) {
            // the menu belongs to the item's form, so it goes with it
            m = new QMenu(formOf(a));
            // setMenu leaves ownership with the caller. This connection removes the submenu when
            // its item is freed earlier than the form.
            QObject::connect(a, &QObject::destroyed, m, &QObject::deleteLater);
            a->setMenu(m);
        }
        // A submenu is created with the first Add and reused for the following ones, so an item
        // that gets no children has no menu and acts as a plain command.
        child->setParent(m);
        m->addAction(child);
    });

    // Application: ProcessMessages runs the events of forms shown without ShowModal
    ClassInfo* app = u.cls("TApplication", comp);
    // Registered to stay on the script's thread, since runEvents calls the script's routines. It
    // handles what is waiting and returns without waiting for more.
    u.method(
        app, "procedure ProcessMessages",
        [s](Ctx&) {
            // a script on the UI thread itself lets the program handle its events first
            if (!scriptHasUiThread())
                QCoreApplication::processEvents();
            runEvents(*s);
        },
        false);
    c.addHost("function Application: TApplication", [app](Ctx& x) {
        // Each call makes a new object with a class but no native part. optionalControl therefore
        // finds no control in it, and Create(Application) behaves like Create(nil).
        x.result() = Value::ofHeap(new ObjBox{}, VT::Obj);
        static_cast<ObjBox*>(x.result().h)->cls = app;
    });
}

} // namespace

void RegisterFormsUnit(Engine& engine, QWidget* dialogParent) {
    // The plugin and the closures it registers share ownership of the session, so it lives on
    // after this call. The dialog parent is held weakly: once that window is gone, new forms are
    // created without a parent.
    auto session = std::make_shared<Session>();
    session->dialogParent = dialogParent;
    engine.addPlugin([session](Compiler& c) { registerUnit(c, session); });
}

} // namespace ps
