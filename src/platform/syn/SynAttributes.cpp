/*
 * Holds the colours and font styles of the highlighters, reads and writes them as INI files, and
 * builds the default set. CreateDefaultSchemes starts each attribute list with attrs, adjusts
 * entries with set and hands the list to a scheme owned by the given parent. From then on a scheme
 * is changed by its setters or LoadFromFile, which emit changed after they have stored values.
 * Schemes refer to each other by component name only, and FindScheme turns such a name into an
 * object.
 */
#include "platform/syn/SynAttributes.h"

#include "qfUnits/IniStreams.h"

#include <QFileInfo>

TSynAttributeScheme::TSynAttributeScheme(const QString& componentName,
                                         const QList<TSynHighlighterAttribute>& attributes, QObject* parent)
    : QObject(parent), m_attributes(attributes) {
    setObjectName(componentName);
}

// The attribute list stays empty here, so indexOf gives -1 for any name, the setters do nothing,
// and loading a readable file succeeds without emitting changed.
TSynAttributeScheme::TSynAttributeScheme(const QString& componentName, const QString& defaultComponent,
                                         const QList<TSubScheme>& schemes, QObject* parent)
    : QObject(parent), m_multi(true), m_default(defaultComponent), m_schemes(schemes) {
    setObjectName(componentName);
}

// The lookup behind find and the setters by name. Should two names differ only in case, the first
// one wins and the other can be reached by index only.
int TSynAttributeScheme::indexOf(const QString& name) const {
    for (int i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer leads into m_attributes and is not a copy. Use it before the scheme is changed or
// destroyed, because a write to the implicitly shared list may move the entries to a new buffer.
const TSynHighlighterAttribute* TSynAttributeScheme::find(const QString& name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_attributes[i];
}

QStringList TSynAttributeScheme::attributeNames() const {
    // Position i in the result is the name of attribute(i).
    QStringList l;
    for (const auto& a : m_attributes)
        l << a.name;
    return l;
}

// Replaces the whole entry, its name included. The name is both the lookup key and the INI
// section, so passing a different one cuts the attribute off from values already saved. An index
// out of range is ignored without a signal.
void TSynAttributeScheme::setAttribute(int i, const TSynHighlighterAttribute& a) {
    if (i < 0 || i >= m_attributes.size())
        return;
    m_attributes[i] = a;
    emit changed();
}

// An unknown name is ignored without a signal. A known one emits changed even when the colour is
// the same as before.
void TSynAttributeScheme::setForeground(const QString& name, TColor c) {
    const int i = indexOf(name);
    if (i >= 0) {
        m_attributes[i].foreground = c;
        emit changed();
    }
}

void TSynAttributeScheme::setBackground(const QString& name, TColor c) {
    const int i = indexOf(name);
    if (i >= 0) {
        m_attributes[i].background = c;
        emit changed();
    }
}

void TSynAttributeScheme::setStyle(const QString& name, int style) {
    const int i = indexOf(name);
    if (i >= 0) {
        // Bits outside the four font styles are dropped: 19 (16 + 2 + 1) is stored as 3, bold and
        // italic.
        m_attributes[i].style = style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
        emit changed();
    }
}

// The result tells whether the file could be read, not whether it held anything usable: a file
// without matching sections returns true and leaves the scheme as it was.
bool TSynAttributeScheme::LoadFromFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return false;
    TIniStream ini;
    if (!ini.LoadFromFile(path))
        return false;
    // Set once a value has been applied, so that changed is emitted a single time after the loop,
    // when the attributes are complete, and not at all when nothing was applied.
    bool any = false;
    for (TSynHighlighterAttribute& a : m_attributes) {
        auto read = [&](const char* key, auto apply) {
            // A missing key is skipped here, so the attribute keeps its present value instead of
            // falling back to a default.
            if (!ini.ValueExists(a.name, QLatin1String(key)))
                return;
            bool ok = false;
            // Parsed as 64 bits so that signed and unsigned spellings of a 32-bit value are both
            // accepted: -1 and 4294967295 end up as the same colour bits. 4294967296 is out of
            // range and "abc" fails to parse; both leave the attribute alone.
            const qint64 v = ini.ReadString(a.name, QLatin1String(key), QString()).trimmed().toLongLong(&ok);
            if (ok && v >= INT32_MIN && v <= UINT32_MAX) {
                apply(v);
                any = true;
            }
        };
        read("Background", [&](qint64 v) { a.background = TColor(std::uint32_t(v)); });
        read("Foreground", [&](qint64 v) { a.foreground = TColor(std::uint32_t(v)); });
        read("Style", [&](qint64 v) { a.style = int(v) & (fsBold | fsItalic | fsUnderline | fsStrikeOut); });
    }
    if (any)
        emit changed();
    return true;
}

// Starts from an empty stream and does not read the existing file first. All three keys are
// written for each attribute, also where a colour is clNone, so loading the file later resets such
// colours too.
bool TSynAttributeScheme::SaveToFile(const QString& path) const {
    TIniStream ini;
    for (const TSynHighlighterAttribute& a : m_attributes) {
        ini.WriteInteger(a.name, QStringLiteral("Background"), a.background);
        ini.WriteInteger(a.name, QStringLiteral("Foreground"), a.foreground);
        ini.WriteInteger(a.name, QStringLiteral("Style"), a.style);
    }
    try {
        // A failed write arrives as an exception and is turned into the false result here, so
        // callers need no handler for it.
        ini.SaveToFile(path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TSynAttributeScheme* FindScheme(const QObject* owner, const QString& componentName) {
    if (!owner)
        return nullptr;
    // findChildren searches the whole tree below the owner, not just its direct children; the
    // owner itself is not considered.
    const auto all = owner->findChildren<TSynAttributeScheme*>();
    for (TSynAttributeScheme* s : all)
        if (s->objectName().compare(componentName, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

namespace {

using A = TSynHighlighterAttribute;

// The look every highlighter starts from: comments italic, keywords bold, everything else in the
// editor's own colours. The data module's settings are applied on top.
A attr(const QString& name) {
    // The names are compared whole and with case, so "Undefined Key" or "CDATA Section" stays
    // plain although "Key" and "Section" are bold.
    A a;
    a.name = name;
    if (name == QLatin1String("Comment") || name == QLatin1String("Documentation"))
        a.style = fsItalic;
    else if (name == QLatin1String("Key") || name == QLatin1String("Directive") ||
             name == QLatin1String("Section") || name == QLatin1String("Element Name"))
        a.style = fsBold;
    return a;
}

QList<A> attrs(const QStringList& names) {
    QList<A> l;
    for (const QString& n : names)
        l << attr(n);
    return l;
}

// A style of -1 keeps what attr chose, while 0 clears it. The background has no such value for
// keeping: leaving bg out sets it to clNone.
void set(QList<A>& l, const QString& name, TColor fg, int style = -1, TColor bg = clNone) {
    for (A& a : l)
        if (a.name == name) {
            a.foreground = fg;
            a.background = bg;
            if (style >= 0)
                a.style = style;
            return;
        }
    // Reached when the name is not in the list, such as a misspelt one. Debug builds stop here;
    // where assertions are compiled out the call has no effect.
    Q_ASSERT_X(false, "CreateDefaultSchemes", qPrintable(name));
}

TSynAttributeScheme* single(QObject* parent, const QString& name, const QList<A>& l,
                            const QString& filter = {}) {
    // The parent owns the scheme; with a null parent the caller has to delete it.
    auto* s = new TSynAttributeScheme(name, l, parent);
    s->setDefaultFilter(filter);
    return s;
}

} // namespace

// The returned list does not own the schemes. Component and attribute names are keys for
// FindScheme and for the sections of the colour files, so renaming one here detaches it from
// stored settings.
QList<TSynAttributeScheme*> CreateDefaultSchemes(QObject* parent) {
    QList<TSynAttributeScheme*> out;
    const QString htmlFilter = QStringLiteral("HTML Document (*.htm,*.html)|*.htm;*.html");
    const QString phpFilter =
        QStringLiteral("PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");

    // Assembler
    {
        auto l = attrs({"Comment", "Identifier", "Key", "Number", "Space", "String", "Symbol"});
        set(l, "Comment", clGreen, fsItalic);
        set(l, "Key", TColor(13762560), fsBold);
        set(l, "Number", TColor(4227327));
        set(l, "String", TColor(16744576));
        out << single(parent, "SynAsmSyn", l);
    }
    // C / C++
    {
        auto l = attrs({"Comment", "Directive", "Identifier", "Invalid Symbol", "Key", "Number", "Space",
                        "String", "Symbol"});
        set(l, "Comment", TColor(5271807), fsItalic);
        set(l, "Directive", clGreen, fsBold);
        set(l, "Invalid Symbol", clRed);
        set(l, "String", TColor(16738922));
        out << single(parent, "SynCppSyn", l, "C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp");
    }
    // CSS (standalone and inside <style>)
    {
        auto l = attrs({"Comment", "Key", "Number", "Property", "Space", "String", "Symbol", "Text",
                        "Undefined Property", "Value"});
        set(l, "Comment", clSilver, fsItalic);
        set(l, "Value", clGreen);
        // Selectors, property names and numbers ("#336699", "0px") stand out from plain text.
        set(l, "Key", clNavy, fsBold);
        set(l, "Property", clBlue);
        set(l, "Number", clGreen);
        set(l, "Undefined Property", clRed);
        out << single(parent, "SynCSSSyn", l);
    }
    // HTML with JavaScript and CSS
    out << new TSynAttributeScheme("SynHTMLSyn", "SynHTMLSynDef",
                                   {{"SynJScriptSyn", "Jave Code"}, {"SynCSSSyn", "CSS Code"}}, parent);
    // Shared by the coloured and the gray HTML scheme, so both have the same attributes at the
    // same indexes.
    const QStringList htmlNames = {"Comment", "Escape", "Identifier",    "Key",  "Space",
                                   "Symbol",  "Text",   "Undefined Key", "Value"};
    {
        auto l = attrs(htmlNames);
        set(l, "Escape", clGray);
        set(l, "Comment", clSilver, fsItalic);
        set(l, "Key", TColor(11993088), fsBold);
        out << single(parent, "SynHTMLSynDef", l, htmlFilter);
    }
    {
        // The surroundings of PHP code in the "PHP ohne HTML" highlighter: all gray, no emphasis.
        auto l = attrs(htmlNames);
        // The style has to be cleared as well as the colour set, since attrs has already made
        // Comment italic and Key bold.
        for (A& a : l) {
            a.foreground = clGray;
            a.style = 0;
        }
        out << single(parent, "SynHTMLSynGray", l, htmlFilter);
    }
    // INI
    {
        auto l = attrs({"Comment", "Key", "Number", "Section", "Space", "String", "Symbol", "Text"});
        set(l, "Key", TColor(13762560));
        // Key was given only a colour, so it keeps the bold from attr, and Section is bold in the
        // editor's own colour.
        out << single(parent, "SynIniSyn", l);
    }
    // Java
    {
        auto l = attrs({"Comment", "Documentation", "Identifier", "Invalid Symbol", "Key", "Number", "Space",
                        "String", "Symbol"});
        set(l, "Comment", clGray, fsItalic);
        set(l, "Invalid Symbol", clRed, fsItalic);
        set(l, "Key", clNavy, fsBold);
        set(l, "Number", TColor(16749824));
        set(l, "String", TColor(345820));
        set(l, "Symbol", clGreen);
        out << single(parent, "SynJavaSyn", l);
    }
    // JavaScript
    {
        auto l = attrs({"Comment", "Identifier", "Key", "Number", "Space", "String", "Symbol"});
        set(l, "Comment", TColor(33023), fsItalic);
        set(l, "Identifier", clNavy);
        set(l, "Key", clBlue, fsBold);
        set(l, "String", clSilver);
        set(l, "Symbol", TColor(3684408));
        out << single(parent, "SynJScriptSyn", l);
    }
    // Pascal
    {
        auto l = attrs({"Assembler", "Comment", "Directive", "Identifier", "Key", "Number", "Space", "String",
                        "Symbol"});
        set(l, "Comment", clNavy, fsItalic);
        out << single(parent, "SynPasSyn", l);
    }
    // Perl
    {
        auto l = attrs({"Comment", "Identifier", "Invalid Symbol", "Key", "Number", "Operator", "Pragma",
                        "Space", "String", "Symbol", "Variable"});
        set(l, "Comment", TColor(33023), fsItalic);
        set(l, "Invalid Symbol", clRed);
        set(l, "String", clSilver);
        set(l, "Symbol", clNavy);
        out << single(parent, "SynPerlSyn", l, "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi");
    }
    // PHP inside HTML, and PHP with gray HTML around it
    out << new TSynAttributeScheme("SynPHPSyn", "SynHTMLSyn", {{"SynPHPSynDef", "PHP Code"}}, parent);
    // Differs from SynPHPSyn only in its default scheme. Both embed SynPHPSynDef, so a colour
    // changed there concerns both. The default of SynPHPSyn is itself a multi-language scheme, so
    // code that resolves defaults must be ready to follow more than one step.
    out << new TSynAttributeScheme("SynPHP2Syn", "SynHTMLSynGray", {{"SynPHPSynDef", "PHP Code"}}, parent);
    {
        auto l = attrs({"Comment", "Identifier", "Key", "Number", "Space", "String", "Symbol", "Variable"});
        set(l, "Comment", TColor(33023), fsItalic);
        set(l, "Identifier", clBlue);
        set(l, "Key", clBlue, fsBold);
        set(l, "Number", clNavy);
        set(l, "String", clMaroon);
        set(l, "Symbol", clNavy);
        set(l, "Variable", clPurple, fsBold);
        out << single(parent, "SynPHPSynDef", l, phpFilter);
        // Starts with the same values as SynPHPSynDef but holds its own list: a later change to
        // one scheme does not reach the other.
        out << single(parent, "SynPHPSyn_OLD", l, phpFilter);
    }
    // Python
    out << single(
        parent, "SynPythonSyn",
        attrs({"Comment", "Documentation", "Identifier", "Key", "Number", "Space", "String", "Symbol"}));
    // SQL
    {
        auto l = attrs({"Comment", "Exception", "Function", "Identifier", "Key", "Number", "Space", "String",
                        "Symbol", "Table Name", "Variable"});
        set(l, "Comment", TColor(4227327), fsItalic);
        set(l, "Exception", clNavy);
        set(l, "Function", clRed);
        set(l, "String", clGray);
        set(l, "Symbol", clBlue);
        set(l, "Table Name", clGreen);
        out << single(parent, "SynSQLSyn", l);
    }
    // XML
    {
        auto l = attrs({"Attribute Name", "Attribute Value", "CDATA Section", "Comment", "DOCTYPE Section",
                        "Element Name", "Entity Reference", "Namespace Attribute Name",
                        "Namespace Attribute Value", "Processing Instruction", "Space", "Symbol", "Text"});
        // No colours are set for this scheme; only Comment (italic) and Element Name (bold) differ
        // from plain text, both through attr.
        out << single(parent, "SynXMLSyn", l,
                      "XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
    }
    return out;
}
