#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

// Runs PHP scripts through the runner program lorvin-phprun, one process per run: a script that
// loops, crashes or floods its output never takes the editor with it.
struct TPhpRunSettings {
    QString helper;                         // the runner program
    QString ini;                            // the runner's PHP settings file (empty: the engine's own)
    QString library;                        // the PHP embed library (empty: the runner's default)
    int timeoutMs = 30000;                  // a run that takes longer is ended
    qint64 outputCap = 256LL * 1024 * 1024; // output beyond this is dropped and the run ended
};

struct TPhpResult {
    QByteArray output; // what the script wrote
    QString message;   // why the run failed (empty when it ran); already in the user's language
    bool ok = false;   // the runner ran the script to its end (a PHP error still counts as a run)
    bool timedOut = false;
    bool truncated = false;
    int exitCode = 0;
};

using TPhpVariables = QList<QPair<QString, QString>>;

class TPhpRunner : public QObject {
    Q_OBJECT
public:
    explicit TPhpRunner(TPhpRunSettings settings, QObject* parent = nullptr);
    ~TPhpRunner() override;

    // Starts a run; Finished follows once, also when it could not start. A run still going is ended
    // first (its Finished does not come).
    void Start(const QString& script, const TPhpVariables& variables);
    bool IsRunning() const;
    // Ends a running script (Finished follows with the message of `reason`).
    void Abort();

    // Runs to the end before returning (tests, benchmarks); no event loop is needed.
    static TPhpResult RunBlocking(const TPhpRunSettings& settings, const QString& script,
                                  const TPhpVariables& variables);
    // The runner's arguments for a script and its variables.
    static QStringList Arguments(const TPhpRunSettings& settings, const QString& script,
                                 const TPhpVariables& variables);

    // Texts of the failure messages (set from the language file by the preview).
    static inline QString TimeoutText = QStringLiteral("Das PHP-Skript wurde nach %1 Sekunden abgebrochen.");
    static inline QString StartText = QStringLiteral("Der PHP-Interpreter konnte nicht gestartet werden: %1");
    static inline QString CrashText = QStringLiteral("Der PHP-Interpreter wurde unerwartet beendet (%1).");
    static inline QString CapText =
        QStringLiteral("Die Ausgabe des PHP-Skripts war zu groß und wurde gekürzt.");

signals:
    void Finished(const TPhpResult& result);

private:
    void finish();
    void collect();

    TPhpRunSettings m_settings;
    QPointer<QProcess> m_process;
    QTimer m_timer;
    TPhpResult m_result;
};

// The HTML text's byte encoding for the browser: "UTF-8" when the bytes are valid UTF-8, else
// "windows-1252" (every byte is a character there).
QByteArray PreviewCharset(const QByteArray& bytes);
