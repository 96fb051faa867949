/*
 * Prepares compiling and running a Java source file through a generated shell script. FindJavaKit
 * picks the kit, PlanJavaRun derives the class name and whether compiling is needed, JavaRunScript
 * turns both into text, and WriteJavaRunScript stores it as an executable file. Nothing is started
 * here. JavaRunScript does not check the kit, so the caller must test valid() first.
 */
#include "tools/toolsmenu/JavaTool.h"

#include "qfUnits/qfSomeFunctions.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

// Both programs are required, so a plain runtime without javac is not accepted.
bool isKit(const QString& home) {
    return !home.isEmpty() && QFileInfo(home + QStringLiteral("/bin/javac")).isExecutable() &&
           QFileInfo(home + QStringLiteral("/bin/java")).isExecutable();
}

// Takes the value with or without quotes: JAVA_VERSION="17.0.9" gives 17.0.9. The multiline option
// lets "^" and "$" match at any line of the file, not just at its ends.
QString kitVersion(const QString& home) {
    QFile f(home + QStringLiteral("/release"));
    if (f.open(QIODevice::ReadOnly) && f.size() < 64 * 1024) {
        static const QRegularExpression re(QStringLiteral("^JAVA_VERSION=\"?([^\"\\r\\n]*)\"?\\s*$"),
                                           QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(f.readAll()));
        if (m.hasMatch() && !m.captured(1).trimmed().isEmpty())
            return m.captured(1).trimmed();
    }
    return QStringLiteral("(N/A)");
}

// A lone "/" is kept, since removing it would turn the root folder into an empty path.
QString withoutTrailingSlash(QString p) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

const QString kDashes = QString(38, QLatin1Char('-'));

} // namespace

TJavaKit FindJavaKit(const QString& javaHome, const QString& fallback, const QString& searchPath) {
    // An empty candidate fails isKit, so an unset variable simply passes on to the next choice.
    for (const QString& candidate : {javaHome, fallback}) {
        const QString home = withoutTrailingSlash(candidate);
        if (isKit(home))
            return {home, kitVersion(home)};
    }
    // The first javac on the search path: its real file lies in the kit's bin folder (the system's
    // alternatives link it there).
    for (const QString& dir : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo javac(dir + QStringLiteral("/javac"));
        if (!javac.isFile() || !javac.isExecutable())
            continue;
        // Resolving links leads from the search path to the kit: /usr/bin/javac linked to
        // /opt/jdk/bin/javac gives /opt/jdk. Without it the home would come out as /usr.
        const QFileInfo real(javac.canonicalFilePath());
        const QString home = withoutTrailingSlash(QFileInfo(real.absolutePath()).absolutePath());
        if (real.absolutePath().endsWith(QStringLiteral("/bin")) && isKit(home))
            return {home, kitVersion(home)};
    }
    return {};
}

TJavaKit FindJavaKit() {
    return FindJavaKit(qEnvironmentVariable("JAVA_HOME"), QStringLiteral("/usr/lib/jvm/default-java"),
                       qEnvironmentVariable("PATH"));
}

TJavaRun PlanJavaRun(const QString& source) {
    const QFileInfo fi(source);
    TJavaRun run;
    run.source = fi.absoluteFilePath();
    run.folder = fi.absolutePath();
    run.className = fi.fileName();
    // Only the first ".java" goes, wherever it stands: "Main.java" gives "Main", but "A.java.java"
    // gives "A.java".
    const qsizetype at = run.className.indexOf(QLatin1String(".java"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        run.className.remove(at, 5);
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    run.classFile = run.folder + QLatin1Char('/') + base + QStringLiteral(".class");
    const QFileInfo cls(run.classFile);
    // Equal times count as up to date. A missing class file always means compiling.
    run.compile = !(cls.isFile() && cls.lastModified() >= fi.lastModified());
    return run;
}

// The quoted text is closed, an escaped quote added and the quoting reopened: it's becomes
// 'it'\''s'.
QString ShellQuote(const QString& text) {
    QString q = text;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString JavaRunScript(const TJavaRun& run, const TJavaKit& kit, const QString& title,
                      const QString& parameters) {
    const QString bin = kit.home + QStringLiteral("/bin/");
    QStringList l;
    // printf rather than echo for what comes from outside: echo of some shells reads backslashes.
    const QString print = QStringLiteral("printf '%s\\n' ");
    // The change of folder matters because java by default looks for classes in the current
    // folder; running the class elsewhere would not find it.
    l << QStringLiteral("#!/bin/sh") << print + ShellQuote(title)
      << QStringLiteral("echo ") + ShellQuote(kDashes)
      << QStringLiteral("cd ") + ShellQuote(run.folder) + QStringLiteral(" || exit 1")
      << print + ShellQuote(QStringLiteral(">> Datei: ") + run.source + QLatin1Char(' '))
      << QStringLiteral("echo ") + ShellQuote(kDashes);
    if (!run.compile) {
        l << QStringLiteral("echo '>> Kompilieren wird uebersprungen.'");
    } else {
        l << QStringLiteral("echo '>> Datei wird kompiliert ...'")
          << ShellQuote(bin + QStringLiteral("javac")) + QLatin1Char(' ') + ShellQuote(run.source);
    }
    QString java = ShellQuote(bin + QStringLiteral("java")) + QLatin1Char(' ') + ShellQuote(run.className);
    // Splitting happens here and each piece is quoted afterwards, so the shell neither splits
    // again nor expands "*" or "$".
    for (const QString& p : QProcess::splitCommand(parameters))
        java += QLatin1Char(' ') + ShellQuote(p);
    // The wait for Enter keeps the output readable in a terminal that closes with the script.
    // Deletion comes after it, as the last command.
    l << QStringLiteral("echo '>> Datei wird ausgefuehrt ...'")
      << QStringLiteral("echo ") + ShellQuote(kDashes) << java << QStringLiteral("echo '>>'")
      << QStringLiteral("echo '>> Ende.'") << QStringLiteral("printf '%s' 'Weiter mit der Eingabetaste ... '")
      << QStringLiteral("read -r _") << QStringLiteral("rm -f -- \"$0\"");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString WriteJavaRunScript(const TJavaRun& run, const QString& text, QString* error) {
    QString name = run.className;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QTemporaryFile f(GetTempDir() + QLatin1Char('/') + name + QStringLiteral("-XXXXXX.sh"));
    // Otherwise the file would vanish when `f` goes out of scope, before a terminal could run it.
    // From here on the script removes itself.
    f.setAutoRemove(false);
    const QByteArray bytes = text.toUtf8();
    if (!f.open() || f.write(bytes) != bytes.size() || !f.flush()) {
        // The message is fetched before the file is removed, because removing can replace the
        // error state.
        if (error)
            *error = f.errorString();
        if (!f.fileName().isEmpty())
            f.remove();
        return {};
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return f.fileName();
}
