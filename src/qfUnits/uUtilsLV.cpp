#include "qfUnits/uUtilsLV.h"

#include "qfUnits/qfCodec.h"

#include <QFileInfo>
#include <QHash>

#include <exception>

namespace {

struct Row {
    const char* key;
    const char* description;
    const char* masks;
};

// The masks of PICs (*.rgba) and GFXs (*.dib) hold a repeated entry; stored files and the options
// page show them that way, so they stay.
const Row kDefaults[] = {
    {"ASM", "Assembler Datei", "*.asm;*.abs;"},
    {"CSS", "CSS Datei", "*.css;"},
    {"CPP", "C++ Datei", "*.c;*.cpp;*.h;*.hpp;"},
    {"DIC", "Dictionary", "*.dic;"},
    {"HTML", "HTML Datei", "*.htm;*.html;*.?htm;*.htm?;*.*htm*;"},
    {"IFPS", "Pascal Script", "*.pas;*.ifps;"},
    {"INI", "Ini Datei", "*.ini;*.inf;"},
    {"Java", "Java Datei", "*.java;"},
    {"JScript", "Javascript Datei", "*.js;"},
    {"PAS", "Pascal Datei", "*.pas;*.dfm;*.dpr;*.dpk;*.bpg;"},
    {"Perl", "Perl Datei", "*.pl;*.pm;*.cgi;"},
    {"PHP", "PHP Datei", "*.php;*.php3;*.php4;*.phtml;*.inc;"},
    {"PHP2", "PHP / HTML Datei", "*.php;*.phtml;*.htm;*.html;"},
    {"Python", "Python Datei", "*.py;"},
    {"RTF", "Richtext Datei", "*.rtf;"},
    {"SQL", "SQL Datei", "*.sql;"},
    {"TXT", "Text Datei", "*.txt;"},
    {"XML", "XML/XSL Datei", "*.xml;*.xsl;*.xslt;*.xsd;*.dtd;*.manifest;"},
    {"XSL", "XSL/XML Datei", "*.xsl;*.xml;*.xslt;*.xsd;*.dtd;"},
    {"ALL", "Alle Dateien", "*.*;"},
    {"Other", "Andere Dateien", "*.txt;*.dat;*.log;*.dic;"},
    {"Project", "Lorvin Projekt", "*.lvp;"},
    {"IMGs", "Image", "*.bmp;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.gif;*.ico;*.emf;*.wmf;"},
    // Only what the picture readers can read (our PCX and Targa readers, Qt's and its plug-ins').
    {"PICs", "Picture", "*.icb;*.pcx;*.tga;*.tif;*.tiff;*.win;*.vst;*.vda;"},
    {"GFXs", "Graphic", "*.rle;*.dib;*.pbm;*.pgm;*.png;*.ppm;"},
    {"BMP", "Windows Bitmap", "*.bmp;"},
    {"JPG", "JPG Graphik", "*.jpg;*.jpeg;"},
    {"GIF", "CompuServe Graphics Interchange", "*.gif;"},
    {"EMF", "Enhanced Meta File", "*.emf;"},
    {"ICO", "Icon Datei", "*.ico;"},
    {"TIF", "Tagged Image File Format", "*.tif;*.tiff;"},
    {"PNG", "Portable Network Graphics", "*.png;"},
    {"TGA", "Truevision Targa", "*.tga;"},
};

QStringList& table() {
    static QStringList rows;
    return rows;
}

// Key of a name=value line: the text before the first "=" (the whole line when there is none).
QString nameOf(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

qsizetype indexOfName(const QStringList& rows, const QString& key) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& r = rows[i];
        const qsizetype eq = r.indexOf(u'=');
        if (eq >= 0 && QStringView(r).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString valueOf(const QString& key) {
    const QStringList& rows = FileTypes();
    const qsizetype i = indexOfName(rows, key);
    if (i < 0)
        return {};
    const QString& r = rows[i];
    return r.mid(r.indexOf(u'=') + 1);
}

// Field n (0-based) of a "|"-separated value; empty when the value has fewer fields.
QString token(const QString& value, int n) {
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype bar = value.indexOf(u'|', start);
        if (bar < 0)
            return {};
        start = bar + 1;
    }
    const qsizetype bar = value.indexOf(u'|', start);
    return bar < 0 ? value.mid(start) : value.mid(start, bar - start);
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

// "Description (a b)" for Qt from a description (its own "(...)" suffix dropped) and a mask list.
QString qtEntry(QString description, const QString& masks) {
    description = description.trimmed();
    // A closing "(*.a;*.b)" is the mask list shown to the user; Qt shows its own from the patterns.
    // Other text in parentheses belongs to the description.
    if (description.endsWith(u')')) {
        const qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0 && description.indexOf(u'*', open) > open)
            description = description.left(open).trimmed();
    }
    QStringList patterns;
    for (const QString& m : masks.split(u';', Qt::SkipEmptyParts)) {
        QString p = m.trimmed();
        if (p.isEmpty())
            continue;
        // "*.*" means every file; Qt's "*.*" would skip names without a dot.
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
        if (!patterns.contains(p))
            patterns.append(p);
    }
    if (patterns.isEmpty())
        return {};
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace

QStringList& FileTypes() {
    static const bool initialised = [] {
        InitDefaultFileTypes();
        return true;
    }();
    Q_UNUSED(initialised);
    return table();
}

void InitDefaultFileTypes() {
    for (const Row& r : kDefaults)
        SetFileType(QString::fromUtf8(r.key), QString::fromUtf8(r.description), QString::fromUtf8(r.masks));
}

bool SetFileType(const QString& key, const QString& description, const QString& masks) {
    try {
        if (key.isEmpty() || key.contains(u'=') || description.contains(u'|') || hasLineBreak(key) ||
            hasLineBreak(description) || hasLineBreak(masks))
            return false;
        QString m = masks;
        if (!m.isEmpty() && !m.endsWith(u';'))
            m += u';';
        const QString value = description + u'|' + m;
        QStringList& rows = table();
        const qsizetype i = indexOfName(rows, key);
        if (i < 0)
            rows.append(key + u'=' + value);
        else
            rows[i] = nameOf(rows[i]) + u'=' + value;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadFileTypes(const QString& fileName) {
    if (!QFileInfo(fileName).isFile())
        return false;
    QString text;
    if (!qfCodec::readTextFile(fileName, text))
        return false;
    const QStringList lines = qfCodec::splitLines(text);
    // A key written twice takes the value of its first line.
    QHash<QString, QString> firstValue;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) {
            const QString k = line.left(eq).toCaseFolded();
            if (!firstValue.contains(k))
                firstValue.insert(k, line.mid(eq + 1));
        }
    }
    QStringList& rows = FileTypes();
    // Every line of the file is merged: the options dialog writes the whole table, including the rows
    // the user added behind the built-in ones.
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue; // no "=", or "=" as the first character
        const QString key = line.left(eq);
        const QString value = firstValue.value(key.toCaseFolded());
        if (value.isEmpty())
            continue;
        const qsizetype i = indexOfName(rows, key);
        if (i >= 0)
            rows[i] = nameOf(rows[i]) + u'=' + value;
        else
            rows.append(line);
    }
    return true;
}

bool SaveFileTypes(const QString& fileName, QString* error) {
    QString text;
    for (const QString& r : FileTypes())
        text += r + QStringLiteral("\r\n");
    return qfCodec::writeTextFile(fileName, text, true, error);
}

QString GetFileTypeDescription(const QString& key) {
    return token(valueOf(key), 0);
}

QString GetFileTypeRawMasks(const QString& key) {
    return token(valueOf(key), 1);
}

QString TrimMaskList(const QString& masks) {
    QString m = masks;
    if (m.endsWith(u';'))
        m.chop(1);
    return m.trimmed();
}

QString GetFileTypeMasks(const QString& key) {
    return TrimMaskList(GetFileTypeRawMasks(key));
}

QString FormatFileTypeFilter(const QString& key) {
    const QString raw = GetFileTypeRawMasks(key);
    return GetFileTypeDescription(key) + QStringLiteral(" (") + TrimMaskList(raw) + QStringLiteral(")|") +
           raw;
}

QString GetFileTypeFilter(const QString& key, bool addBar) {
    try {
        if (TrimMaskList(GetFileTypeRawMasks(key)).isEmpty())
            return {};
        QString f = FormatFileTypeFilter(key).trimmed();
        if (addBar && !f.isEmpty())
            f += u'|';
        return f;
    } catch (const std::exception&) {
        return {};
    }
}

QString GetFileTypeQtFilter(const QString& key) {
    if (TrimMaskList(GetFileTypeRawMasks(key)).isEmpty())
        return {};
    return qtEntry(GetFileTypeDescription(key), GetFileTypeRawMasks(key));
}

QString FileFilterToQt(const QString& barFilter) {
    const QStringList parts = barFilter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString e = qtEntry(parts[i], parts[i + 1]);
        if (!e.isEmpty())
            entries.append(e);
    }
    return entries.join(QStringLiteral(";;"));
}
