#include "platform/syn/ui/SynMemo.h"

#include "platform/syn/ui/SynParallelColour.h"

#include "platform/syn/SynText.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfHugePages.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Scintilla's character fetch returns a signed char value; compare bytes as bytes.
inline bool isBreak(long c) {
    return c == '\n' || c == '\r';
}

// Toggles the editor's read-only state for the memo's own whole-text replacements: loading a file
// into a read-only memo must still work (the console and project windows do it).
class WritableScope {
public:
    explicit WritableScope(QsciScintillaBase* e)
        : m_e(e), m_ro(e->SendScintilla(QsciScintillaBase::SCI_GETREADONLY) != 0) {
        if (m_ro)
            m_e->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 0ul);
    }
    ~WritableScope() {
        if (m_ro)
            m_e->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1ul);
    }
    WritableScope(const WritableScope&) = delete;
    WritableScope& operator=(const WritableScope&) = delete;

private:
    QsciScintillaBase* m_e;
    bool m_ro;
};

QByteArray editorBytes(const QString& text) {
    return qfCodec::toCrLf(text).toUtf8();
}

// QScintilla's accessibility interface turns the caret position into a character offset counted
// from the start of the text at every caret move and every paint, which makes each key in a large
// document cost time in proportion to the text before the caret. While no assistive technology is
// running nobody reads the text through it: a memo then gets the plain widget interface.
QAccessibleInterface* plainMemoAccessible(const QString& className, QObject* object) {
    if (QAccessible::isActive() || !object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* memo = qobject_cast<TSynMemo*>(object))
        return new QAccessibleWidget(memo, QAccessible::EditableText);
    return nullptr;
}

// How far before the view the coloured text may end for a paint to still colour the rest itself.
constexpr long kFarBeforeView = 256 * 1024;

// Scintilla runs its idle work from a zero-interval timer of its own. While keys arrive in any
// memo, a due run is moved behind the pause instead of being dropped: the timer stays running the
// whole time, so Scintilla's own idea of whether idle work is pending stays true, and when it stops
// the timer itself nothing here starts it again. Typing goes first.
//
// Text far before the view (after a jump into a large document, or an edit far above the view) is
// coloured here too, once the keys pause, instead of by Scintilla's idle work: Scintilla colours in
// slices of a few hundred lines, and after every slice repaints the view, which colours a slice of
// its own and may start over; catching up on 50 MB that way costs ten times the highlighter's own
// work. Here the text is coloured straight on in pieces of about kPieceMs, with one repaint each.
//
// A document that has just been filled (opened, replaced as a whole) or given another highlighter is
// coloured to its end the same way once it has been quiet for a moment, so that a later jump
// anywhere in it shows its colours at once instead of making the keys typed there wait for, or
// share the program with, the colouring of everything before them. The first key typed into the
// document ends this: from then on text beyond the view is coloured when it comes into view, as an
// edit may change the colours of all the text behind it.
class IdleHold : public QObject {
public:
    static IdleHold& instance() {
        static IdleHold* hold = [] {
            auto* h = new IdleHold(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(h);
            return h;
        }();
        return *hold;
    }
    void typed() { m_lastTyped.start(); }
    // A key changed the memo's text: its text is no longer coloured to its end ahead of the view.
    void edited(TSynMemo* memo) { m_whole.removeAll(memo); }
    bool holding() const { return left() > 0; }
    // The memo shows text whose colouring lies far behind: colour up to the end of its view.
    void colourUpToView(TSynMemo* memo) {
        if (!m_behind.contains(memo))
            m_behind.append(memo);
        if (!m_colour.isActive())
            m_colour.start(static_cast<int>(qMax<qint64>(left(), 0)));
    }
    // The memo's text is new to its highlighter (filled anew, or another highlighter): text that
    // comes in from now on is coloured to the end of the document while the program is idle.
    void colourWhole(TSynMemo* memo) {
        if (!m_whole.contains(memo))
            m_whole.append(memo);
    }
    // Text came into the memo other than by a key.
    void textArrived(TSynMemo* memo) {
        if (!m_whole.contains(memo))
            return;
        if (!m_behind.contains(memo))
            m_behind.append(memo);
        // Once the text has stopped coming (a file read in pieces, the rest of the opening).
        m_colour.start(static_cast<int>(qMax<qint64>(left(), kSettleMs)));
    }
    // The caller knows no more text is coming: the colouring waits no longer for it to stop.
    void textSettled() {
        if (!m_behind.isEmpty() && m_colour.isActive() && left() <= 0)
            m_colour.start(0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Timer)
            return false;
        auto* timer = qobject_cast<QTimer*>(watched);
        if (!timer || !timer->parent() ||
            qstrcmp(timer->parent()->metaObject()->className(), "QsciScintillaQt") != 0)
            return false;
        if (const qint64 wait = left(); wait > 0) {
            timer->start(static_cast<int>(wait));
            return true;
        }
        // While the memo's colouring is done here, Scintilla's idle work would only colour slices
        // of the same text: it waits.
        auto* memo = qobject_cast<TSynMemo*>(timer->parent()->parent());
        if (memo && m_behind.contains(memo)) {
            timer->start(kPieceMs);
            return true;
        }
        if (timer->interval() != 0) {
            // Back to Scintilla's own pace; this run comes on the next pass of the event loop.
            timer->start(0);
            return true;
        }
        return false;
    }

private:
    explicit IdleHold(QObject* parent) : QObject(parent) {
        m_colour.setSingleShot(true);
        connect(&m_colour, &QTimer::timeout, this, &IdleHold::colourPiece);
    }
    qint64 left() const { return m_lastTyped.isValid() ? kIdleHoldMs - m_lastTyped.elapsed() : 0; }

    // Colours one piece of the first memo waiting; the next piece comes on the next pass of the
    // event loop, after the repaint and any key that arrived meanwhile.
    void colourPiece() {
        if (const qint64 wait = left(); wait > 0) {
            m_colour.start(static_cast<int>(wait));
            return;
        }
        m_behind.removeAll(nullptr);
        m_whole.removeAll(nullptr);
        if (m_behind.isEmpty())
            return;
        TSynMemo* memo = m_behind.first();
        if (SynParallelColour::running(memo)) {
            // Its colours come from the threads; it is taken up again when they are done.
            m_behind.removeFirst();
            if (!m_behind.isEmpty())
                m_colour.start(0);
            return;
        }
        using B = QsciScintillaBase;
        const long length = memo->SendScintilla(B::SCI_GETLENGTH);
        const bool whole = m_whole.contains(memo);
        const long lastShown =
            memo->SendScintilla(B::SCI_DOCLINEFROMVISIBLE,
                                static_cast<unsigned long>(memo->SendScintilla(B::SCI_GETFIRSTVISIBLELINE) +
                                                           memo->SendScintilla(B::SCI_LINESONSCREEN)));
        const long goal = whole || lastShown + 1 >= memo->SendScintilla(B::SCI_GETLINECOUNT)
                              ? length
                              : static_cast<long>(memo->SendScintilla(
                                    B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastShown + 1)));
        const long styled = memo->SendScintilla(B::SCI_GETENDSTYLED);
        if (!memo->highlighter() || styled >= goal) {
            m_behind.removeFirst();
            if (whole && styled >= length)
                m_whole.removeAll(memo);
        } else if (whole && SynParallelColour::start(memo, [this, m = QPointer<TSynMemo>(memo)] {
                       if (!m)
                           return;
                       if (!m_behind.contains(m))
                           m_behind.append(m);
                       if (!m_colour.isActive())
                           m_colour.start(0);
                   })) {
            // A large page is coloured on threads (see SynParallelColour); what they leave is
            // coloured in pieces here afterwards.
            m_behind.removeFirst();
        } else {
            // The piece ends at a line's end (see colourTo).
            const long pieceEnd =
                std::min(goal, styled + std::max(64L * 1024, static_cast<long>(m_bytesPerMs * kPieceMs)));
            const long to =
                pieceEnd >= goal
                    ? goal
                    : std::min(goal, static_cast<long>(memo->SendScintilla(
                                         B::SCI_POSITIONFROMLINE,
                                         static_cast<unsigned long>(
                                             memo->SendScintilla(B::SCI_LINEFROMPOSITION,
                                                                 static_cast<unsigned long>(pieceEnd)) +
                                             1))));
            QElapsedTimer spent;
            spent.start();
            // Each line whose state the highlighter changes has the whole view marked for drawing
            // (a large page has hundreds of thousands); it is marked once when the piece is done.
            QWidget* view = memo->viewport();
            const bool drawn = view->updatesEnabled();
            if (drawn)
                view->setUpdatesEnabled(false);
            memo->colourTo(to);
            if (drawn)
                view->setUpdatesEnabled(true);
            const long done = memo->SendScintilla(B::SCI_GETENDSTYLED) - styled;
            const double ms = spent.nsecsElapsed() / 1e6;
            if (done > 0 && ms > 1)
                m_bytesPerMs = 0.5 * m_bytesPerMs + 0.5 * (done / ms);
            if (done <= 0 || styled + done >= goal) {
                m_behind.removeFirst();
                if (whole)
                    m_whole.removeAll(memo);
            }
        }
        if (!m_behind.isEmpty())
            m_colour.start(0);
    }

    // How long after a key Scintilla's idle work waits.
    static constexpr int kIdleHoldMs = 100;
    static constexpr int kPieceMs = 50;
    // How long new text must have stopped coming before the colouring of a whole document starts.
    static constexpr int kSettleMs = 100;
    QElapsedTimer m_lastTyped;
    QList<QPointer<TSynMemo>> m_behind;
    QList<QPointer<TSynMemo>> m_whole;
    QTimer m_colour;
    double m_bytesPerMs = 20000; // a first guess, then what the last pieces took
};

// Long lines without a highlighter (see TSynMemo::styleWithoutHighlighter): in lines of this many
// bytes or more, runs of style 0 longer than kPlainRun bytes are split. A shorter run (typed text)
// costs a few measurements per layout at most.
constexpr long kLongLineBytes = 16 * 1024;
constexpr long kPlainRun = 1024;
// The style that looks exactly like style 0 and alternates with it in such lines.
constexpr int kTwinStyle = 1;

} // namespace

TSynMemo::TSynMemo(QWidget* parent) : QsciScintilla(parent) {
    static const bool accessibleFactory = (QAccessible::installFactory(&plainMemoAccessible), true);
    Q_UNUSED(accessibleFactory);
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1ul);
    // Opening colours only what is shown. Text before the visible lines is coloured while the program
    // is idle (and no key is being typed, see IdleHold): a jump into a large document shows at once
    // instead of waiting for the highlighter to work through all before it.
    SendScintilla(SCI_SETIDLESTYLING, static_cast<unsigned long>(SC_IDLESTYLING_TOVISIBLE));
    removeReservedKeys();

    // Without a highlighter Scintilla asks the memo to style the text it is about to show.
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int to) { styleWithoutHighlighter(to); });
    // Document notifications come synchronously, also without a window on screen.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int pos, int type, const char*, int length, int, int, int, int, int, int) {
                if (type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) {
                    if (m_quiet)
                        noteEditAhead(pos, type, length);
                    return;
                }
                if (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) {
                    ++m_changeCount;
                    if (m_lexer) {
                        // A text emptied is filled anew next (a file loaded, the whole text set).
                        if (m_inKey > 0)
                            IdleHold::instance().edited(this);
                        else if ((type & SC_MOD_DELETETEXT) && SendScintilla(SCI_GETLENGTH) == 0)
                            IdleHold::instance().colourWhole(this);
                        else if (type & SC_MOD_INSERTTEXT)
                            IdleHold::instance().textArrived(this);
                    }
                    // A change reported by Scintilla itself ends any run of typing that undo joins,
                    // except a redone step of typing: typing on where its last change ended joins it.
                    if (m_sendingEdit == 0) {
                        const bool redoneStep = (type & SC_PERFORMED_REDO) && (type & SC_LASTSTEPINUNDOREDO);
                        m_typedInsertEnd = redoneStep && (type & SC_MOD_INSERTTEXT) ? pos + length : -1;
                        m_typedDeletePos = redoneStep && (type & SC_MOD_DELETETEXT) ? pos : -1;
                    }
                    checkStatus();
                }
            });
    // A typed character is reported once it is in the text; its listeners expect the change known.
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int) { sendPendingEdit(); });
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this] { checkStatus(); });
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] { checkStatus(); });
    // Paint-bound, so only a late safety net for caret moves made by raw messages from outside.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { checkStatus(); });
    // The line-number margin grows with the line count and the zoom.
    connect(this, &QsciScintilla::linesChanged, this, [this] { fitLineNumberMargin(); });
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] { fitLineNumberMargin(); });
}

TSynMemo::~TSynMemo() {
    // The base classes may still send notifications while they are torn down; by then this part of
    // the object is gone, so nothing may reach checkStatus or statusChange any more.
    m_updateDepth = 1;
    QObject::disconnect(this, nullptr, this, nullptr);
    // The base class still talks to its lexer while it is torn down; detach ours first.
    if (m_lexer)
        QsciScintilla::setLexer(nullptr);
}

namespace {
QList<QKeyCombination>& commandKeys() {
    static QList<QKeyCombination> keys;
    return keys;
}
} // namespace

QList<QKeyCombination> TSynMemo::reservedKeys() {
    // Scintilla's own case commands would take these over; the program has none on them.
    QList<QKeyCombination> keys = {Qt::CTRL | Qt::Key_U, Qt::CTRL | Qt::SHIFT | Qt::Key_U};
    for (const QKeyCombination& k : commandKeys())
        if (!keys.contains(k))
            keys.append(k);
    return keys;
}

void TSynMemo::SetCommandKeys(const QList<QKeyCombination>& keys) {
    commandKeys() = keys;
}

void TSynMemo::removeReservedKeys() {
    const QList<QKeyCombination> reserved = reservedKeys();
    auto isReserved = [&](int key) {
        if (key == 0)
            return false;
        for (const QKeyCombination& k : reserved)
            if (k.toCombined() == key)
                return true;
        return false;
    };
    for (QsciCommand* cmd : standardCommands()->commands()) {
        if (isReserved(cmd->key()))
            cmd->setKey(0);
        if (isReserved(cmd->alternateKey()))
            cmd->setAlternateKey(0);
    }
    // Paste keys run our NUL-safe paste() (keyPressEvent) instead of Scintilla's internal command.
    if (QsciCommand* pasteCmd = standardCommands()->find(QsciCommand::Paste)) {
        pasteCmd->setKey(0);
        pasteCmd->setAlternateKey(0);
    }
}

// --- Changes made while a key is handled ---

namespace {
// The flags a finished insertion or deletion carries. Left out of the event mask, Scintilla reports
// only the notice ahead of each change.
constexpr unsigned long kAfterChangeBits =
    QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT |
    QsciScintillaBase::SC_PERFORMED_USER | QsciScintillaBase::SC_PERFORMED_UNDO |
    QsciScintillaBase::SC_PERFORMED_REDO | QsciScintillaBase::SC_MULTISTEPUNDOREDO |
    QsciScintillaBase::SC_LASTSTEPINUNDOREDO | QsciScintillaBase::SC_MULTILINEUNDOREDO |
    QsciScintillaBase::SC_STARTACTION;
} // namespace

class TSynMemo::QuietEdits {
public:
    // `oneStep`: the changes form one undo step of their own (the caller brackets them with
    // SCI_BEGINUNDOACTION and SCI_ENDUNDOACTION).
    explicit QuietEdits(TSynMemo* m, bool oneStep = false) : m_memo(m) {
        if (m_memo->m_quietDepth++ > 0)
            return;
        m_memo->m_loudMask = static_cast<unsigned long>(m_memo->SendScintilla(SCI_GETMODEVENTMASK));
        // Scintilla makes one undo step of the changes of such a key.
        m_memo->m_keyGrouped = oneStep || m_memo->SendScintilla(SCI_GETSELECTIONS) > 1 ||
                               !m_memo->SendScintilla(SCI_GETSELECTIONEMPTY) ||
                               m_memo->SendScintilla(SCI_GETOVERTYPE);
        m_memo->m_keyEdits = 0;
        m_memo->m_quiet = true;
        m_memo->SendScintilla(SCI_SETMODEVENTMASK, (m_memo->m_loudMask & ~kAfterChangeBits) |
                                                       SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    }
    ~QuietEdits() {
        if (--m_memo->m_quietDepth > 0) {
            m_memo->sendPendingEdit(); // a key handled inside another one
            return;
        }
        // Loud again before the last change is reported: what its listeners change goes the usual way.
        if (m_memo->m_quiet) {
            m_memo->m_quiet = false;
            m_memo->SendScintilla(SCI_SETMODEVENTMASK, m_memo->m_loudMask);
        }
        m_memo->sendPendingEdit();
        if (m_memo->m_keyGrouped && m_memo->m_keyEdits > 0) {
            m_memo->m_typedInsertEnd = -1;
            m_memo->m_typedDeletePos = -1;
        }
    }
    QuietEdits(const QuietEdits&) = delete;
    QuietEdits& operator=(const QuietEdits&) = delete;

private:
    TSynMemo* m_memo;
};

void TSynMemo::noteEditAhead(int pos, int type, int length) {
    // The change before this one is complete now: report it in exactly the state that follows it.
    sendPendingEdit();
    if (type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)) {
        // Undo and redo steps carry flags only Scintilla knows: it reports them itself from here on.
        m_quiet = false;
        SendScintilla(SCI_SETMODEVENTMASK, m_loudMask);
        return;
    }
    const bool insert = type & SC_MOD_BEFOREINSERT;
    // Whether the change starts an undo step, as Scintilla decides it: a key that replaces a
    // selection or overtypes makes one step; otherwise typing joins the step before when it goes on
    // where the last typed change ended, unless the text was at its save point.
    bool start = true;
    if (SendScintilla(SCI_GETUNDOCOLLECTION) == 0)
        start = false; // nothing is recorded
    else if (m_keyGrouped)
        start = m_keyEdits == 0;
    else if (SendScintilla(SCI_GETMODIFY) != 0)
        start = insert ? !(m_typedInsertEnd >= 0 && pos == m_typedInsertEnd)
                       : !((length == 1 || length == 2) && m_typedDeletePos >= 0 &&
                           (pos + length == m_typedDeletePos || pos == m_typedDeletePos));
    ++m_keyEdits;
    if (type & SC_PERFORMED_USER) {
        m_typedInsertEnd = insert ? pos + length : -1;
        m_typedDeletePos = insert ? -1 : pos;
    }
    m_pending = TPendingEdit{};
    m_pending.pos = pos;
    m_pending.length = length;
    m_pending.type = (insert ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT) | (type & SC_PERFORMED_USER) |
                     (start ? SC_STARTACTION : 0);
    if (!insert && length > 0) {
        // The text that goes, read while it is still there.
        m_pending.text = QByteArray(length + 1, Qt::Uninitialized);
        qfHugePages::offer(m_pending.text.data(), std::size_t(length) + 1);
        SendScintilla(SCI_GETTEXTRANGE, static_cast<unsigned long>(pos), static_cast<long>(pos + length),
                      m_pending.text.data());
        m_pending.text.truncate(length);
    }
    m_pending.linesBefore = SendScintilla(SCI_GETLINECOUNT);
    m_hasPending = true;
}

void TSynMemo::sendPendingEdit() {
    if (!m_hasPending)
        return;
    m_hasPending = false;
    TPendingEdit e = std::move(m_pending);
    // The inserted text is read in place: the gap of Scintilla's buffer stands behind it.
    const char* text = e.text.constData();
    if ((e.type & SC_MOD_INSERTTEXT) && e.length > 0)
        text = reinterpret_cast<const char*>(SendScintilla(
            SCI_GETRANGEPOINTER, static_cast<unsigned long>(e.pos), static_cast<long>(e.length)));
    const long added = SendScintilla(SCI_GETLINECOUNT) - e.linesBefore;
    ++m_sendingEdit;
    emit SCN_MODIFIED(int(e.pos), e.type, text, int(e.length), int(added), 0, 0, 0, 0, 0);
    --m_sendingEdit;
}

// --- Long lines without a highlighter ---
//
// Scintilla lays out the whole line at every key typed in it and at every paint after one: it
// measures every character of the line, not only those in view. Text of one style is measured in
// pieces of about 100 characters, each through a QTextLayout of its own, which makes a key in a
// line of 5 MB cost seconds. Pieces shorter than 30 bytes are kept in Scintilla's position cache,
// keyed by style and text. So in a long line the characters alternate between style 0 and a twin
// of it that looks the same: every character is a piece of its own, measured once per kind of
// character and then taken from the cache.
//
// Only text that comes in as long runs of style 0 (loading, pasting, undoing a deletion) is split:
// a typed character takes style 0 and joins its neighbours in a short piece, so a key changes no
// style and the layout made while the key was handled stays valid for the paint that follows.

void TSynMemo::styleWithoutHighlighter(int to) {
    if (m_lexer || SendScintilla(SCI_GETLEXER) != SCLEX_CONTAINER)
        return;
    const long length = SendScintilla(SCI_GETLENGTH);
    const long end = qBound(0L, static_cast<long>(to), length);
    const long from = qMin(static_cast<long>(SendScintilla(SCI_GETENDSTYLED)), end);
    const long firstLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
    const long lastLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)) + 1;
    auto lineStart = [this, length](long line) {
        const long lines = SendScintilla(SCI_GETLINECOUNT);
        return line >= lines ? length : static_cast<long>(SendScintilla(SCI_POSITIONFROMLINE, line));
    };
    // Lines [a, b) holding fewer bytes than a long line has contain none; otherwise halve them. This
    // looks at a number of lines in proportion to the bytes over kLongLineBytes, not to all lines.
    struct Span {
        long a, b;
    };
    std::vector<Span> spans{{firstLine, lastLine}};
    while (!spans.empty()) {
        const Span sp = spans.back();
        spans.pop_back();
        const long a = lineStart(sp.a), b = lineStart(sp.b);
        if (b - a < kLongLineBytes)
            continue;
        if (sp.b - sp.a == 1) {
            splitPlainRuns(qMax(a, from - kPlainRun), b);
            continue;
        }
        const long mid = sp.a + (sp.b - sp.a) / 2;
        spans.push_back({mid, sp.b});
        spans.push_back({sp.a, mid});
    }
    // The rest keeps the styles it has.
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(end), 0L);
}

void TSynMemo::splitPlainRuns(long from, long to) {
    if (to - from <= kPlainRun)
        return;
    // (character, style) pairs; the styled-text call adds two NULs.
    std::vector<char> styled(static_cast<size_t>(to - from) * 2 + 2);
    struct {
        struct {
            long cpMin, cpMax;
        } chrg;
        char* lpstrText;
    } range{{from, to}, styled.data()};
    SendScintilla(SCI_GETSTYLEDTEXT, 0ul, static_cast<void*>(&range));
    const long n = to - from;
    auto style = [&styled](long i) { return static_cast<unsigned char>(styled[size_t(i) * 2 + 1]); };
    auto byte = [&styled](long i) { return static_cast<unsigned char>(styled[size_t(i) * 2]); };
    std::vector<char> run;
    bool twinReady = false;
    for (long i = 0; i < n;) {
        if (style(i) != 0) {
            ++i;
            continue;
        }
        long j = i;
        while (j < n && style(j) == 0)
            ++j;
        if (j - i > kPlainRun) {
            if (!twinReady) {
                syncTwinStyle();
                twinReady = true;
            }
            // Every other character takes the twin; the bytes of one character keep one style.
            run.resize(static_cast<size_t>(j - i));
            char s = kTwinStyle;
            for (long k = i; k < j; ++k) {
                if ((byte(k) & 0xC0) != 0x80)
                    s = s == 0 ? char(kTwinStyle) : char(0);
                run[size_t(k - i)] = s;
            }
            SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(from + i), 0L);
            SendScintilla(SCI_SETSTYLINGEX, static_cast<unsigned long>(j - i), run.data());
            m_twinUsed = true;
        }
        i = j;
    }
}

void TSynMemo::syncTwinStyle() {
    // Style 0 of a memo without a highlighter carries the text colour, paper and font; the twin
    // follows it in everything that shows.
    const unsigned long t = kTwinStyle;
    bool changed = false;
    auto copy = [&](int get, int set) {
        const long v = SendScintilla(get, 0ul);
        if (SendScintilla(get, t) != v) {
            SendScintilla(set, t, v);
            changed = true;
        }
    };
    copy(SCI_STYLEGETFORE, SCI_STYLESETFORE);
    copy(SCI_STYLEGETBACK, SCI_STYLESETBACK);
    copy(SCI_STYLEGETSIZEFRACTIONAL, SCI_STYLESETSIZEFRACTIONAL);
    copy(SCI_STYLEGETWEIGHT, SCI_STYLESETWEIGHT);
    copy(SCI_STYLEGETITALIC, SCI_STYLESETITALIC);
    copy(SCI_STYLEGETUNDERLINE, SCI_STYLESETUNDERLINE);
    copy(SCI_STYLEGETEOLFILLED, SCI_STYLESETEOLFILLED);
    copy(SCI_STYLEGETCHARACTERSET, SCI_STYLESETCHARACTERSET);
    copy(SCI_STYLEGETCASE, SCI_STYLESETCASE);
    copy(SCI_STYLEGETVISIBLE, SCI_STYLESETVISIBLE);
    copy(SCI_STYLEGETCHANGEABLE, SCI_STYLESETCHANGEABLE);
    copy(SCI_STYLEGETHOTSPOT, SCI_STYLESETHOTSPOT);
    QByteArray font(SendScintilla(SCI_STYLEGETFONT, 0ul, static_cast<void*>(nullptr)) + 1, '\0');
    SendScintilla(SCI_STYLEGETFONT, 0ul, static_cast<void*>(font.data()));
    QByteArray twinFont(SendScintilla(SCI_STYLEGETFONT, t, static_cast<void*>(nullptr)) + 1, '\0');
    SendScintilla(SCI_STYLEGETFONT, t, static_cast<void*>(twinFont.data()));
    if (font != twinFont) {
        SendScintilla(SCI_STYLESETFONT, t, font.constData());
        changed = true;
    }
    Q_UNUSED(changed);
}

// --- Status ---

void TSynMemo::beginUpdate() {
    ++m_updateDepth;
}

void TSynMemo::endUpdate() {
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        checkStatus();
}

void TSynMemo::checkStatus() {
    if (m_updateDepth > 0)
        return; // the outermost lock checks when it ends
    TSynStatusChanges changes;
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long anchor = SendScintilla(SCI_GETANCHOR);
    if (caret != m_lastCaret || anchor != m_lastAnchor) {
        m_lastCaret = caret;
        m_lastAnchor = anchor;
        changes |= scSelection;
    }
    const bool modified = isModified();
    if (modified != m_lastModified) {
        m_lastModified = modified;
        changes |= scModified;
    }
    if (!changes)
        return;
    if (OnStatusChange)
        OnStatusChange(this, changes);
    emit statusChange(changes);
}

// --- Files ---

bool TSynMemo::readFile(const QString& path, QByteArray& utf8, QString* error) {
    QFile f;
    if (!qfFileNames::openForRead(f, path, error))
        return false;
    // The file is read in cache-sized pieces and each piece converted straight into the editor text,
    // so the raw bytes never need a buffer of the file's size. The editor gets the text only once it
    // has been read completely: a read error leaves the memo as it was.
    constexpr qint64 kPiece = 256 * 1024;
    std::vector<char> piece(kPiece);
    const qint64 expected = qMax<qint64>(f.size(), 0);
    utf8.clear();
    qsizetype used = 0;
    bool pendingCr = false;
    for (;;) {
        const qint64 got = f.read(piece.data(), kPiece);
        if (got < 0) {
            if (error)
                *error = f.errorString();
            return false;
        }
        if (got == 0)
            break;
        if (utf8.isEmpty()) {
            // The first piece tells how much the whole text will grow (characters above 127 take two
            // or three bytes); the buffer is sized from it once, with room to spare.
            const double growth = double(SynText::editorUtf8Bound(piece.data(), got)) / double(got);
            utf8.resize(qsizetype(double(qMax(expected, got)) * growth * 1.05) + kPiece * 3 + 16);
        }
        if (used + got * 3 + 4 > utf8.size())
            utf8.resize(qMax(utf8.size() + utf8.size() / 2, used + got * 3 + 4));
        used += SynText::ansiToEditorUtf8(piece.data(), got, utf8.data() + used, pendingCr);
    }
    utf8.truncate(used);
    return true;
}

bool TSynMemo::loadFromFile(const QString& path, QString* error) {
    QByteArray utf8;
    try {
        if (!readFile(path, utf8, error))
            return false;
        loadEditorUtf8(utf8);
    } catch (const std::bad_alloc&) {
        // A file larger than the memory can hold: report it instead of ending the program.
        if (error)
            *error = QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu laden.");
        return false;
    }
    return true;
}

bool TSynMemo::saveToFile(const QString& path, QString* error) const {
    return qfCodec::writeTextFile(path, text(), true, error);
}

void TSynMemo::loadAnsi(const QByteArray& bytes) {
    // One conversion into one buffer, handed over in one piece: Scintilla's cost per insertion grows
    // with the text already held, so feeding it in pieces would make opening quadratic.
    loadEditorUtf8(SynText::ansiToEditorUtf8(bytes));
}

void TSynMemo::loadEditorUtf8(const QByteArray& utf8) {
    replaceBuffer(utf8.size(), [&] {
        if (!utf8.isEmpty())
            SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.constData());
    });
}

void TSynMemo::loadText(const QString& text) {
    loadEditorUtf8(editorBytes(text));
}

void TSynMemo::loadEditorPieces(qsizetype totalSize, const std::function<bool(QByteArray& piece)>& next) {
    replaceBuffer(totalSize, [&] {
        QByteArray piece;
        while (next(piece))
            if (!piece.isEmpty())
                SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(piece.size()), piece.constData());
    });
}

QByteArray TSynMemo::saveAnsi(bool* lossless) const {
    return qfCodec::encode(qfCodec::toCrLf(text()), lossless);
}

bool TSynMemo::canSaveLossless() const {
    return qfCodec::canEncode(text());
}

void TSynMemo::replaceBuffer(qsizetype sizeHint, const std::function<void()>& fill) {
    StatusGuard guard(this);
    WritableScope writable(this);
    // A freshly loaded document has no history: collecting undo for it would only copy the whole
    // text once more.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0ul);
    {
        // Reported by the memo, so the new text is not copied and converted once more on its way out.
        const QuietEdits quiet(this);
        SendScintilla(SCI_CLEARALL);
        // Room to type in, and a gap of more than one byte behind the text: without it the first
        // key, or the first read of the whole text in one piece (SCI_GETCHARACTERPOINTER), would
        // have Scintilla move the whole text and its styles into new, larger buffers. Scintilla
        // fills the whole allocation, gap included, for the text and again for its styles, so the
        // gap stays small: once it is used up, Scintilla grows the buffers in ever larger steps.
        if (sizeHint > 0)
            SendScintilla(SCI_ALLOCATE,
                          static_cast<unsigned long>(
                              sizeHint + qBound(qsizetype(4096), sizeHint / 32, qsizetype(256 * 1024))));
        fill();
    }
    SendScintilla(SCI_SETUNDOCOLLECTION, 1ul);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    m_forcedModified = false;
    // Caret and view to the start. Moving the caret the usual way (SCI_GOTOPOS) measures the first
    // line to learn the caret's column, and Scintilla measures a line as a whole: for a file that is
    // one long line (a minified script) that alone took seconds before anything was shown. The caret
    // at the very start needs no measuring; only a short first line is measured, so that the next
    // up or down key keeps the first column.
    SendScintilla(SCI_SETEMPTYSELECTION, 0ul);
    SendScintilla(SCI_SETXOFFSET, 0ul);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0ul);
    constexpr long kMeasuredFirstLine = 4096;
    if (SendScintilla(SCI_LINELENGTH, 0ul) <= kMeasuredFirstLine)
        SendScintilla(SCI_CHOOSECARETX);
}

// --- Text ---

QByteArray TSynMemo::utf8Text() const {
    const long len = SendScintilla(SCI_GETLENGTH);
    if (len <= 0)
        return {};
    // The character pointer closes the gap in Scintilla's buffer and gives the whole text in one
    // piece, NUL bytes included.
    const char* p = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArray(p, len);
}

void TSynMemo::appendUtf8Range(long from, long count, QByteArray& into) const {
    const long len = SendScintilla(SCI_GETLENGTH);
    from = qBound(0L, from, len);
    const long end = from + qBound(0L, count, len - from);
    // A range pointer across the gap would close it; the two sides are read separately.
    const long gap = SendScintilla(SCI_GETGAPPOSITION);
    while (from < end) {
        const long stop = (from < gap && gap < end) ? gap : end;
        const auto* p = reinterpret_cast<const char*>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), stop - from));
        into.append(p, stop - from);
        from = stop;
    }
}

QString TSynMemo::text() const {
    const long len = SendScintilla(SCI_GETLENGTH);
    if (len <= 0)
        return {};
    const char* p = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return SynText::fromEditorUtf8(p, len);
}

QString TSynMemo::rangeText(long start, long end) const {
    if (end <= start)
        return {};
    QByteArray buf(end - start + 1, '\0');
    // SCI_GETTEXTRANGE copies exactly the range and adds a NUL; the length is known, so inner NULs stay.
    SendScintilla(SCI_GETTEXTRANGE, start, end, buf.data());
    return SynText::fromEditorUtf8(buf.constData(), end - start);
}

void TSynMemo::setText(const QString& text) {
    StatusGuard guard(this);
    WritableScope writable(this);
    const QByteArray bytes = editorBytes(text);
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_CLEARALL);
    if (!bytes.isEmpty())
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_GOTOPOS, 0ul);
}

QString TSynMemo::text(int line) const {
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    if (line < 0 || line >= lines)
        return {};
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = line + 1 < lines
                         ? SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                         : SendScintilla(SCI_GETLENGTH);
    return rangeText(start, end);
}

int TSynMemo::lineCount() const {
    const long len = SendScintilla(SCI_GETLENGTH);
    if (len <= 0)
        return 0;
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const long last = SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(len - 1));
    return static_cast<int>(isBreak(last) ? lines - 1 : lines);
}

QString TSynMemo::lineText(int line) const {
    if (line < 1 || line > lineCount())
        return {};
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line - 1));
    return rangeText(start, end);
}

QString TSynMemo::selText() const {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (SendScintilla(SCI_GETSELECTIONS) <= 1 && !SendScintilla(SCI_SELECTIONISRECTANGLE))
        return rangeText(start, end);
    // Rectangular and multiple selections: Scintilla joins the pieces. The size it reports counts
    // the closing NUL, so one NUL at the end is dropped.
    const long size = SendScintilla(SCI_GETSELTEXT, 0ul, static_cast<void*>(nullptr));
    if (size <= 0)
        return {};
    QByteArray buf(size + 1, '\0');
    SendScintilla(SCI_GETSELTEXT, 0ul, static_cast<void*>(buf.data()));
    qsizetype n = size;
    if (buf[n - 1] == '\0')
        --n;
    return SynText::fromEditorUtf8(buf.constData(), n);
}

bool TSynMemo::hasSelection() const {
    return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

// --- Caret and selection ---

int TSynMemo::caretLine() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos))) + 1;
}

int TSynMemo::caretColumn() const {
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return static_cast<int>(SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), pos)) + 1;
}

long TSynMemo::positionOf(int line, int column) const {
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const long l = qBound(0L, static_cast<long>(line) - 1, lines - 1);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(l));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l));
    if (column <= 1)
        return start;
    const long pos =
        SendScintilla(SCI_POSITIONRELATIVE, static_cast<unsigned long>(start), static_cast<long>(column - 1));
    // Beyond the end of the text the relative position is 0; a column beyond the line ends at it.
    return (pos == 0 || pos > end) ? end : pos;
}

void TSynMemo::setCaret(int line, int column) {
    StatusGuard guard(this);
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(positionOf(line, column)));
}

void TSynMemo::selectRange(int line1, int col1, int line2, int col2) {
    StatusGuard guard(this);
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(positionOf(line1, col1)), positionOf(line2, col2));
}

bool TSynMemo::insertMode() const {
    return SendScintilla(SCI_GETOVERTYPE) == 0;
}

int TSynMemo::topLine() const {
    const long visible = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    return static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(visible))) + 1;
}

int TSynMemo::linesInWindow() const {
    return static_cast<int>(SendScintilla(SCI_LINESONSCREEN));
}

// --- Line-number gutter ---

void TSynMemo::setLineNumberDigits(int minDigits) {
    m_lineDigits = qMax(0, minDigits);
    if (m_lineDigits == 0)
        setMarginWidth(0, 0);
    else
        fitLineNumberMargin(true);
}

void TSynMemo::fitLineNumberMargin(bool show) {
    // A margin hidden meanwhile (width 0) or switched to another use stays as it is.
    if (m_lineDigits <= 0 || !marginLineNumbers(0) || (!show && SendScintilla(SCI_GETMARGINWIDTHN, 0ul) == 0))
        return;
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const int needed = int(QString::number(qMax(1L, lines)).size());
    // One digit more than the numbers take, as room between the numbers and the text. Scintilla
    // measures the sample in the margin's font at the current zoom.
    const long width = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER),
                                     QByteArray(qMax(m_lineDigits, needed) + 1, '9').constData());
    if (SendScintilla(SCI_GETMARGINWIDTHN, 0ul) != width)
        SendScintilla(SCI_SETMARGINWIDTHN, 0ul, width);
}

QColor SynDefaultActiveLineColour(const QColor& paper, const QColor& text) {
    const QColor green(0xAA, 0xEE, 0xBB);
    if (!paper.isValid() || !text.isValid() || text.lightnessF() <= paper.lightnessF())
        return green;
    const double f = 0.22;
    return QColor::fromRgbF(float(paper.redF() * (1 - f) + green.redF() * f),
                            float(paper.greenF() * (1 - f) + green.greenF() * f),
                            float(paper.blueF() * (1 - f) + green.blueF() * f));
}

QColor SynGutterTextColour(const QColor& gutter, const QPalette& palette) {
    return SynTextOn(palette.color(QPalette::ButtonText), gutter);
}

QColor SynTextOn(const QColor& text, const QColor& background) {
    if (std::abs(text.lightnessF() - background.lightnessF()) >= 0.4)
        return text;
    return background.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
}

QColor SynReadableOn(const QColor& colour, const QColor& paper) {
    if (!colour.isValid() || !paper.isValid() || paper.lightnessF() >= 0.5 ||
        std::abs(colour.lightnessF() - paper.lightnessF()) >= 0.35)
        return colour;
    float h = 0, s = 0, l = 0, a = 1;
    colour.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, qMax(1.0f - l, 0.6f), a);
}

namespace {
double channel(double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double SynContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor SynPrintableOn(const QColor& colour, const QColor& paper) {
    if (!colour.isValid() || !paper.isValid() || SynContrastRatio(colour, paper) >= 3.0)
        return colour;
    const bool darken = luminance(paper) >= 0.18;
    float h = 0, s = 0, l = 0, a = 1;
    colour.toHsl().getHslF(&h, &s, &l, &a);
    for (int i = 0; i < 40; ++i) {
        l = std::clamp(l + (darken ? -0.025f : 0.025f), 0.0f, 1.0f);
        const QColor c = QColor::fromHslF(h < 0 ? 0 : h, s, l, a);
        if (SynContrastRatio(c, paper) >= 3.0)
            return c;
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

// --- Modified ---

bool TSynMemo::isModified() const {
    return m_forcedModified || SendScintilla(SCI_GETMODIFY) != 0;
}

void TSynMemo::setModified(bool m) {
    StatusGuard guard(this);
    // Scintilla only knows "at the save point or not"; marking an unchanged text as modified is kept
    // here until the next save point.
    m_forcedModified = m;
    if (!m)
        QsciScintilla::setModified(false);
}

// --- Highlighter ---

void TSynMemo::setHighlighter(QsciLexer* lexer) {
    StatusGuard guard(this);
    QPointer<QsciLexer> old = m_lexer;
    if (lexer)
        lexer->setParent(this);
    m_lexer = lexer;
    QsciScintilla::setLexer(lexer);
    if (lexer) {
        IdleHold::instance().colourWhole(this);
        if (SendScintilla(SCI_GETLENGTH) > 0)
            IdleHold::instance().textArrived(this);
    }
    // Text the old highlighter coloured would keep its styles, and with them that highlighter's
    // fonts: without a highlighter all text is plain again.
    if (old && !lexer) {
        SendScintilla(SCI_CLEARDOCUMENTSTYLE);
        // ... and styled anew as it comes into view (long lines, see styleWithoutHighlighter).
        SendScintilla(SCI_STARTSTYLING, 0ul, 0L);
    }
    if (old && old != lexer)
        delete old.data();
}

void TSynMemo::recolor(int start, int end) {
    // Giving the editor a highlighter turns on fold levels for every line before the whole text is
    // coloured (here). No text is ever folded in this editor, and over a large text the levels cost a
    // tenth of the colouring, a change notice per line and a number per line: off. (Unchanged, the
    // setting restyles nothing.)
    if (lexer())
        SendScintilla(SCI_SETPROPERTY, "fold", "0");
    QsciScintilla::recolor(start, end);
}

void TSynMemo::colourTo(long to) {
    if (!m_lexer)
        return;
    const long len = SendScintilla(SCI_GETLENGTH);
    if (to < 0 || to > len)
        to = len;
    const long styled = SendScintilla(SCI_GETENDSTYLED);
    if (styled >= to)
        return;
    // To the end of that line: colouring that stops inside a word colours the part before the stop
    // as a word of its own ("m" for "mov", no keyword), and that is what the text then shows.
    const long toLine = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(to));
    if (SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(toLine)) != to) {
        const long next = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(toLine + 1));
        to = next < 0 ? len : std::min(len, next);
    }
    // Whole lines: the colouring call starts the highlighter exactly where it is told, with the style
    // before that place as its state, and a highlighter keeps part of its state per line (in which
    // block of a page a line starts). Started in the middle of a line, it took a PHP block begun
    // earlier on that line for one still open at the line's start, and the rest of the page for PHP.
    const long from = SendScintilla(
        SCI_POSITIONFROMLINE,
        static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(styled))));
    // The colours and line states the highlighter sets are no change of the text: nobody listens for
    // them, and over a large text they come by the million.
    const unsigned long mask = static_cast<unsigned long>(SendScintilla(SCI_GETMODEVENTMASK));
    SendScintilla(SCI_SETMODEVENTMASK,
                  mask & ~static_cast<unsigned long>(SC_MOD_CHANGESTYLE | SC_MOD_CHANGELINESTATE));
    SendScintilla(SCI_COLOURISE, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_SETMODEVENTMASK, mask);
}

QsciLexer* TSynMemo::highlighter() const {
    return m_lexer;
}

// --- Editing slots ---

void TSynMemo::replaceTarget(long start, long end, const QByteArray& utf8) {
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()), utf8.constData());
}

void TSynMemo::TextSettled() {
    IdleHold::instance().textSettled();
}

void TSynMemo::replaceRange(long start, long end, const QByteArray& utf8) {
    StatusGuard guard(this);
    if (isReadOnly())
        return;
    const long length = SendScintilla(SCI_GETLENGTH);
    start = qBound(0L, start, length);
    end = qBound(start, end, length);
    const QuietEdits quiet(this, true);
    SendScintilla(SCI_BEGINUNDOACTION);
    replaceTarget(start, end, utf8);
    SendScintilla(SCI_ENDUNDOACTION);
}

void TSynMemo::append(const QString& text) {
    StatusGuard guard(this);
    const QByteArray bytes = editorBytes(text);
    if (!bytes.isEmpty())
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.constData());
}

void TSynMemo::insert(const QString& text) {
    StatusGuard guard(this);
    if (isReadOnly())
        return;
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    replaceTarget(pos, pos, editorBytes(text));
}

void TSynMemo::insertAt(const QString& text, int line, int index) {
    StatusGuard guard(this);
    if (isReadOnly())
        return;
    const long pos = positionOf(line + 1, index + 1);
    replaceTarget(pos, pos, editorBytes(text));
}

void TSynMemo::replaceSelectedText(const QString& text) {
    StatusGuard guard(this);
    if (isReadOnly())
        return;
    const QByteArray bytes = editorBytes(text);
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    SendScintilla(SCI_BEGINUNDOACTION);
    replaceTarget(start, end, bytes);
    SendScintilla(SCI_ENDUNDOACTION);
    // As with typing, the caret ends behind the inserted text.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + bytes.size()));
}

void TSynMemo::removeSelectedText() {
    StatusGuard guard(this);
    QsciScintilla::removeSelectedText();
}

void TSynMemo::clear() {
    StatusGuard guard(this);
    QsciScintilla::clear();
}

void TSynMemo::cut() {
    StatusGuard guard(this);
    QsciScintilla::cut();
}

void TSynMemo::paste() {
    StatusGuard guard(this);
    // Scintilla's own paste stops at a NUL in the clipboard text. Plain selections are pasted here;
    // rectangular and multiple selections keep Scintilla's handling.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    bool rectangular = false;
    if (data && canInsertFromMimeData(data) && SendScintilla(SCI_GETSELECTIONS) <= 1 &&
        !SendScintilla(SCI_SELECTIONISRECTANGLE)) {
        const QByteArray bytes = fromMimeData(data, rectangular);
        if (!rectangular) {
            replaceSelectedText(QString::fromUtf8(bytes));
            return;
        }
    }
    QsciScintilla::paste();
}

void TSynMemo::undo() {
    StatusGuard guard(this);
    QsciScintilla::undo();
}

void TSynMemo::redo() {
    StatusGuard guard(this);
    QsciScintilla::redo();
}

void TSynMemo::selectAll(bool select) {
    StatusGuard guard(this);
    QsciScintilla::selectAll(select);
}

void TSynMemo::setSelection(int lineFrom, int indexFrom, int lineTo, int indexTo) {
    StatusGuard guard(this);
    QsciScintilla::setSelection(lineFrom, indexFrom, lineTo, indexTo);
}

void TSynMemo::setCursorPosition(int line, int index) {
    StatusGuard guard(this);
    QsciScintilla::setCursorPosition(line, index);
}

// --- Input events: the status check runs when the event has been handled ---

bool TSynMemo::event(QEvent* e) {
    // The paste keys are no longer bound inside Scintilla; claim them here as Scintilla claims its
    // bound keys, so they paste in the editor rather than trigger a shortcut elsewhere.
    if (e->type() == QEvent::ShortcutOverride && !isReadOnly()) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->matches(QKeySequence::Paste)) {
            ke->accept();
            return true;
        }
    }
    return QsciScintilla::event(e);
}

void TSynMemo::keyPressEvent(QKeyEvent* e) {
    IdleHold::instance().typed();
    StatusGuard guard(this);
    const InKey inKey(this);
    if (e->matches(QKeySequence::Paste)) {
        paste();
        e->accept();
        return;
    }
    const QuietEdits quiet(this);
    QsciScintilla::keyPressEvent(e);
}

void TSynMemo::paintEvent(QPaintEvent* e) {
    // Colours and font reach style 0 alone when set without a highlighter; the twin of split long
    // lines follows before anything is drawn.
    if (m_twinUsed && !m_lexer)
        syncTwinStyle();
    // Every paint first colours the text from where the colouring ended up to the view. After a
    // jump into a large document, or after an edit far before the view, that is a lot of text that
    // lies wholly before the view: such a paint shows the view with the colours its text has now,
    // and the text is coloured up to the view in pieces once no key is typed (IdleHold).
    if (m_lexer) {
        const long styled = SendScintilla(SCI_GETENDSTYLED);
        const long top = SendScintilla(
            SCI_POSITIONFROMLINE,
            static_cast<unsigned long>(SendScintilla(
                SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(SendScintilla(SCI_GETFIRSTVISIBLELINE)))));
        if (top - styled > kFarBeforeView) {
            IdleHold::instance().colourUpToView(this);
            const long length = SendScintilla(SCI_GETLENGTH);
            SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(length), 0L);
            QsciScintilla::paintEvent(e);
            if (SendScintilla(SCI_GETENDSTYLED) == length)
                SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(styled), 0L);
            return;
        }
    }
    QsciScintilla::paintEvent(e);
}

void TSynMemo::keyReleaseEvent(QKeyEvent* e) {
    StatusGuard guard(this);
    QsciScintilla::keyReleaseEvent(e);
}

void TSynMemo::inputMethodEvent(QInputMethodEvent* e) {
    IdleHold::instance().typed();
    StatusGuard guard(this);
    const InKey inKey(this);
    QsciScintilla::inputMethodEvent(e);
}

void TSynMemo::mousePressEvent(QMouseEvent* e) {
    StatusGuard guard(this);
    QsciScintilla::mousePressEvent(e);
}

void TSynMemo::mouseMoveEvent(QMouseEvent* e) {
    StatusGuard guard(this);
    QsciScintilla::mouseMoveEvent(e);
}

void TSynMemo::mouseReleaseEvent(QMouseEvent* e) {
    StatusGuard guard(this);
    QsciScintilla::mouseReleaseEvent(e);
}

void TSynMemo::mouseDoubleClickEvent(QMouseEvent* e) {
    StatusGuard guard(this);
    QsciScintilla::mouseDoubleClickEvent(e);
}

void TSynMemo::dropEvent(QDropEvent* e) {
    StatusGuard guard(this);
    QsciScintilla::dropEvent(e);
}
