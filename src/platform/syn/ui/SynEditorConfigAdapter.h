#pragma once
#include "platform/syn/SynEditorConfig.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class TSynMemo;

// The first installed family of `wanted` and the usual fixed-pitch families, else the system's
// fixed-pitch font: a settings file made on another system names fonts this one may not have.
QFont SynEditorFont(const QString& wanted, int pointSize);

// Puts a configuration into one editor: font and colours, gutter, tabs, wrapping, marks. Everything
// the configuration does not name is set to the editor's fixed behaviour, so nothing of an earlier
// configuration survives. The bracket marks are kept with the editor (SynBracketMarks).
void ApplyEditorConfig(TSynMemo* memo, const TEditorConfig& config);

// The bracket-mark part of the configuration an editor was given last.
struct TSynBracketMarks {
    bool on = true;
    QColor colour;
};
TSynBracketMarks SynBracketMarks(const TSynMemo* memo);

// Keeps the open editors on the accepted options: several option changes in a row make one pass, and
// each pass gives each editor the configuration once. The editors come from the owner's list.
class TEditorConfigAdapter : public QObject {
    Q_OBJECT
public:
    using TEditorList = std::function<QList<TSynMemo*>()>;
    TEditorConfigAdapter(TEditorList editors, QObject* parent);

    // The configuration of the accepted options.
    static TEditorConfig Current();
    // Applies a waiting change now (nothing when none waits); the queued pass then finds nothing.
    void Flush();
    // Gives one (new) editor the current configuration.
    void Apply(TSynMemo* memo);

signals:
    // After an editor got the configuration.
    void applied(TSynMemo* memo);

private:
    void schedule();

    TEditorList m_editors;
    bool m_pending = false;
};
