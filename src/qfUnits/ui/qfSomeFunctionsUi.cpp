/*
 * Gives a widget keyboard focus when it can take it, and saves a Qt object's properties, columns
 * and items to a text file or applies such a file to an object. Saving walks the meta-object,
 * turns each value into an escaped record, encodes the whole text and commits it in one step.
 * Loading runs the same path backwards and applies each record as soon as it has been checked.
 * Both directions share one table of type names and one set of skipped properties, so a change on
 * one side needs its match on the other. Column records must come before item records, and an end
 * record must close the file.
 */
#include "qfUnits/ui/qfSomeFunctionsUi.h"

#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMetaProperty>
#include <QSaveFile>
#include <QTreeWidget>
#include <QWidget>
#include <set>

// True means that this call moved the focus: a control that already had it gives false, like a
// null, hidden or disabled one. The focus is checked again after the request because Qt may only
// remember it, for instance while the window is not active.
bool SafeSetFocus(QWidget* control) {
    if (!control || !control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus ||
        control->hasFocus())
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return control->hasFocus();
}

// ---- Component state files ------------------------------------------------------------------------
//
// One record per line, fields separated by TAB, each field escaped so that it holds no TAB, CR or LF:
//   LorvinComponent <TAB> 1
//   class <TAB> QTreeWidget          (must match the component when read back)
//   name <TAB> SignListView
//   prop <TAB> name <TAB> type <TAB> value        (bool, int, uint, int64, double, string, strings)
//   column <TAB> width <TAB> caption              (list views: one line per column, in order)
//   item <TAB> image index <TAB> check state <TAB> text of column 1 <TAB> ...
//   end
// Escapes: "\\" backslash, "\t" TAB, "\r" CR, "\n" LF, "\uXXXX" a character Windows-1252 lacks.
// A string list is one field whose entries are joined by "\x1F" before escaping (written "\u001F").

namespace {

// First field of the first line; deserialize refuses a text that starts with anything else.
const QString kMagic = QStringLiteral("LorvinComponent");

// Properties that describe placement or window state rather than content; never stored.
const std::set<QString>& skippedProperties() {
    // Built once, on the first call. Saving leaves these names out, while loading treats a file
    // that contains one as bad.
    static const std::set<QString> s = {QStringLiteral("objectName"), QStringLiteral("visible"),
                                        QStringLiteral("hidden"),     QStringLiteral("columnCount"),
                                        QStringLiteral("currentRow"), QStringLiteral("count")};
    return s;
}

QString escapeField(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            // The other control characters are escaped too, among them the 0x1F that separates the
            // entries of a string list.
            if (c.unicode() < 0x20 || !qfCodec::canEncode(QString(c)))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

bool unescapeField(const QString& s, QString& out) {
    out.clear();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i].unicode()) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 'u': {
            if (i + 4 >= s.size())
                return false;
            uint code = 0;
            // Each digit shifts the earlier ones up by four bits: 0041 gives 0, 0, 4 and then 4 *
            // 16 + 1 = 65, the letter A.
            for (qsizetype k = i + 1; k <= i + 4; ++k) {
                const int d = (s[k] >= '0' && s[k] <= '9')   ? s[k].unicode() - '0'
                              : (s[k] >= 'a' && s[k] <= 'f') ? s[k].unicode() - 'a' + 10
                              : (s[k] >= 'A' && s[k] <= 'F') ? s[k].unicode() - 'A' + 10
                                                             : -1;
                if (d < 0 || s[k].unicode() > 'f')
                    return false;
                code = code * 16 + static_cast<uint>(d);
            }
            out += QChar(static_cast<char16_t>(code));
            // Skips the four digits; the loop's own increment then moves on to the next character.
            i += 4;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// These names are part of the file format. An empty result marks a type that cannot be stored:
// serialize skips the property, and parseValue refuses an empty type name on loading.
QString typeName(const QMetaProperty& p) {
    switch (p.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::Int:
        return QStringLiteral("int");
    case QMetaType::UInt:
        return QStringLiteral("uint");
    case QMetaType::LongLong:
        return QStringLiteral("int64");
    case QMetaType::Double:
        return QStringLiteral("double");
    case QMetaType::QString:
        return QStringLiteral("string");
    case QMetaType::QStringList:
        return QStringLiteral("strings");
    default:
        return {};
    }
}

QString valueText(const QVariant& v, const QString& type) {
    if (type == QLatin1String("bool"))
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Seventeen significant digits are enough for any finite double to read back as exactly the
    // same value.
    if (type == QLatin1String("double"))
        return QString::number(v.toDouble(), 'g', 17);
    if (type == QLatin1String("strings"))
        return v.toStringList().join(QChar(0x1F));
    return v.toString();
}

// Each branch stores the exact C++ type that typeName stands for. When a number does not parse or
// is out of range, v is still assigned, so only the return value tells whether it may be used. A
// bool is true for "1" and false for any other text.
bool parseValue(const QString& text, const QString& type, QVariant& v) {
    bool ok = true;
    if (type == QLatin1String("bool"))
        v = text == QLatin1String("1");
    else if (type == QLatin1String("int"))
        v = text.toInt(&ok);
    else if (type == QLatin1String("uint"))
        v = text.toUInt(&ok);
    else if (type == QLatin1String("int64"))
        v = text.toLongLong(&ok);
    else if (type == QLatin1String("double"))
        v = text.toDouble(&ok);
    else if (type == QLatin1String("string"))
        v = text;
    else if (type == QLatin1String("strings"))
        v = text.isEmpty() ? QStringList() : text.split(QChar(0x1F));
    else
        return false;
    return ok;
}

// Fields are escaped before they are joined, so a raw TAB in a line is always a separator.
QString record(const QStringList& fields) {
    QStringList esc;
    esc.reserve(fields.size());
    for (const auto& f : fields)
        esc << escapeField(f);
    return esc.join('\t');
}

QString serialize(QObject* c) {
    QStringList lines;
    lines << record({kMagic, QStringLiteral("1")});
    lines << record({QStringLiteral("class"), QString::fromLatin1(c->metaObject()->className())});
    lines << record({QStringLiteral("name"), c->objectName()});
    const QMetaObject* mo = c->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        // The property must be writable as well as readable, because deserialize fails on one it
        // cannot write.
        if (!p.isStored() || !p.isWritable() || !p.isReadable() || skippedProperties().count(name))
            continue;
        const QString type = typeName(p);
        if (type.isEmpty())
            continue;
        lines << record({QStringLiteral("prop"), name, type, valueText(p.read(c), type)});
    }
    auto itemLine = [](int image, int check, const QStringList& texts) {
        QStringList f = {QStringLiteral("item"), QString::number(image), QString::number(check)};
        f << texts;
        return record(f);
    };
    // Only top-level tree items are written, without their children. Columns go first because the
    // reader refuses a column record after an item.
    if (auto* tree = qobject_cast<QTreeWidget*>(c)) {
        const int cols = tree->columnCount();
        for (int i = 0; i < cols; ++i)
            lines << record({QStringLiteral("column"), QString::number(tree->columnWidth(i)),
                             tree->headerItem() ? tree->headerItem()->text(i) : QString()});
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = tree->topLevelItem(i);
            QStringList texts;
            // Covers the wider of tree and item, so no text is lost. With 3 columns and an item
            // that has 2, the third field is empty.
            for (int col = 0; col < std::max(cols, it->columnCount()); ++col)
                texts << it->text(col);
            const QVariant img = it->data(0, qfImageIndexRole);
            const QVariant chk = it->data(0, Qt::CheckStateRole);
            // -1 means that the role was never set. Writing 0 for the check state instead would
            // give the item an unchecked box after loading.
            lines << itemLine(img.isValid() ? img.toInt() : -1, chk.isValid() ? chk.toInt() : -1, texts);
        }
    } else if (auto* list = qobject_cast<QListWidget*>(c)) {
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* it = list->item(i);
            const QVariant img = it->data(qfImageIndexRole);
            const QVariant chk = it->data(Qt::CheckStateRole);
            lines << itemLine(img.isValid() ? img.toInt() : -1, chk.isValid() ? chk.toInt() : -1,
                              {it->text()});
        }
    }
    // Lets the reader tell a complete file from one that was cut short.
    lines << QStringLiteral("end");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Applies the records to the component as they come; stops at the first bad one.
bool deserialize(QObject* c, const QString& text) {
    const QStringList lines = qfCodec::splitLines(text);
    // Splits at raw TABs first and unescapes afterwards; the other way round, a TAB inside a text
    // would be taken for a separator.
    auto fieldsOf = [](const QString& line, QStringList& out) {
        out.clear();
        for (const QString& raw : line.split('\t')) {
            QString f;
            if (!unescapeField(raw, f))
                return false;
            out << f;
        }
        return true;
    };
    QStringList f;
    if (lines.isEmpty() || !fieldsOf(lines[0], f) || f.size() != 2 || f[0] != kMagic ||
        f[1] != QLatin1String("1"))
        return false;
    auto* tree = qobject_cast<QTreeWidget*>(c);
    auto* list = qobject_cast<QListWidget*>(c);
    // The old contents are cleared only when the first column or item record arrives, and these
    // flags make sure that happens once for each kind.
    bool columnsStarted = false, itemsStarted = false;
    QStringList captions;
    for (qsizetype li = 1; li < lines.size(); ++li) {
        if (!fieldsOf(lines[li], f) || f.isEmpty())
            return false;
        const QString& kind = f[0];
        // Success is reported only here; lines after this record are not looked at.
        if (kind == QLatin1String("end"))
            return true;
        if (kind == QLatin1String("class")) {
            // The class name must match exactly, so a file saved from a base class does not load
            // into a derived one.
            if (f.size() != 2 || f[1] != QString::fromLatin1(c->metaObject()->className()))
                return false;
        } else if (kind == QLatin1String("name")) {
            if (f.size() != 2)
                return false;
            c->setObjectName(f[1]);
        } else if (kind == QLatin1String("prop")) {
            if (f.size() != 4)
                return false;
            const int idx = c->metaObject()->indexOfProperty(f[1].toLatin1().constData());
            if (idx < 0 || skippedProperties().count(f[1]))
                return false;
            const QMetaProperty p = c->metaObject()->property(idx);
            QVariant v;
            // The order matters: the type in the file must equal the property's current type
            // before the text is parsed, and only a parsed value is written.
            if (typeName(p) != f[2] || !parseValue(f[3], f[2], v) || !p.write(c, v))
                return false;
        } else if (kind == QLatin1String("column")) {
            bool ok = false;
            // With a wrong field count ok stays false, so the next check refuses the record before
            // f[2] is read.
            const int width = f.size() == 3 ? f[1].toInt(&ok) : 0;
            // The first column record clears the tree, which would throw away items read before
            // it.
            if (!tree || !ok || itemsStarted)
                return false;
            if (!columnsStarted) {
                columnsStarted = true;
                tree->clear();
                tree->setColumnCount(0);
            }
            // The column count grows with each record, and the width is set last because the
            // column must exist by then. For the second record the count becomes 2 and the width
            // goes to index 1.
            captions << f[2];
            tree->setColumnCount(static_cast<int>(captions.size()));
            tree->setHeaderLabels(captions);
            tree->setColumnWidth(static_cast<int>(captions.size()) - 1, width);
        } else if (kind == QLatin1String("item")) {
            bool ok1 = false, ok2 = false;
            if (f.size() < 3 || (!tree && !list))
                return false;
            const int image = f[1].toInt(&ok1);
            const int check = f[2].toInt(&ok2);
            // 0 to 2 are the values of Qt::CheckState and -1 stands for no check state, so the
            // casts below get valid values only.
            if (!ok1 || !ok2 || check < -1 || check > 2)
                return false;
            // Clearing a tree removes its items but keeps the header, so the columns just read
            // survive.
            if (!itemsStarted) {
                itemsStarted = true;
                if (tree)
                    tree->clear();
                else
                    list->clear();
            }
            const QStringList texts = f.mid(3);
            if (tree) {
                // Passing the tree as parent appends the item and hands over ownership, so nothing
                // needs freeing if a later record fails.
                auto* it = new QTreeWidgetItem(tree);
                for (int col = 0; col < texts.size(); ++col)
                    it->setText(col, texts[col]);
                if (image >= 0)
                    it->setData(0, qfImageIndexRole, image);
                if (check >= 0)
                    it->setCheckState(0, static_cast<Qt::CheckState>(check));
            } else {
                // value(0) gives an empty string when the record has no text field.
                auto* it = new QListWidgetItem(texts.value(0), list);
                if (image >= 0)
                    it->setData(qfImageIndexRole, image);
                if (check >= 0)
                    it->setCheckState(static_cast<Qt::CheckState>(check));
            }
        } else {
            return false;
        }
    }
    return false; // no "end": the file was cut short
}

} // namespace

// A null component or a failed write gives false, while a file that cannot be opened throws, so
// callers have both to handle. QSaveFile writes to a temporary file and replaces the target only
// in commit; returning earlier leaves an existing file as it was.
bool SaveComponentToFile(QObject* component, const QString& fileName) {
    if (!component)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, file.errorString()), 0);
    const QByteArray bytes = qfCodec::encodeOwn(serialize(component));
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// A missing file gives false, but one that exists and cannot be opened throws. After false from a
// bad record, the records before it have already been applied to the component.
bool ReadComponentFromFile(QObject* component, const QString& fileName) {
    if (!component || !QFile::exists(fileName))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, file.errorString()), 0);
    // These files hold a few lists; anything far larger is not one of ours.
    constexpr qint64 kMaxSize = 64 * 1024 * 1024;
    // Checked before readAll, so an oversized file is never loaded into memory. Exactly 64 MiB is
    // still accepted.
    if (file.size() > kMaxSize)
        return false;
    return deserialize(component, qfCodec::decodeOwn(file.readAll()));
}

// Position, size and hidden state are taken before loading and put back after a successful one, so
// the file changes the content but not the control's place in its window. After a failed load they
// are not put back.
bool LoadComponentFromFile(QWidget* control, const QString& fileName) {
    if (!control)
        return false;
    const QRect geometry = control->geometry();
    const bool hidden = control->isHidden();
    const bool ok = ReadComponentFromFile(control, fileName);
    if (ok) {
        control->setGeometry(geometry);
        control->setHidden(hidden);
    }
    return ok;
}
