#pragma once
#include <QString>
#include <QStringList>

// Compile-and-run of the current Java file: a shell script written to the program's private temporary
// folder and run in the user's terminal.

struct TJavaKit {
    QString home;    // the kit's folder, without trailing "/"; empty when there is none
    QString version; // from the kit's "release" file, "(N/A)" when it names none
    bool valid() const { return !home.isEmpty(); }
};

// The kit that $JAVA_HOME names when it holds bin/javac, else /usr/lib/jvm/default-java when that
// does, else the kit of the first javac on $PATH; `javaHome`, `fallback` and `searchPath` stand for
// those three (tests pass their own).
TJavaKit FindJavaKit(const QString& javaHome,
                     const QString& fallback = QStringLiteral("/usr/lib/jvm/default-java"),
                     const QString& searchPath = QString());
TJavaKit FindJavaKit();

inline constexpr const char* kJavaToolTitleSuffix = "JavaCompiler PlugIn 1.4";

struct TJavaRun {
    QString source;      // the .java file
    QString className;   // its file name with the first ".java" (any capitals) removed
    QString classFile;   // the source with the extension ".class"
    QString folder;      // the source's folder
    bool compile = true; // false when the class file exists and is not older than the source
};
TJavaRun PlanJavaRun(const QString& source);

// The text in single quotes for sh: every "'" becomes '\'' so nothing in it is expanded.
QString ShellQuote(const QString& text);

// The script's text: title, compile (or the note that compiling is skipped), run with `parameters`
// (split like a command line, each one quoted), wait for Enter, delete itself.
QString JavaRunScript(const TJavaRun& run, const TJavaKit& kit, const QString& title,
                      const QString& parameters);

// Writes the script to a new file in the private temporary folder (mode 0700); its path, or empty
// with `error` set.
QString WriteJavaRunScript(const TJavaRun& run, const QString& text, QString* error = nullptr);
