/*
 * Turns the rows of an option table into typed options, holds one editable value for each, and
 * writes and reads the configuration text built from them. ReadTidyOptions parses a section
 * through ParseTidyOption, and a TTidyRow built from an option starts at that option's default.
 * BuildTidyConfig then writes each row that reports a change twice, once as an option line and
 * once in an INI part, and LoadTidyRows restores rows from such INI sections. Both pair the
 * caller's groups with TidyGroups() by position, so the two sides must keep the same order.
 */
#include "tools/uTidyConfig.h"

#include "qfUnits/IniStreams.h"
#include "qfUnits/qfSomeFunctions.h"

#include <algorithm>

std::optional<TTidyOption> ParseTidyOption(const QString& rawKey, const QString& value) {
    const QString key = rawKey.trimmed();
    if (key.isEmpty() || key.startsWith(u';') || value.isEmpty())
        return std::nullopt;
    TTidyOption o;
    o.Name = key;
    const QString type = GetToken(value, "\t", 1);
    const QString def = GetToken(value, "\t", 2);
    o.Description = GetToken(value, "\t", 3);
    if (o.Description.isEmpty())
        o.Description = QStringLiteral("Keine Beschreibung für \"%1\".").arg(key);
    // The first and last characters are cut off as the brackets, so "[no,yes,auto]" gives the
    // items "no", "yes" and "auto". Blanks around a comma stay part of the item.
    if (type.startsWith(u'[')) {
        o.Kind = TTidyOption::TKind::List;
        o.Items = type.mid(1, type.size() - 2).split(u',');
        o.Default = def;
    } else if (type.compare(QLatin1String("String"), Qt::CaseInsensitive) == 0) {
        o.Kind = TTidyOption::TKind::String;
        o.Default = def;
    } else if (type.compare(QLatin1String("Integer"), Qt::CaseInsensitive) == 0) {
        o.Kind = TTidyOption::TKind::Integer;
        // "4|80" gives default "4" and maximum 80. Without a bar the whole field is the maximum
        // and the default stays empty, so "80" gives maximum 80.
        const qsizetype bar = def.indexOf(u'|');
        o.Default = bar < 0 ? QString() : def.left(bar);
        bool ok = false;
        const int max = (bar < 0 ? def : def.mid(bar + 1)).trimmed().toInt(&ok);
        // A maximum below zero is refused because the rows clamp to 0..Maximum, and std::clamp
        // needs its lower bound not to exceed the upper one. Text that is no number also ends up
        // as 256.
        o.Maximum = ok && max >= 0 ? max : 256;
    }
    return o;
}

std::vector<TTidyOption> ReadTidyOptions(const TIniStream& table, const QString& section) {
    std::vector<TTidyOption> out;
    QStringList keys;
    table.ReadSection(section, keys);
    for (const QString& key : keys) {
        try {
            if (auto o = ParseTidyOption(key, table.ReadString(section, key, QString())))
                out.push_back(*o);
        } catch (...) {
            // A row that cannot be set up is left out; the next key is read.
        }
    }
    return out;
}

TTidyRow::TTidyRow(TTidyOption option) : m_option(std::move(option)) {
    // Read from m_option, since the parameter has already been moved from.
    const QString def = m_option.Default;
    switch (m_option.Kind) {
    case TTidyOption::TKind::List:
        m_index = -1;
        for (int i = 0; i < m_option.Items.size(); ++i)
            if (m_option.Items[i].compare(def, Qt::CaseInsensitive) == 0) {
                m_index = i;
                break;
            }
        break;
    case TTidyOption::TKind::String:
        // A default beginning with "<" counts as no text here and in GetDefaultText alike, so an
        // untouched row does not count as changed.
        m_text = def.startsWith(u'<') ? QString() : def;
        break;
    case TTidyOption::TKind::Integer: {
        bool ok = false;
        const int n = def.toInt(&ok);
        m_number = std::clamp(ok ? n : 0, 0, m_option.Maximum);
        break;
    }
    case TTidyOption::TKind::Unknown:
        break;
    }
}

QString TTidyRow::GetDefaultText() const {
    return m_option.Default.startsWith(u'<') ? QString() : m_option.Default;
}

QString TTidyRow::GetValueText() const {
    switch (m_option.Kind) {
    case TTidyOption::TKind::List:
        return m_index >= 0 && m_index < m_option.Items.size() ? m_option.Items[m_index] : QString();
    case TTidyOption::TKind::String:
        return m_text;
    default:
        return QString::number(m_number);
    }
}

QString TTidyRow::GetIniValue() const {
    switch (m_option.Kind) {
    case TTidyOption::TKind::List:
        // The position is stored, not the item's text, so reordering a pick list in the table
        // changes what saved values mean. With "no,yes,auto", a stored 1 reads back as "yes".
        return QString::number(m_index);
    case TTidyOption::TKind::String:
        return m_text;
    default:
        return QString::number(m_number);
    }
}

void TTidyRow::SetIniValue(const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    switch (m_option.Kind) {
    case TTidyOption::TKind::List:
        // Text that is no number selects the first item. A number outside the list, such as 9 with
        // three items, becomes -1 in SetIndex.
        SetIndex(ok ? n : 0);
        break;
    case TTidyOption::TKind::String:
        m_text = value;
        break;
    default:
        // The fallback 2 is clamped as well, so a row with maximum 1 gets 1.
        SetNumber(ok ? n : 2);
        break;
    }
}

const std::vector<TTidyGroup>& TidyGroups() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<TTidyGroup> groups{{"HTML", "HTML"},
                                                {"PrettyPrint", "PrettyPrint"},
                                                {"Chars", "CharacterEncoding"},
                                                {"Misc", "Miscellaneous"}};
    return groups;
}

QString BuildTidyConfig(const std::vector<std::vector<const TTidyRow*>>& groups, QString* iniPart) {
    QStringList lines{QStringLiteral("// Lorvin config file for HTML tidy"), QString()};
    TIniStream ini;
    const auto& names = TidyGroups();
    for (size_t g = 0; g < names.size(); ++g) {
        const QString group = QString::fromLatin1(names[g].Name);
        lines << QStringLiteral("// ") + group;
        // A caller may pass fewer groups than there are names; the heading of a missing group is
        // still written.
        if (g < groups.size()) {
            for (const TTidyRow* row : groups[g]) {
                if (!row || !row->Changed())
                    continue;
                // A value holding a line break would add lines of its own to the file.
                QString value = row->GetValueText();
                value.replace(u'\r', u' ').replace(u'\n', u' ');
                lines << row->Option().Name + QStringLiteral(": ") + value;
                ini.WriteString(QStringLiteral("LV*") + group, row->Option().Name, row->GetIniValue());
            }
        }
        lines << QString();
    }
    lines << QString() << QStringLiteral("// Lorvin Config Format") << QString();
    QStringList iniLines = ini.Lines.list();
    // Blank lines at both ends are dropped so that the INI part begins and ends with content, and
    // the spacing around it comes from this function alone.
    while (!iniLines.isEmpty() && iniLines.first().isEmpty())
        iniLines.removeFirst();
    while (!iniLines.isEmpty() && iniLines.last().isEmpty())
        iniLines.removeLast();
    if (iniPart)
        *iniPart = iniLines.join(QStringLiteral("\r\n"));
    lines << iniLines;
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Since unchanged rows are not saved, their keys are absent here and those rows are left alone,
// not reset. To get exactly the saved state, pass rows that still hold their defaults.
void LoadTidyRows(const TIniStream& ini, const std::vector<std::vector<TTidyRow*>>& groups) {
    const auto& names = TidyGroups();
    for (size_t g = 0; g < names.size() && g < groups.size(); ++g) {
        const QString section = QStringLiteral("LV*") + QString::fromLatin1(names[g].Name);
        for (TTidyRow* row : groups[g])
            if (row && ini.KeyExists(section, row->Option().Name))
                row->SetIniValue(ini.ReadString(section, row->Option().Name, QStringLiteral("0")));
    }
}
