/*
 * Runs a PHP script in a separate helper process and gathers its output, exit state and a failure
 * message into one result. Start works through the event loop: arriving data is stored up to the
 * cap, a timer limits the run time, and finish turns the exit into a result that goes out by
 * signal. RunBlocking does the same job in a polling loop with its own local process. In both, the
 * first failure text set decides the outcome, because a run counts as ok only when the message is
 * empty. A last function picks the charset label for the bytes.
 */
#include "platform/php/PhpRunner.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringDecoder>

// Options must come before the script, because the runner stops reading them at the first argument
// it does not know. With library a.so and the variable id = 5, the list is --library a.so x.php id
// 5.
QStringList TPhpRunner::Arguments(const TPhpRunSettings& settings, const QString& script,
                                  const TPhpVariables& variables) {
    QStringList args;
    if (!settings.library.isEmpty())
        args << QStringLiteral("--library") << settings.library;
    if (!settings.ini.isEmpty() && QFileInfo(settings.ini).isFile())
        args << QStringLiteral("--ini") << settings.ini;
    args << script;
    for (const auto& [name, value] : variables)
        args << name << value;
    return args;
}

namespace {

// A script that has run too long: asked to end first, so that the runner sends the page it has
// written so far; a runner that does not answer within a second is killed.
void endGently(QProcess* p) {
    p->terminate();
    // Passing p as the context drops the pending kill if the process object is deleted within that
    // second.
    QTimer::singleShot(1000, p, [p] { p->kill(); });
}

} // namespace

TPhpRunner::TPhpRunner(TPhpRunSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        // The message is set before the process ends, so finish() keeps it instead of reporting a
        // crash.
        m_result.timedOut = true;
        m_result.message = TimeoutText.arg(m_settings.timeoutMs / 1000);
        endGently(m_process);
    });
}

TPhpRunner::~TPhpRunner() {
    if (m_process) {
        // Disconnected first, so that the kill cannot call finish() on an object being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
        delete m_process.data();
    }
}

bool TPhpRunner::IsRunning() const {
    return m_process != nullptr;
}

void TPhpRunner::Abort() {
    if (m_process)
        m_process->kill();
}

void TPhpRunner::Start(const QString& script, const TPhpVariables& variables) {
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_result = TPhpResult{};
    auto* p = new QProcess(this);
    m_process = p;
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setWorkingDirectory(QFileInfo(script).absolutePath());
    connect(p, &QProcess::readyReadStandardOutput, this, [this] { collect(); });
    connect(p, &QProcess::finished, this, [this] { finish(); });
    // QProcess sends no finished signal when the start fails, so finish() is called here. Other
    // errors are left to the finished signal.
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            m_result.message = StartText.arg(p->errorString());
            finish();
        }
    });
    // Started before the process, so that a start failing at once finds the timer running and
    // stops it.
    m_timer.start(m_settings.timeoutMs);
    p->start(m_settings.helper, Arguments(m_settings, script, variables));
}

void TPhpRunner::collect() {
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAllStandardOutput();
    // With a cap of 100 and 90 bytes stored, a chunk of 25 adds 10 bytes and ends the run.
    const qint64 room = m_settings.outputCap - m_result.output.size();
    if (chunk.size() > room) {
        m_result.output.append(chunk.left(qMax<qint64>(room, 0)));
        if (!m_result.truncated) {
            m_result.truncated = true;
            m_result.message = CapText;
            m_process->kill();
        }
        return;
    }
    m_result.output.append(chunk);
}

void TPhpRunner::finish() {
    if (!m_process)
        return;
    QProcess* p = m_process;
    m_process = nullptr;
    m_timer.stop();
    collect();
    // Exit codes 2 to 4 are the runner's own failures; its error text is in the output because the
    // channels are merged.
    if (m_result.message.isEmpty()) {
        if (p->exitStatus() == QProcess::CrashExit)
            m_result.message = CrashText.arg(p->errorString());
        else if (p->exitCode() >= 2 && p->exitCode() <= 4)
            m_result.message = StartText.arg(QString::fromLocal8Bit(m_result.output).trimmed());
    }
    m_result.exitCode = p->exitCode();
    m_result.ok = m_result.message.isEmpty();
    p->disconnect(this);
    // Deleted later, since this may be running inside one of the process's own signals.
    p->deleteLater();
    emit Finished(m_result);
}

TPhpResult TPhpRunner::RunBlocking(const TPhpRunSettings& settings, const QString& script,
                                   const TPhpVariables& variables) {
    TPhpResult r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(QFileInfo(script).absolutePath());
    p.start(settings.helper, Arguments(settings, script, variables));
    if (!p.waitForStarted(10000)) {
        r.message = StartText.arg(p.errorString());
        return r;
    }
    QElapsedTimer t;
    t.start();
    // Wait for the end in short slices, reading what came meanwhile so the cap holds.
    while (!p.waitForFinished(20)) {
        // waitForFinished also returns false for a process that has already ended, which would
        // keep the loop going.
        if (p.state() == QProcess::NotRunning)
            break;
        r.output.append(p.readAllStandardOutput());
        if (r.output.size() > settings.outputCap) {
            r.output.truncate(settings.outputCap);
            r.truncated = true;
            r.message = CapText;
            p.kill();
            p.waitForFinished(2000);
            break;
        }
        if (t.elapsed() > settings.timeoutMs) {
            r.timedOut = true;
            r.message = TimeoutText.arg(settings.timeoutMs / 1000);
            p.terminate(); // the runner sends what the script has written so far
            if (!p.waitForFinished(1000)) {
                p.kill();
                p.waitForFinished(2000);
            }
            break;
        }
    }
    // Picks up what arrived after the last slice, including the output sent on terminate, and
    // checks the cap again.
    if (!r.truncated) {
        r.output.append(p.readAllStandardOutput());
        if (r.output.size() > settings.outputCap) {
            r.output.truncate(settings.outputCap);
            r.truncated = true;
            r.message = CapText;
        }
    }
    r.exitCode = p.exitCode();
    if (r.message.isEmpty() && p.exitStatus() == QProcess::CrashExit)
        r.message = CrashText.arg(p.errorString());
    else if (r.message.isEmpty() && r.exitCode >= 2 && r.exitCode <= 4)
        r.message = StartText.arg(QString::fromLocal8Bit(r.output).trimmed());
    r.ok = r.message.isEmpty();
    return r;
}

// The bytes 0xE4 0x20 are invalid UTF-8 and give windows-1252; empty input gives UTF-8.
QByteArray PreviewCharset(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes); // decoding happens on conversion
    Q_UNUSED(text);
    return utf8.hasError() ? QByteArrayLiteral("windows-1252") : QByteArrayLiteral("UTF-8");
}
