#include "tools/ui/mdiconsole.h"

#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/Messages.h"
#include "qfUnits/Services.h"
#include "qfUnits/qfOptions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QSet>
#include <QVBoxLayout>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kHistoryMax = 15;
// How long output read waits for more before the editor shows it: short enough to look immediate,
// long enough that a flood of output reaches the editor in a few large pieces.
constexpr int kShowDelayMs = 30;

// The pool used without a main window: the lowest free number, 1-based.
class TOwnPool {
public:
    int Alloc() {
        int n = 1;
        while (m_used.contains(n))
            ++n;
        m_used.insert(n);
        return n;
    }
    void Free(int n) { m_used.remove(n); }

private:
    QSet<int> m_used;
};

TOwnPool& ownPool() {
    static TOwnPool pool;
    return pool;
}

} // namespace

IScriptingHost* ScriptingHost() {
    return LorvinCommands::ProgramServices().Get<IScriptingHost>();
}

int AllocUntitled() {
    IScriptingHost* host = ScriptingHost();
    return host ? host->AllocUntitled() : ownPool().Alloc();
}

void FreeUntitled(int n) {
    if (IScriptingHost* host = ScriptingHost())
        host->FreeUntitled(n);
    else
        ownPool().Free(n);
}

QString TMDIConsoleChild::ConsoleShell(const QString& envShell,
                                       const std::function<bool(const QString&)>& runnable) {
    if (!envShell.isEmpty() && QFileInfo(envShell).isAbsolute() && runnable(envShell))
        return envShell;
    if (runnable(QStringLiteral("/bin/bash")))
        return QStringLiteral("/bin/bash");
    return QStringLiteral("/bin/sh");
}

QString TMDIConsoleChild::ConsoleShell() {
    return ConsoleShell(qEnvironmentVariable("SHELL"), [](const QString& path) {
        const QFileInfo fi(path);
        return fi.isFile() && fi.isExecutable();
    });
}

TMDIConsoleChild::TMDIConsoleChild(QWidget* parent, const QString& shell) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget(this);
    content->setProperty("DocumentKind", DocumentKindName(TDocumentKind::Console));
    content->setObjectName(QStringLiteral("TMDIConsoleChild"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_output = new TlvMemo(content);
    m_output->setObjectName(QStringLiteral("EditOutput"));
    layout->addWidget(m_output, 1);

    auto* bottom = new QWidget(content);
    bottom->setObjectName(QStringLiteral("PanBottom"));
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(0);
    m_label = new QLabel(QStringLiteral(" ") +
                             LangText(QStringLiteral("TMDIConsoleChild"), QStringLiteral("lbl_Input"),
                                      QStringLiteral("Eingabe >")) +
                             QStringLiteral(" "),
                         bottom);
    m_label->setObjectName(QStringLiteral("lbl_Input"));
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    row->addWidget(m_label);
    m_input = new QComboBox(bottom);
    m_input->setObjectName(QStringLiteral("EditInput"));
    m_input->setEditable(true);
    m_input->setInsertPolicy(QComboBox::NoInsert);
    m_input->setMaxCount(kHistoryMax);
    // No completion from the history: Enter sends exactly what was typed.
    m_input->setCompleter(nullptr);
    m_input->installEventFilter(this);
    m_input->lineEdit()->installEventFilter(this);
    row->addWidget(m_input, 1);
    layout->addWidget(bottom);
    content->setProperty("DocumentEditor", QVariant::fromValue<QObject*>(m_output));
    setWidget(content);

    // The output is a log, never a document: no undo history growing with every line.
    m_output->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0ul);
    m_output->setText(LangText(QStringLiteral("TMDIConsoleChild"), QStringLiteral("Connecting"),
                               QStringLiteral("Verbindung wird hergestellt...")) +
                      QStringLiteral("\r\n"));
    ApplyLook();

    const int number = AllocUntitled();
    m_output->InfoSet().SetUntitledIdx(number);
    const QString name = LangText(QStringLiteral("TMDIConsoleChild"), QStringLiteral("Prefix"),
                                  QStringLiteral("Konsolenanwendung")) +
                         QString::number(number);
    m_output->InfoSet().SetFileName(name);
    m_output->setModified(false);
    setWindowTitle(name);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("utilities-terminal")));
    resize(640, 400);

    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(kShowDelayMs);
    connect(m_showTimer, &QTimer::timeout, this, &TMDIConsoleChild::ShowOutput);
    StartShell(shell.isEmpty() ? ConsoleShell() : shell);
    m_input->setFocus();
    // Accepted console options reach the open console at once.
    connect(&Options(), &OptionsState::changed, this, [this](TOptionId id) {
        if (QLatin1String(OptionDef(id).section) == QLatin1String("Console"))
            ApplySettings();
    });
}

TMDIConsoleChild::~TMDIConsoleChild() {
    StopShell();
    // The number is the info set's: a Save As of the output may have given it back already.
    if (const int n = m_output->InfoSet().UntitledIdx(); n > 0) {
        m_output->InfoSet().SetUntitledIdx(-1);
        FreeUntitled(n);
    }
}

void TMDIConsoleChild::ApplyLook() {
    m_output->setEdgeMode(QsciScintilla::EdgeNone);
    m_output->setCaretLineVisible(false);
    m_output->setPaper(Qt::black);
    m_output->setColor(QColor(192, 192, 192));
    QFont font(QStringLiteral("FixedSys"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    m_output->setFont(font);
    m_output->setMarginsBackgroundColor(Qt::black);
    m_output->setMarginWidth(0, 0);
    m_output->setMarginWidth(1, 0);
    m_output->setCaretForegroundColor(QColor(192, 192, 192));
    m_output->setReadOnly(true);
    // A log needs no colouring in the background: with it, every long output kept Scintilla's idle
    // work running for as long as the window was open.
    m_output->SendScintilla(QsciScintillaBase::SCI_SETIDLESTYLING,
                            static_cast<unsigned long>(QsciScintillaBase::SC_IDLESTYLING_NONE));
    m_output->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    ApplySettings();
}

void TMDIConsoleChild::ApplySettings() {
    // A key the user never set keeps the console look.
    OptionsState& o = Options();
    if (o.IsStored(TOptionId::Console_BgColor))
        m_output->setPaper(ColorToQColor(o.Get(Opt::Console_BgColor)));
    if (o.IsStored(TOptionId::Console_FontColor))
        m_output->setColor(ColorToQColor(o.Get(Opt::Console_FontColor)));
    if (o.IsStored(TOptionId::Console_FontName)) {
        QFont font(o.Get(Opt::Console_FontName));
        font.setStyleHint(QFont::Monospace);
        m_output->setFont(font);
    }
    if (o.IsStored(TOptionId::Console_ReadOnly))
        m_output->setReadOnly(o.Get(Opt::Console_ReadOnly));
}

void TMDIConsoleChild::StartShell(const QString& shell) {
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    m_process->setProcessEnvironment(env);
    // A session of its own with a terminal of its own as the controlling one: the interpreter's job
    // control works (it does not complain at start), closing the window ends the interpreter with
    // everything it started, and nothing reaches the program's own terminal. Input and output stay
    // on the pipes; what a program writes to the terminal itself is shown too.
    QByteArray slave;
    m_ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_ptyMaster >= 0 && ::grantpt(m_ptyMaster) == 0 && ::unlockpt(m_ptyMaster) == 0) {
        if (const char* name = ::ptsname(m_ptyMaster))
            slave = name;
    }
    if (slave.isEmpty() && m_ptyMaster >= 0) {
        ::close(m_ptyMaster);
        m_ptyMaster = -1;
    }
    if (m_ptyMaster >= 0) {
        ::fcntl(m_ptyMaster, F_SETFL, ::fcntl(m_ptyMaster, F_GETFL) | O_NONBLOCK);
        m_ptyNotifier = new QSocketNotifier(m_ptyMaster, QSocketNotifier::Read, this);
        connect(m_ptyNotifier, &QSocketNotifier::activated, this, [this] {
            char buf[4096];
            const ssize_t n = ::read(m_ptyMaster, buf, sizeof buf);
            if (n > 0)
                AddOutput(QByteArray(buf, qsizetype(n)));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                m_ptyNotifier->setEnabled(false);
        });
    }
    m_process->setChildProcessModifier([slave] {
        ::setsid();
        if (!slave.isEmpty()) {
            // the first terminal a session leader opens becomes its controlling terminal
            const int fd = ::open(slave.constData(), O_RDWR);
            if (fd >= 0) {
                struct termios t;
                if (::tcgetattr(fd, &t) == 0) {
                    t.c_lflag &= ~tcflag_t(ECHO);
                    ::tcsetattr(fd, TCSANOW, &t);
                }
                ::close(fd);
            }
        }
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TMDIConsoleChild::ReadOutput);
    connect(m_process, &QProcess::finished, this, [this] {
        ReadOutput();
        m_pid = 0;
    });
    m_process->start(shell, {QStringLiteral("-i")});
    if (m_process->waitForStarted(5000))
        m_pid = m_process->processId();
}

namespace {

// Ends every process of session `sid` (the interpreter's jobs have process groups of their own).
// A session's id is its leader's process id; it names no one else while any member remains.
void killSession(pid_t sid) {
    if (sid <= 0)
        return;
    ::kill(-sid, SIGKILL);
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        if (!isPid || pid <= 1)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const qsizetype close = s.lastIndexOf(')');
        if (close < 0)
            continue;
        // after the name: state, parent, process group, session
        const QList<QByteArray> fields = s.mid(close + 2).split(' ');
        if (fields.size() > 3 && fields.at(3).toInt() == sid)
            ::kill(pid, SIGKILL);
    }
}

} // namespace

void TMDIConsoleChild::StopShell() {
    if (!m_process)
        return;
    m_process->disconnect(this);
    const qint64 pid = m_process->state() != QProcess::NotRunning ? m_process->processId() : m_pid;
    killSession(pid_t(pid));
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    killSession(pid_t(pid)); // what was started meanwhile
    if (m_ptyNotifier) {
        m_ptyNotifier->setEnabled(false);
        delete m_ptyNotifier;
        m_ptyNotifier = nullptr;
    }
    if (m_ptyMaster >= 0) {
        ::close(m_ptyMaster);
        m_ptyMaster = -1;
    }
    m_pid = 0;
}

void TMDIConsoleChild::ReadOutput() {
    if (m_closing || !m_process)
        return;
    AddOutput(m_process->readAllStandardOutput());
}

void TMDIConsoleChild::AddOutput(const QByteArray& bytes) {
    if (m_closing || bytes.isEmpty())
        return;
    m_unshown += bytes;
    if (!m_showTimer->isActive())
        m_showTimer->start();
}

void TMDIConsoleChild::ShowOutput() {
    m_showTimer->stop();
    if (m_closing || m_unshown.isEmpty())
        return;
    QString text = m_decoder.decode(m_unshown);
    m_unshown.clear();
    text.remove(QLatin1Char('\r'));
    if (text.isEmpty())
        return;
    const qsizetype lastBreak = text.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0) {
        m_tail += text;
    } else {
        // (A search from -1 would start at the end again, and find the last break itself.)
        const qsizetype prevBreak = lastBreak > 0 ? text.lastIndexOf(QLatin1Char('\n'), lastBreak - 1) : -1;
        m_lastLine = prevBreak < 0 ? m_tail + text.left(lastBreak)
                                   : text.mid(prevBreak + 1, lastBreak - prevBreak - 1);
        m_tail = text.mid(lastBreak + 1);
    }
    const bool ro = m_output->isReadOnly();
    m_output->setReadOnly(false);
    m_output->append(text);
    m_output->setReadOnly(ro);
    m_output->setModified(false);
    // The last line at the top of the view, as far as the editor lets it.
    m_output->setFirstVisibleLine(m_output->lines());
    emit OutputAdded();
}

QString TMDIConsoleChild::LastOutputLine() const {
    return m_tail.isEmpty() ? m_lastLine : m_tail;
}

QStringList TMDIConsoleChild::History() const {
    QStringList items;
    for (int i = 0; i < m_input->count(); ++i)
        items << m_input->itemText(i);
    return items;
}

void TMDIConsoleChild::AddToHistory(const QString& text) {
    if (text.isEmpty())
        return;
    for (int i = 0; i < m_input->count(); ++i) {
        if (m_input->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            m_input->removeItem(i);
            break;
        }
    }
    m_input->insertItem(0, text);
    while (m_input->count() > kHistoryMax)
        m_input->removeItem(m_input->count() - 1);
    m_input->setCurrentIndex(0);
    m_input->setEditText(text);
}

void TMDIConsoleChild::SubmitInput(const QString& text) {
    const QString trimmed = text.trimmed();
    AddToHistory(trimmed);
    if (trimmed.compare(QLatin1String("exit"), Qt::CaseInsensitive) == 0) {
        if (!m_closing)
            close();
        return;
    }
    if (trimmed.compare(QLatin1String("cls"), Qt::CaseInsensitive) == 0) {
        // Cleared here, with the prompt kept; the interpreters here have no such command, so the line
        // goes nowhere (it would only come back as "cls: not found"). What was read before is cleared
        // with the rest.
        ShowOutput();
        const QString prompt = LastOutputLine();
        const bool ro = m_output->isReadOnly();
        m_output->setReadOnly(false);
        m_output->setText(QStringLiteral("\n") + prompt);
        m_output->setReadOnly(ro);
        m_output->setModified(false);
        m_output->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    } else if (m_process && m_process->state() == QProcess::Running) {
        m_process->write(text.toUtf8() + '\n');
    }
    m_input->lineEdit()->selectAll();
}

bool TMDIConsoleChild::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_input || watched == m_input->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SubmitInput(m_input->currentText());
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void TMDIConsoleChild::closeEvent(QCloseEvent* e) {
    // A console never asks to save; the interpreter and all it started end with the window.
    m_closing = true;
    StopShell();
    QMdiSubWindow::closeEvent(e);
}
