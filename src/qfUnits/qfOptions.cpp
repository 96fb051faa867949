#include "qfUnits/qfOptions.h"

#include "qfUnits/IniStreams.h"

#include <algorithm>

namespace {

constexpr TOptionDef kTable[] = {
#define LV_OPTION_ROW(sec, key, form, def, lo, hi) {#sec, #key, TOptionForm::form, def, lo, hi},
    LV_OPTION_TABLE(LV_OPTION_ROW)
#undef LV_OPTION_ROW
};
static_assert(std::size(kTable) == size_t(kOptionCount));

QString sectionOf(const TOptionDef& d) {
    return QString::fromLatin1(d.section);
}
QString keyOf(const TOptionDef& d) {
    return QString::fromLatin1(d.key);
}

// The stored TAB forms: one TAB after each item, or two after each line.
QStringList splitTabs(const QString& text, const QString& separator) {
    QStringList items = text.split(separator);
    // The trailing separator leaves one empty piece; empty items in between are kept as they are.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

QString joinTabs(const QStringList& items, const QString& separator) {
    QString text;
    for (const QString& s : items) {
        text += s;
        text += separator;
    }
    return text;
}

// settings.ini marks a system colour by the top bit alone (clBtnFace is 0x8000000F, "-2147483633");
// the program's colours mark it by the whole top byte. Both are read, the file's form is written.
TColor fromStoredColour(TColor c) {
    const auto u = static_cast<std::uint32_t>(c);
    return (u & 0xFF000000u) == 0x80000000u ? TColorFromUInt(clSystemColor | (u & 0xFFu)) : c;
}

TColor toStoredColour(TColor c) {
    const auto u = static_cast<std::uint32_t>(c);
    return (u & 0xFF000000u) == clSystemColor ? TColorFromUInt(0x80000000u | (u & 0xFFu)) : c;
}

bool parseInt(const QString& text, qint64& v) {
    bool ok = false;
    const QString t = text.trimmed();
    v = t.toLongLong(&ok);
    if (!ok && t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    return ok;
}

} // namespace

std::span<const TOptionDef> OptionTable() {
    return kTable;
}

const TOptionDef& OptionDef(TOptionId id) {
    return kTable[size_t(id)];
}

TOptionId FindOption(const QString& section, const QString& key) {
    for (int i = 0; i < kOptionCount; ++i) {
        if (sectionOf(kTable[i]).compare(section, Qt::CaseInsensitive) == 0 &&
            keyOf(kTable[i]).compare(key, Qt::CaseInsensitive) == 0)
            return TOptionId(i);
    }
    return TOptionId::Count;
}

// ---- Value forms ------------------------------------------------------------------------------------

QString TOptionValues::toText(TOptionId id, const QVariant& v) {
    switch (OptionDef(id).form) {
    case TOptionForm::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TOptionForm::Int:
        return QString::number(v.toInt());
    case TOptionForm::Text:
    case TOptionForm::WriteOnly:
        return v.toString();
    case TOptionForm::ColorText:
        return ColorToString(TColor(v.toInt()));
    case TOptionForm::ColorInt:
        return ColorToIntText(toStoredColour(TColor(v.toInt())));
    case TOptionForm::ColorInt64:
        return ColorToInt64Text(toStoredColour(TColor(v.toInt())));
    case TOptionForm::TabList:
        return joinTabs(v.toStringList(), QStringLiteral("\t"));
    case TOptionForm::StringList:
        return joinTabs(v.toStringList(), QStringLiteral("\t\t"));
    }
    return {};
}

bool TOptionValues::fromText(TOptionId id, const QString& text, QVariant& v) {
    const TOptionDef& d = OptionDef(id);
    switch (d.form) {
    case TOptionForm::Bool: {
        qint64 n = 0;
        if (!parseInt(text, n))
            return false;
        // Stored as an integer; the low byte decides, as the store's own boolean reading does.
        v = (n & 0xFF) != 0;
        return true;
    }
    case TOptionForm::Int: {
        qint64 n = 0;
        if (!parseInt(text, n))
            return false;
        v = int(std::clamp<qint64>(n, d.min, d.max));
        return true;
    }
    case TOptionForm::Text:
    case TOptionForm::WriteOnly:
        v = text;
        return true;
    case TOptionForm::ColorText:
    case TOptionForm::ColorInt: {
        TColor c = 0;
        if (!StringToColor(text.trimmed(), c))
            return false;
        v = int(fromStoredColour(c));
        return true;
    }
    case TOptionForm::ColorInt64: {
        TColor c = 0;
        if (!Int64TextToColor(text.trimmed(), c))
            return false;
        v = int(fromStoredColour(c));
        return true;
    }
    case TOptionForm::TabList: {
        QStringList items;
        for (const QString& s : splitTabs(text, QStringLiteral("\t")))
            if (!s.isEmpty())
                items.append(s);
        v = items;
        return true;
    }
    case TOptionForm::StringList:
        v = splitTabs(text, QStringLiteral("\t\t"));
        return true;
    }
    return false;
}

// ---- Value set --------------------------------------------------------------------------------------

TOptionValues::TOptionValues() {
    for (int i = 0; i < kOptionCount; ++i) {
        const bool ok = fromText(TOptionId(i), QString::fromUtf8(kTable[i].defaultText), m_values[size_t(i)]);
        Q_ASSERT(ok);
        (void)ok;
    }
}

void TOptionValues::setValue(TOptionId id, const QVariant& v) {
    // Through the stored form, so a value set here is exactly what reading it back would give.
    QVariant normal;
    if (fromText(id, toText(id, v), normal))
        m_values[size_t(id)] = normal;
}

void TOptionValues::read(const TIniStream& store, bool withFavourites) {
    for (int i = 0; i < kOptionCount; ++i) {
        const TOptionId id = TOptionId(i);
        const TOptionDef& d = kTable[i];
        if (d.form == TOptionForm::WriteOnly)
            continue;
        const QString section = sectionOf(d);
        const QString key = keyOf(d);
        if (!store.KeyExists(section, key))
            continue;
        QVariant v;
        if (fromText(id, store.ReadString(section, key, QString()), v)) {
            m_values[size_t(i)] = v;
        } else if (d.form == TOptionForm::ColorText || d.form == TOptionForm::ColorInt ||
                   d.form == TOptionForm::ColorInt64) {
            // A colour text that names no colour: the default colour, never a failed read.
            fromText(id, QString::fromUtf8(d.defaultText), m_values[size_t(i)]);
        }
    }
    // A file that switched updates off without ever storing an interval predates the interval: on.
    if (!store.KeyExists(QStringLiteral("Options"), QStringLiteral("AutoUpdateDays")))
        m_values[size_t(TOptionId::Options_AutoUpdate)] = true;
    // The down direction is the opposite of the stored up direction, never read itself.
    m_values[size_t(TOptionId::SearchReplace_SearchDown)] =
        !m_values[size_t(TOptionId::SearchReplace_SearchUp)].toBool();
    // Language and look are read by the main window; the values here follow the store when present.
    for (TOptionId id : {TOptionId::Options_Language, TOptionId::Options_TBLayout}) {
        const TOptionDef& d = OptionDef(id);
        const QString v = store.ReadString(sectionOf(d), keyOf(d), QString());
        if (!v.isEmpty())
            m_values[size_t(id)] = v;
    }
    if (withFavourites) {
        favourites.clear();
        QStringList names;
        store.ReadSection(kFolderFavItems, names);
        for (const QString& name : names) {
            if (name.trimmed().isEmpty())
                continue;
            favourites.append({name, store.ReadString(kFolderFavItems, name, QString())});
        }
    }
}

void TOptionValues::write(TIniStream& store) const {
    for (int i = 0; i < kOptionCount; ++i) {
        const TOptionDef& d = kTable[i];
        store.WriteString(sectionOf(d), keyOf(d), toText(TOptionId(i), m_values[size_t(i)]));
    }
    // The favourites keep their section's place; their keys are written anew in list order.
    store.EraseSectionContent(kFolderFavItems);
    for (const auto& [name, folder] : favourites) {
        if (name.isEmpty() || name.contains(QLatin1Char('=')))
            continue;
        store.WriteString(kFolderFavItems, name, folder);
    }
}

QString DefaultSettingsText() {
    TIniStream store;
    TOptionValues().write(store);
    return store.Lines.text();
}

void WriteDefaultSettingsFile(const QString& path) {
    TIniStream store;
    TOptionValues().write(store);
    store.SaveToFile(path);
}

// ---- The program's options --------------------------------------------------------------------------

OptionsState& OptionsState::Instance() {
    static OptionsState* state = new OptionsState; // lives as long as the process
    return *state;
}

void OptionsState::SetStoreProvider(std::function<TIniStream*()> provider) {
    m_provider = std::move(provider);
    // The next look reads the new store (or the defaults) whatever revision it has.
    m_seenStore = nullptr;
    m_seenRevision = ~quint64(0);
}

bool OptionsState::IsStored(TOptionId id) const {
    const TIniStream* s = store();
    const TOptionDef& d = OptionDef(id);
    return s && s->KeyExists(sectionOf(d), keyOf(d));
}

void OptionsState::sync(bool force) const {
    if (m_syncing)
        return;
    const TIniStream* s = store();
    const quint64 revision = s ? s->Lines.revision() : 0;
    if (!force && s == m_seenStore && revision == m_seenRevision)
        return;
    m_seenStore = s;
    m_seenRevision = revision;
    TOptionValues fresh;
    if (s)
        fresh.read(*s, true);
    take(fresh);
}

void OptionsState::take(const TOptionValues& fresh) const {
    if (fresh == m_values)
        return;
    const TOptionValues old = m_values;
    m_values = fresh;
    // Listeners may read options while they are told; they see the new values and no second sync.
    m_syncing = true;
    auto* self = const_cast<OptionsState*>(this);
    for (int i = 0; i < kOptionCount; ++i) {
        if (old.value(TOptionId(i)) != fresh.value(TOptionId(i)))
            emit self->changed(TOptionId(i));
    }
    if (old.favourites != fresh.favourites)
        emit self->favouritesChanged();
    m_syncing = false;
}

void OptionsState::Accept(const TOptionValues& values) {
    // The values are taken as they are, in the form reading them back would give; the store only
    // keeps them.
    TOptionValues accepted = values;
    accepted.set(Opt::SearchReplace_SearchDown, !accepted.get(Opt::SearchReplace_SearchUp));
    accepted.favourites.removeIf([](const QPair<QString, QString>& f) {
        return f.first.trimmed().isEmpty() || f.first.contains(QLatin1Char('='));
    });
    if (TIniStream* s = store()) {
        values.write(*s);
        m_seenStore = s;
        m_seenRevision = s->Lines.revision();
    }
    take(accepted);
}
