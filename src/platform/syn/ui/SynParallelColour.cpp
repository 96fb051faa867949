#include "platform/syn/ui/SynParallelColour.h"

#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/qfHugePages.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintillabase.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

// Scintilla's loader: a document filled before any editor shows it. Its interface is part of
// Scintilla's documented API, but QScintilla installs no header for it. A document being filled so
// has nobody to tell of its changes, which is what lets a worker thread fill it. (Declared outside
// the anonymous namespace: there, with no class in this file deriving from it, the compiler may take
// every call for one to the missing implementation.)
class SciLoader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~SciLoader() = default;
};

namespace {

using B = QsciScintillaBase;

// Less uncoloured text than this is coloured in pieces as before: the threads would gain nothing.
constexpr long kMinBytes = 2L << 20;
// The least text a thread is given.
constexpr long kStretchMinBytes = 512L << 10;
constexpr long kStretchesPerThread = 4;
// A thread colours its stretch in pieces of about this size, to stop soon when it is no longer
// wanted; each piece ends at a line's end, as the colouring in pieces does.
constexpr long kPieceBytes = 1L << 20;
constexpr int kMaxThreads = 8;
// How much text the GUI thread colours itself at most where a stretch starts in another state than
// a text does, before it gives the rest up to the colouring in pieces.
constexpr long kConvergeBytes = 1L << 20;
// A thread reads the colours out in pieces of this size.
constexpr long kReadBytes = 64L << 10;

void cancelAll();

QThreadPool& colourPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kMaxThreads));
        p->setExpiryTimeout(5000);
        // The threads work in editors the program takes down on its way out: they stop first.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, p, [p] {
            cancelAll();
            p->waitForDone();
        });
        return p;
    }();
    return *pool;
}

// What decides the colours besides the text: the highlighter, the text's code page and the
// highlighter's settings and word lists, as the memo's editor holds them.
struct Settings {
    long lexer = 0;
    long codePage = 0;
    std::vector<std::pair<QByteArray, QByteArray>> properties;
    std::vector<QByteArray> words;

    bool operator==(const Settings&) const = default;
};

QByteArray property(const B* e, const QByteArray& name) {
    const long n = e->SendScintilla(B::SCI_GETPROPERTY, name.constData(), static_cast<const char*>(nullptr));
    if (n <= 0)
        return {};
    QByteArray value(n + 1, '\0');
    e->SendScintilla(B::SCI_GETPROPERTY, name.constData(), value.constData());
    value.truncate(n);
    return value;
}

Settings settingsOf(TSynMemo* memo) {
    Settings s;
    s.lexer = memo->SendScintilla(B::SCI_GETLEXER);
    s.codePage = memo->SendScintilla(B::SCI_GETCODEPAGE);
    const long n = memo->SendScintilla(B::SCI_PROPERTYNAMES, 0ul, static_cast<void*>(nullptr));
    if (n > 0) {
        QByteArray names(n + 1, '\0');
        memo->SendScintilla(B::SCI_PROPERTYNAMES, 0ul, static_cast<void*>(names.data()));
        names.truncate(n);
        // Only those set: one given as empty is read as 0, not as the highlighter's default.
        for (const QByteArray& name : names.split('\n'))
            if (!name.isEmpty())
                if (QByteArray value = property(memo, name); !value.isEmpty())
                    s.properties.emplace_back(name, std::move(value));
    }
    // The word lists as the memo's editor was given them (Scintilla hands them to nobody).
    if (QsciLexer* lexer = memo->highlighter())
        for (int set = 1; set <= 9; ++set) {
            const char* words = lexer->keywords(set);
            s.words.emplace_back(words ? words : "");
        }
    return s;
}

// Gives a fresh editor's document the memo's highlighter as the memo's editor has it.
void configure(B* e, const Settings& s) {
    // Nobody listens to the editor's notices.
    e->SendScintilla(B::SCI_SETMODEVENTMASK, 0ul);
    e->SendScintilla(B::SCI_SETCODEPAGE, static_cast<unsigned long>(s.codePage));
    e->SendScintilla(B::SCI_SETLEXER, static_cast<unsigned long>(s.lexer));
    for (size_t set = 0; set < s.words.size(); ++set)
        e->SendScintilla(B::SCI_SETKEYWORDS, static_cast<uintptr_t>(set), s.words[set].constData());
    for (const auto& [name, value] : s.properties)
        e->SendScintilla(B::SCI_SETPROPERTY, name.constData(), value.constData());
}

struct Stretch {
    long start = 0;
    long end = 0;
    long firstLine = 0;
    // The memo's lines in it: all that start in it.
    long lines = 0;
    QByteArray text;
    // An editor of the stretch's own, never shown; lives on the GUI thread, used by one worker at
    // a time while it fills or colours its document.
    std::unique_ptr<B> view;
    SciLoader* loader = nullptr;
    void* document = nullptr;
    QByteArray styles;
    std::vector<int> states;
    // Room for reading out a piece of text with its styles.
    QByteArray pairs;
    // Set by the thread once its colours are read out.
    bool coloured = false;
    // Set on the GUI thread once the thread's report is in.
    bool ready = false;
    bool failed = false;
};

// Memos whose colouring on threads stopped short, with their count of changes then: their text is
// coloured in pieces until it changes (it would stop at the same place again).
std::vector<std::pair<QPointer<TSynMemo>, quint64>>& refused() {
    static std::vector<std::pair<QPointer<TSynMemo>, quint64>> list;
    return list;
}

class Job;
std::vector<Job*>& jobs() {
    static std::vector<Job*> list;
    return list;
}

class Job : public QObject {
public:
    Job(TSynMemo* memo, Settings settings, std::function<void()> finished)
        : m_memo(memo), m_lexer(memo->highlighter()), m_changes(memo->changeCount()),
          m_length(memo->SendScintilla(B::SCI_GETLENGTH)), m_settings(std::move(settings)),
          m_finished(std::move(finished)) {
        jobs().push_back(this);
        connect(memo, &QObject::destroyed, this, [this] { m_cancelled = true; });
    }
    ~Job() override { leave(); }

    const TSynMemo* memo() const { return m_memo; }
    void cancel() { m_cancelled = true; }

    // On the GUI thread: splits the uncoloured text, copies it and sets the threads going.
    bool begin() {
        TSynMemo* memo = m_memo;
        const long styledLine = memo->SendScintilla(
            B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(memo->SendScintilla(B::SCI_GETENDSTYLED)));
        const long from =
            memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(styledLine));
        if (m_length - from < kMinBytes)
            return false;
        if (!probeFreshState())
            return false;
        // More stretches than threads: the first are put into the memo while the threads colour
        // the later ones.
        const long count = std::clamp<long>((m_length - from) / kStretchMinBytes, 1,
                                            kStretchesPerThread * colourPool().maxThreadCount());
        const long lineCount = memo->SendScintilla(B::SCI_GETLINECOUNT);
        long start = from;
        for (long i = 1; i <= count && start < m_length; ++i) {
            long end = m_length;
            if (i < count) {
                const long at = from + (m_length - from) * i / count;
                const long line =
                    memo->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)) + 1;
                end = line >= lineCount
                          ? m_length
                          : memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            }
            if (end <= start)
                continue;
            Stretch st;
            st.start = start;
            st.end = end;
            st.firstLine = memo->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
            st.lines = (end >= m_length
                            ? lineCount
                            : memo->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end))) -
                       st.firstLine;
            m_stretches.push_back(std::move(st));
            start = end;
        }
        if (m_stretches.empty())
            return false;
        const long options = memo->SendScintilla(B::SCI_GETDOCUMENTOPTIONS);
        for (size_t k = 0; k < m_stretches.size(); ++k) {
            Stretch& st = m_stretches[k];
            // What the threads fill is made here: freed memory in a thread's own heap is not all
            // given back to the system.
            st.styles = QByteArray(st.end - st.start, Qt::Uninitialized);
            st.text = QByteArray(st.end - st.start, Qt::Uninitialized);
            st.states.resize(st.lines);
            st.pairs = QByteArray(2 * kReadBytes + 2, Qt::Uninitialized);
            st.view = std::make_unique<B>(nullptr);
            // Nothing reaches it from the GUI thread while a thread works in it (a change of the
            // application's font or style is sent to every widget).
            st.view->installEventFilter(this);
            ++m_tasks;
            colourPool().start([this, k, options] { prepare(k, options); });
        }
        return true;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override { return true; }

private:
    // The state the highlighter has at the start of a text: the colour of the break at the end of
    // an empty first line and that line's state.
    bool probeFreshState() {
        B probe;
        configure(&probe, m_settings);
        probe.SendScintilla(B::SCI_SETTEXT, 0ul, "\n");
        probe.SendScintilla(B::SCI_COLOURISE, 0ul, -1L);
        if (probe.SendScintilla(B::SCI_GETENDSTYLED) < 1)
            return false;
        m_freshStyle = probe.SendScintilla(B::SCI_GETSTYLEAT, 0ul);
        m_freshState = probe.SendScintilla(B::SCI_GETLINESTATE, 0ul);
        return true;
    }

    // On a worker: the stretch's document, and the room for its text paged in. The document's text
    // and colours are zero-filled as they are made, which over a large text is more work than copying
    // the text: it is done here, on whole 2 MB pages, not on the GUI thread.
    void prepare(size_t k, long options) {
        Stretch& st = m_stretches[k];
        if (!m_cancelled) {
            qfHugePages::WholePages whole;
            // Room for one byte more than the text: given exactly the text's size, the document
            // makes its text and styles anew when the text comes.
            st.loader = reinterpret_cast<SciLoader*>(st.view->SendScintilla(
                B::SCI_CREATELOADER, static_cast<unsigned long>(st.end - st.start + 1), options));
            std::memset(st.text.data(), 0, static_cast<size_t>(st.text.size()));
        }
        QMetaObject::invokeMethod(
            this, [this, k] { prepared(k); }, Qt::QueuedConnection);
    }

    // On the GUI thread: the stretch's text as the memo holds it now, unless it has changed since the
    // job began (the threads never read the memo's own text: it moves as it is edited).
    void prepared(size_t k) {
        --m_tasks;
        Stretch& st = m_stretches[k];
        TSynMemo* memo = m_memo;
        if (m_cancelled || !st.loader || !memo || memo->changeCount() != m_changes ||
            memo->SendScintilla(B::SCI_GETLENGTH) != m_length) {
            if (st.loader)
                st.loader->Release();
            st.loader = nullptr;
            st.text = QByteArray();
            st.failed = true;
            if (!m_advancePosted)
                advance();
            return;
        }
        // Into the room paged in (emptied, it keeps its size), read on either side of the gap in the
        // memo's buffer.
        st.text.resize(0);
        memo->appendUtf8Range(st.start, st.end - st.start, st.text);
        ++m_tasks;
        colourPool().start([this, k] { fill(k); });
    }

    // On a worker: the stretch's text into its document.
    void fill(size_t k) {
        Stretch& st = m_stretches[k];
        if (!m_cancelled && st.loader->AddData(st.text.constData(), st.text.size()) == B::SC_STATUS_OK)
            st.document = st.loader->ConvertToDocument();
        else
            st.loader->Release();
        st.loader = nullptr;
        st.text = QByteArray();
        QMetaObject::invokeMethod(
            this, [this, k] { filled(k); }, Qt::QueuedConnection);
    }

    // On the GUI thread: the filled document goes into the stretch's editor, with the highlighter.
    void filled(size_t k) {
        --m_tasks;
        Stretch& st = m_stretches[k];
        if (!st.document || m_cancelled) {
            st.failed = true;
            if (st.document)
                st.view->SendScintilla(B::SCI_RELEASEDOCUMENT, 0ul, st.document);
            st.document = nullptr;
            if (!m_advancePosted)
                advance();
            return;
        }
        st.view->SendScintilla(B::SCI_SETDOCPOINTER, 0ul, st.document);
        // The editor holds it now; the loader's hold ends.
        st.view->SendScintilla(B::SCI_RELEASEDOCUMENT, 0ul, st.document);
        configure(st.view.get(), m_settings);
        // The line states get their room here, not in the thread's heap (see begin).
        if (st.lines > 0)
            st.view->SendScintilla(B::SCI_SETLINESTATE, static_cast<unsigned long>(st.lines), 0L);
        ++m_tasks;
        colourPool().start([this, k] { colour(k); });
    }

    // On a worker: colours the stretch in its editor and reads out the styles and line states.
    void colour(size_t k) {
        Stretch& st = m_stretches[k];
        B* e = st.view.get();
        const long length = e->SendScintilla(B::SCI_GETLENGTH);
        long at = 0;
        while (at < length && !m_cancelled) {
            long to = std::min(length, at + kPieceBytes);
            if (to < length) {
                const long line =
                    e->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(to)) + 1;
                to = std::min(length, static_cast<long>(e->SendScintilla(B::SCI_POSITIONFROMLINE,
                                                                         static_cast<unsigned long>(line))));
                if (to <= at)
                    to = length;
            }
            e->SendScintilla(B::SCI_COLOURISE, static_cast<unsigned long>(at), to);
            at = to;
        }
        if (!m_cancelled && length == st.styles.size() && e->SendScintilla(B::SCI_GETENDSTYLED) >= length &&
            e->SendScintilla(B::SCI_GETLINECOUNT) >= st.lines) {
            for (long p = 0; p < length; p += kReadBytes) {
                const long q = std::min(length, p + kReadBytes);
                e->SendScintilla(B::SCI_GETSTYLEDTEXT, p, q, st.pairs.data());
                char* out = st.styles.data() + p;
                const char* in = st.pairs.constData() + 1;
                for (long i = 0; i < q - p; ++i)
                    out[i] = in[2 * i];
            }
            for (long line = 0; line < st.lines; ++line)
                st.states[line] =
                    static_cast<int>(e->SendScintilla(B::SCI_GETLINESTATE, static_cast<unsigned long>(line)));
            st.coloured = true;
        }
        QMetaObject::invokeMethod(
            this, [this, k] { coloured(k); }, Qt::QueuedConnection);
    }

    // On the GUI thread: a stretch is coloured (or could not be).
    void coloured(size_t k) {
        --m_tasks;
        Stretch& st = m_stretches[k];
        st.ready = true;
        if (!st.coloured)
            st.failed = true;
        // A pass already asked for takes it up.
        if (!m_advancePosted)
            advance();
    }

    // The stretch that is next in the text goes in once it is coloured, one in each pass of the
    // event loop, so that keys and paints come in between; at one that failed or whose colours are
    // not the memo's, the colouring in pieces goes on and the threads' work behind it is no use.
    void advance() {
        m_advancePosted = false;
        if (m_next < m_stretches.size() && !m_cancelled) {
            Stretch& st = m_stretches[m_next];
            if (st.failed || (st.ready && !apply(st))) {
                if (m_memo)
                    refused().emplace_back(m_memo, m_changes);
                m_cancelled = true;
            } else if (st.ready) {
                drop(st);
                ++m_next;
                if (m_next < m_stretches.size() &&
                    (m_stretches[m_next].ready || m_stretches[m_next].failed)) {
                    m_advancePosted = true;
                    QMetaObject::invokeMethod(
                        this, [this] { advance(); }, Qt::QueuedConnection);
                }
            }
        }
        settle();
    }

    // Puts a coloured stretch's styles and line states into the memo, as far as they are its
    // colours.
    bool apply(const Stretch& st) {
        TSynMemo* memo = m_memo;
        if (!memo || memo->highlighter() != m_lexer || memo->changeCount() != m_changes ||
            memo->SendScintilla(B::SCI_GETLENGTH) != m_length || settingsOf(memo) != m_settings)
            return false;
        // The colours before the stretch must be the memo's own.
        if (memo->SendScintilla(B::SCI_GETENDSTYLED) < st.start)
            return false;
        long line = st.firstLine;
        if (st.start > 0 &&
            (memo->SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(st.start - 1)) !=
                 m_freshStyle ||
             (st.firstLine > 0 &&
              memo->SendScintilla(B::SCI_GETLINESTATE, static_cast<unsigned long>(st.firstLine - 1)) !=
                  m_freshState))) {
            line = converge(memo, st);
            if (line < 0)
                return false;
        }
        const long lastLine = st.firstLine + st.lines;
        if (line >= lastLine)
            return true;
        const long at = memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const unsigned long mask = static_cast<unsigned long>(memo->SendScintilla(B::SCI_GETMODEVENTMASK));
        memo->SendScintilla(
            B::SCI_SETMODEVENTMASK,
            mask & ~static_cast<unsigned long>(B::SC_MOD_CHANGESTYLE | B::SC_MOD_CHANGELINESTATE));
        QWidget* viewport = memo->viewport();
        const bool drawn = viewport->updatesEnabled();
        if (drawn)
            viewport->setUpdatesEnabled(false);
        memo->SendScintilla(B::SCI_STARTSTYLING, static_cast<unsigned long>(at), 0L);
        memo->SendScintilla(B::SCI_SETSTYLINGEX, static_cast<unsigned long>(st.end - at),
                            st.styles.constData() + (at - st.start));
        for (; line < lastLine; ++line)
            memo->SendScintilla(B::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                                static_cast<long>(st.states[line - st.firstLine]));
        memo->SendScintilla(B::SCI_SETMODEVENTMASK, mask);
        if (drawn) {
            viewport->setUpdatesEnabled(true);
            viewport->update();
        }
        return true;
    }

    // The memo's colours before the stretch end in another state than a text starts in (a script,
    // comment or tag runs on over its start). The memo's own colouring goes on from there, in
    // growing runs of lines, until a line ends in the state the stretch's colouring has there: from
    // the next line on, both are the same. Returns that next line, or -1 when none comes within
    // kConvergeBytes.
    long converge(TSynMemo* memo, const Stretch& st) const {
        const long lastLine = st.firstLine + st.lines;
        const long lineCount = memo->SendScintilla(B::SCI_GETLINECOUNT);
        auto lineStart = [&](long l) {
            return l >= lineCount ? m_length
                                  : static_cast<long>(memo->SendScintilla(B::SCI_POSITIONFROMLINE,
                                                                          static_cast<unsigned long>(l)));
        };
        long line = st.firstLine;
        for (long run = 8; line < lastLine && lineStart(line) - st.start < kConvergeBytes; run *= 4) {
            const long upTo = std::min(lastLine, line + run);
            memo->colourTo(lineStart(upTo));
            for (; line < upTo; ++line) {
                const long end = lineStart(line + 1);
                if (memo->SendScintilla(B::SCI_GETENDSTYLED) < end)
                    return -1;
                if (end > st.start &&
                    memo->SendScintilla(B::SCI_GETSTYLEAT, static_cast<unsigned long>(end - 1)) ==
                        static_cast<unsigned char>(st.styles.constData()[end - 1 - st.start]) &&
                    memo->SendScintilla(B::SCI_GETLINESTATE, static_cast<unsigned long>(line)) ==
                        st.states[line - st.firstLine])
                    return line + 1;
            }
        }
        return -1;
    }

    void leave() {
        auto& list = jobs();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    void drop(Stretch& st) {
        st.view.reset();
        st.styles = QByteArray();
        st.states = std::vector<int>();
        st.pairs = QByteArray();
    }

    // Once no thread works for the job any more, it is over.
    void settle() {
        if (m_tasks > 0 || m_advancePosted)
            return;
        if (!m_cancelled && m_next < m_stretches.size())
            return;
        for (Stretch& st : m_stretches)
            drop(st);
        // The threads' copies of the text, their documents and styles were freed in the threads'
        // own heaps, which keep freed memory for later: it goes back to the system now.
        malloc_trim(0);
        // Over now, not once deleted: the memo is taken up again at once (see running).
        leave();
        const auto finished = std::move(m_finished);
        deleteLater();
        if (finished)
            finished();
    }

    QPointer<TSynMemo> m_memo;
    QPointer<QsciLexer> m_lexer;
    quint64 m_changes;
    long m_length;
    Settings m_settings;
    std::function<void()> m_finished;
    std::vector<Stretch> m_stretches;
    std::atomic<bool> m_cancelled{false};
    int m_tasks = 0;
    bool m_advancePosted = false;
    size_t m_next = 0;
    long m_freshStyle = 0;
    long m_freshState = 0;
};

void cancelAll() {
    for (Job* job : jobs())
        job->cancel();
}

// Whether the memo's highlighter is one coloured so and enough of its text behind its coloured part
// is uncoloured to be worth the threads.
bool suits(TSynMemo* memo) {
    if (!memo || !memo->highlighter() || colourPool().maxThreadCount() < 1)
        return false;
    // Scintilla's HTML highlighter, for pages with their scripts and for XML: it keeps the state a
    // line starts in per line and starts anew at every line's start as the colouring in pieces
    // does.
    const long lexer = memo->SendScintilla(B::SCI_GETLEXER);
    if (lexer != B::SCLEX_HTML && lexer != B::SCLEX_XML)
        return false;
    auto& no = refused();
    // A memo gone or changed since: its entry would never match again.
    no.erase(std::remove_if(no.begin(), no.end(),
                            [](const auto& r) { return !r.first || r.first->changeCount() != r.second; }),
             no.end());
    if (std::any_of(no.begin(), no.end(), [memo](const auto& r) { return r.first == memo; }))
        return false;
    const long length = memo->SendScintilla(B::SCI_GETLENGTH);
    return length - memo->SendScintilla(B::SCI_GETENDSTYLED) >= kMinBytes;
}

} // namespace

namespace SynParallelColour {

bool start(TSynMemo* memo, std::function<void()> finished) {
    // One at a time: the threads are all the machine's.
    if (!suits(memo) || !jobs().empty())
        return false;
    auto job = std::make_unique<Job>(memo, settingsOf(memo), std::move(finished));
    if (!job->begin())
        return false;
    // From here the job owns itself: it deletes itself once its work is over (see settle).
    job.release();
    return true;
}

bool running(const TSynMemo* memo) {
    return std::any_of(jobs().begin(), jobs().end(), [memo](const Job* j) { return j->memo() == memo; });
}

} // namespace SynParallelColour
