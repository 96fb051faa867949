#include "mainwindow/SynScannerThread.h"

#include "mainwindow/PhpVarTokenizer.h"
#include "qfUnits/qfHugePages.h"

#include <QDeadlineTimer>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Distinct tokens with counts, in the order first met. A token is looked up by its bytes in the
// scanned text, which outlives the collector, so a token met again costs a hash and a compare and
// nothing is allocated for it; only a new one is decoded.
class Collector {
public:
    explicit Collector(int minLength) : m_min(minLength), m_cells(1024) {}
    void add(const char* p, qsizetype len) {
        const size_t hash = qHash(QByteArrayView(p, len));
        size_t i = hash & (m_cells.size() - 1);
        while (m_cells[i].bytes) {
            const Cell& c = m_cells[i];
            if (c.hash == hash && c.length == len && std::memcmp(c.bytes, p, size_t(len)) == 0) {
                if (c.result >= 0)
                    ++m_results[c.result].count;
                return;
            }
            i = (i + 1) & (m_cells.size() - 1);
        }
        // A token too short to offer is remembered too, so that it is decoded once.
        const QString text = QString::fromUtf8(p, len);
        const int result = text.size() > m_min ? int(m_results.size()) : -1;
        if (result >= 0)
            m_results.append({text, 1});
        m_cells[i] = {p, len, hash, result};
        if (++m_used * 2 > m_cells.size())
            grow();
    }
    TScanResults take() { return std::move(m_results); }

private:
    struct Cell {
        const char* bytes = nullptr; // null: free
        qsizetype length = 0;
        size_t hash = 0;
        int result = -1; // index into m_results, -1 for a token not collected
    };
    void grow() {
        std::vector<Cell> old(m_cells.size() * 2);
        old.swap(m_cells);
        for (const Cell& c : old) {
            if (!c.bytes)
                continue;
            size_t i = c.hash & (m_cells.size() - 1);
            while (m_cells[i].bytes)
                i = (i + 1) & (m_cells.size() - 1);
            m_cells[i] = c;
        }
    }

    int m_min;
    std::vector<Cell> m_cells; // open addressing, a power of two, at most half full
    size_t m_used = 0;
    TScanResults m_results;
};

// How long the text must stay unchanged before a copy interrupted by an edit starts over.
constexpr int kCopySettleMs = 300;

} // namespace

TSynScannerThread::TSynScannerThread(QObject* parent) : QThread(parent) {
    qRegisterMetaType<TScanResults>("TScanResults");
    // The timer lives in the thread that created the scanner (the user-interface thread), as does
    // the editor it copies from.
    m_copyTimer = new QTimer(this);
    m_copyTimer->setSingleShot(true);
    connect(m_copyTimer, &QTimer::timeout, this, &TSynScannerThread::copyPiece);
    start();
}

TSynScannerThread::~TSynScannerThread() {
    Stop();
}

void TSynScannerThread::SetFilter(const QStringList& names) {
    QMutexLocker lock(&m_mutex);
    m_filter = names;
}

QStringList TSynScannerThread::Filter() const {
    QMutexLocker lock(&m_mutex);
    return m_filter;
}

void TSynScannerThread::SetEditor(QObject* editor) {
    m_editor = editor;
}

void TSynScannerThread::Rescan() {
    if (m_reader.length && m_reader.append && m_reader.changeStamp) {
        if (m_terminated.load())
            return;
        // A copy under way starts over on the current text.
        m_copy = QByteArray();
        m_copyLength = 0;
        if (!m_editor) {
            m_copyTimer->stop();
            RescanText({});
            return;
        }
        m_copyStamp = m_reader.changeStamp(m_editor.data());
        m_copyLength = m_reader.length(m_editor.data());
        copyPiece();
        return;
    }
    QByteArray text;
    if (m_editor && m_fetch) {
        try {
            text = m_fetch(m_editor.data());
        } catch (...) {
            // A text that cannot be read is scanned as far as it came: here, as empty.
        }
    }
    RescanText(text);
}

bool TSynScannerThread::Copying() const {
    return m_copyTimer->isActive();
}

void TSynScannerThread::copyPiece() {
    if (m_terminated.load()) {
        m_copyTimer->stop();
        m_copy = QByteArray();
        return;
    }
    if (!m_editor) {
        // The document closed while its text was being copied: it has no variables any more.
        m_copyTimer->stop();
        m_copy = QByteArray();
        RescanText({});
        return;
    }
    QObject* editor = m_editor.data();
    const quint64 stamp = m_reader.changeStamp(editor);
    if (stamp != m_copyStamp) {
        // Edited meanwhile: the pieces copied so far no longer fit together with the rest. The copy
        // starts over once the text has stayed unchanged for a moment, not between two keys.
        m_copyStamp = stamp;
        m_copyLength = m_reader.length(editor);
        m_copy.clear();
        m_copyTimer->start(kCopySettleMs);
        return;
    }
    if (m_copy.isEmpty()) {
        m_copy.reserve(m_copyLength);
        // Qt's blocks do not come from the program's own allocation, which offers large ones 2 MB pages.
        qfHugePages::offer(m_copy.data(), std::size_t(m_copyLength));
    }
    const qsizetype from = m_copy.size();
    const qsizetype count = qMin(m_pieceSize, m_copyLength - from);
    if (count > 0)
        m_reader.append(editor, from, count, m_copy);
    if (m_copy.size() < m_copyLength) {
        m_copyTimer->start(0);
        return;
    }
    m_copyTimer->stop();
    RescanText(std::exchange(m_copy, QByteArray()));
}

void TSynScannerThread::RescanText(const QByteArray& utf8) {
    if (QThread::currentThread() == thread()) {
        // A text handed over whole replaces a copy still under way (it may be another document's).
        m_copyTimer->stop();
        m_copy = QByteArray();
    }
    if (m_terminated.load())
        return;
    QMutexLocker lock(&m_mutex);
    m_pending = utf8;
    m_hasPending = true;
    m_restart.store(true);
    m_wake.wakeAll();
}

void TSynScannerThread::Stop() {
    if (QThread::currentThread() == thread()) {
        m_copyTimer->stop();
        m_copy = QByteArray();
    }
    {
        QMutexLocker lock(&m_mutex);
        m_terminated.store(true);
        m_wake.wakeAll();
    }
    if (isRunning() && QThread::currentThread() != this)
        wait();
}

bool TSynScannerThread::pause(int ms) {
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(ms);
    while (!m_terminated.load() && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
    return !m_terminated.load();
}

void TSynScannerThread::sortResults(TScanResults& r) {
    std::sort(r.begin(), r.end(), [](const TScanResult& a, const TScanResult& b) {
        const int c = a.text.compare(b.text, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.text < b.text;
    });
}

TScanResults TSynScannerThread::ScanText(const QByteArray& utf8, int minLength) {
    Collector col(minLength);
    PhpVarTokenizer::scan(utf8.constData(), utf8.size(),
                          [&](qsizetype pos, qsizetype len) { col.add(utf8.constData() + pos, len); });
    TScanResults r = col.take();
    sortResults(r);
    return r;
}

void TSynScannerThread::run() {
    while (!m_terminated.load()) {
        QByteArray snapshot;
        QStringList filter;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_hasPending && !m_terminated.load())
                m_wake.wait(&m_mutex);
            if (m_terminated.load())
                break;
        }
        bool complete = false;
        TScanResults results;
        // Passes until one runs to its end without a newer request.
        while (!m_terminated.load()) {
            {
                QMutexLocker lock(&m_mutex);
                snapshot = std::move(m_pending);
                m_pending.clear();
                m_hasPending = false;
                m_restart.store(false);
                filter = m_filter;
            }
            m_progress.store(0);
            const bool wanted = filter.contains(QStringLiteral("Variable"), Qt::CaseInsensitive);
            Collector col(m_minLength.load());
            const qsizetype size = snapshot.size();
            const bool ran =
                !wanted ||
                PhpVarTokenizer::scan(
                    snapshot.constData(), size,
                    [&](qsizetype pos, qsizetype len) { col.add(snapshot.constData() + pos, len); },
                    [&](qsizetype pos) {
                        if (m_restart.load() || m_terminated.load())
                            return false;
                        const int pct = size > 0 ? int((qint64(pos) * 100 + size / 2) / size) : 100;
                        if (pct != m_progress.load()) {
                            m_progress.store(pct);
                            if (m_throttle.load())
                                QThread::msleep(10);
                            emit ProgressChanged(pct);
                        }
                        return true;
                    });
            if (ran && !m_restart.load()) {
                complete = true;
                results = col.take();
                break;
            }
            if (m_terminated.load())
                break;
        }
        if (m_terminated.load())
            break;
        if (!complete || m_restart.load()) {
            if (!pause(m_pauseAfterInterrupt.load()))
                break;
            continue;
        }
        m_progress.store(100);
        emit ProgressChanged(100);
        sortResults(results);
        if (m_terminated.load())
            break;
        emit Finished(results);
        if (!pause(m_pauseAfterPass.load()))
            break;
    }
}
