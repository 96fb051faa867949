#pragma once
#include "qfUnits/qfColor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Token attributes and attribute schemes of the highlighters.
//
// Every highlighter component of the data module ("SynCSSSyn", "SynPHPSynDef", ...) is a scheme: an
// ordered list of named token attributes ("Comment", "String", "Key", ...) with a foreground, a
// background and a font style. The names are the ones stored in the highlighter colour files and used
// by the spell checker, the exporters and the bracket matcher, so they never change. Editors do not
// own colours: an editor's lexer takes them from the schemes it is built from and follows their
// changes (see SynHighlighters.h).
//
// Multi-language highlighters ("SynHTMLSyn", "SynPHPSyn", "SynPHP2Syn") have no attributes of their
// own; they name the default scheme and the embedded schemes they combine.

// Font style bits as stored in the colour files.
enum TSynFontStyle : int {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

struct TSynHighlighterAttribute {
    QString name;
    TColor foreground = clNone; // clNone: the editor's font colour
    TColor background = clNone; // clNone: the editor's background
    int style = 0;              // TSynFontStyle bits
};

class TSynAttributeScheme : public QObject {
    Q_OBJECT
public:
    // A single-language scheme with its attributes in their order.
    TSynAttributeScheme(const QString& componentName, const QList<TSynHighlighterAttribute>& attributes,
                        QObject* parent = nullptr);
    // A multi-language scheme: the default scheme and the embedded ones (by component name), each
    // with its scheme name as the component shows it ("CSS Code", "PHP Code", ...).
    struct TSubScheme {
        QString componentName;
        QString schemeName;
    };
    TSynAttributeScheme(const QString& componentName, const QString& defaultComponent,
                        const QList<TSubScheme>& schemes, QObject* parent = nullptr);

    QString componentName() const { return objectName(); }
    bool isMulti() const { return m_multi; }
    const QString& defaultComponent() const { return m_default; }
    const QList<TSubScheme>& subSchemes() const { return m_schemes; }

    // Default file filter ("text|masks"), empty when the component has none.
    const QString& defaultFilter() const { return m_filter; }
    void setDefaultFilter(const QString& f) { m_filter = f; }

    int attributeCount() const { return int(m_attributes.size()); }
    const TSynHighlighterAttribute& attribute(int i) const { return m_attributes.at(i); }
    // Index of the attribute of that name (compared without case), -1 when there is none.
    int indexOf(const QString& name) const;
    const TSynHighlighterAttribute* find(const QString& name) const;
    QStringList attributeNames() const;

    // Changing an attribute notifies every editor coloured from this scheme.
    void setAttribute(int i, const TSynHighlighterAttribute& a);
    void setForeground(const QString& name, TColor c);
    void setBackground(const QString& name, TColor c);
    void setStyle(const QString& name, int style);

    // Colour files (DataDir/Highlighters/<component name>.dat): one INI section per attribute, named
    // after it, with Background and Foreground (decimal colour values, 536870911 for none) and Style
    // (the font style bits). Loading applies each key present; a section without keys leaves its
    // attribute alone. False when the file cannot be read or written (nothing changes then).
    bool LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path) const;

signals:
    void changed();

private:
    bool m_multi = false;
    QString m_default;
    QList<TSubScheme> m_schemes;
    QString m_filter;
    QList<TSynHighlighterAttribute> m_attributes;
};

// Creates every highlighter component with its built-in attributes and colours as children of
// `parent`, in the data module's component order: SynAsmSyn, SynCppSyn, SynCSSSyn, SynHTMLSyn,
// SynHTMLSynDef, SynHTMLSynGray, SynIniSyn, SynJavaSyn, SynJScriptSyn, SynPasSyn, SynPerlSyn,
// SynPHPSyn, SynPHP2Syn, SynPHPSynDef, SynPHPSyn_OLD, SynPythonSyn, SynSQLSyn, SynXMLSyn.
QList<TSynAttributeScheme*> CreateDefaultSchemes(QObject* parent);

// Looks a scheme up by component name (without case) among the children of `owner`.
TSynAttributeScheme* FindScheme(const QObject* owner, const QString& componentName);
