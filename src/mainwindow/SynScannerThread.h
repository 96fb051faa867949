#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// One collected token and how often it occurred.
struct TScanResult {
    QString text;
    int count = 0;
    bool operator==(const TScanResult& o) const { return text == o.text && count == o.count; }
};
using TScanResults = QList<TScanResult>;
Q_DECLARE_METATYPE(TScanResults)

// The PHP variable scanner: a worker thread that collects the distinct variables of one PHP document
// for code completion.
//
// The thread never touches the editor. Rescan() runs in the user-interface thread, copies the text of
// the bound editor (held by a guarded pointer, so a closed document simply gives nothing) and wakes
// the thread, which tokenizes the copy. With a text reader the copy is taken in pieces, one per turn of
// the event loop, so a large document never holds up typing; a change of the text while it is being
// copied starts the copy over, so the pass always sees one consistent text. Progress and results travel back
// as signals; connected to receivers in the user-interface thread they arrive queued. A request during a pass
// ends that pass and starts one on the newer text. Stop() (also run by the destructor) ends the thread and
// joins it.
//
// Variables are compared case-sensitively ("$Name" and "$name" are two PHP variables); the result
// list is sorted by text without regard to case.
class TSynScannerThread : public QThread {
    Q_OBJECT
public:
    explicit TSynScannerThread(QObject* parent = nullptr);
    ~TSynScannerThread() override;

    // Names of the token attributes to collect; the tokenizer knows "Variable".
    void SetFilter(const QStringList& names);
    QStringList Filter() const;
    // A token is collected only when it is longer than this (0 by default).
    void SetMinLength(int n) { m_minLength.store(n); }
    int MinLength() const { return m_minLength.load(); }
    // Pause 10 ms before each progress report (on by default).
    void SetThrottle(bool on) { m_throttle.store(on); }
    bool Throttle() const { return m_throttle.load(); }
    int Progress() const { return m_progress.load(); }

    // The editor whose text a pass scans, and how its text is read (user-interface thread).
    using TTextFetcher = std::function<QByteArray(QObject* editor)>;
    void SetEditor(QObject* editor);
    QObject* Editor() const { return m_editor; }
    void SetTextFetcher(TTextFetcher f) { m_fetch = std::move(f); }
    // Reading the editor's text in pieces (user-interface thread); takes precedence over the fetcher.
    struct TTextReader {
        std::function<qsizetype(QObject* editor)> length;
        // Differs from its last value whenever the text has changed since.
        std::function<quint64(QObject* editor)> changeStamp;
        // Appends `count` bytes of the text from `from` on.
        std::function<void(QObject* editor, qsizetype from, qsizetype count, QByteArray& into)> append;
    };
    void SetTextReader(TTextReader r) { m_reader = std::move(r); }
    // Bytes copied per turn of the event loop (1 MB by default).
    void SetPieceSize(qsizetype bytes) { m_pieceSize = qMax<qsizetype>(1, bytes); }
    // Whether a piecewise copy is under way.
    bool Copying() const;

    // Requests a pass on the editor's current text (nothing once stopping).
    void Rescan();
    // Requests a pass on a given text (UTF-8).
    void RescanText(const QByteArray& utf8);
    // Ends the thread and waits for it.
    void Stop();
    bool Stopping() const { return m_terminated.load(); }

    // Pauses after a finished pass and after a pass that ended while a new request came in.
    void SetPauses(int afterPassMs, int afterInterruptMs) {
        m_pauseAfterPass.store(afterPassMs);
        m_pauseAfterInterrupt.store(afterInterruptMs);
    }

    // One pass over a text as the thread runs it (no progress, no stop): for tests and benchmarks.
    static TScanResults ScanText(const QByteArray& utf8, int minLength);

signals:
    void ProgressChanged(int percent);
    void Finished(const TScanResults& results);

protected:
    void run() override;

private:
    bool pause(int ms); // false when stopped meanwhile
    void copyPiece();
    static void sortResults(TScanResults& r);

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QByteArray m_pending; // guarded by m_mutex
    bool m_hasPending = false;
    QStringList m_filter;

    std::atomic<bool> m_restart{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_throttle{true};
    std::atomic<int> m_minLength{0};
    std::atomic<int> m_progress{0};
    std::atomic<int> m_pauseAfterPass{500};
    std::atomic<int> m_pauseAfterInterrupt{1000};

    QPointer<QObject> m_editor; // user-interface thread only
    TTextFetcher m_fetch;
    TTextReader m_reader;
    qsizetype m_pieceSize = 1024 * 1024;
    // The piecewise copy under way (user-interface thread only).
    QTimer* m_copyTimer = nullptr;
    QByteArray m_copy;
    qsizetype m_copyLength = 0;
    quint64 m_copyStamp = 0;
};
