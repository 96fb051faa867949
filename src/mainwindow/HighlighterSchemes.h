#pragma once
#include "platform/syn/SynAttributes.h"

#include <QHash>
#include <QList>
#include <QString>

// The user's highlighter colours: one colour file per highlighter component below
// DataDir/Highlighters, loaded into the data module's schemes at start and written by the options
// dialog's accept.

// DataDir/Highlighters (without the trailing "/").
QString HighlighterSchemeFolder();
// Loads the file of every scheme that has one; false when the folder cannot be made.
bool LoadHighlighterSchemes(const QList<TSynAttributeScheme*>& schemes, const QString& folder);
// Writes the file of every scheme; false when the folder cannot be made or a file not written
// (`failed` lists the component names).
bool SaveHighlighterSchemes(const QList<TSynAttributeScheme*>& schemes, const QString& folder,
                            QStringList* failed = nullptr);

// The scheme whose attributes the colour page edits for a highlighter component: the PHP part of the
// PHP highlighters, the HTML part of the HTML highlighter, the component itself otherwise. Null when
// the component is missing or has no attributes.
TSynAttributeScheme* EditableHighlighter(TSynAttributeScheme* component,
                                         const QList<TSynAttributeScheme*>& all);

// The attributes of every scheme at one moment, to go back to.
class THighlighterSnapshot {
public:
    void Take(const QList<TSynAttributeScheme*>& schemes);
    // Gives every scheme of the snapshot its attributes back (only where they differ).
    void Restore(const QList<TSynAttributeScheme*>& schemes) const;
    bool IsEmpty() const { return m_attributes.isEmpty(); }

private:
    QHash<QString, QList<TSynHighlighterAttribute>> m_attributes;
};

// A short text in the language of a highlighter index (1..14) that shows most of its token kinds.
QString HighlighterSampleText(int highlighterIndex);
