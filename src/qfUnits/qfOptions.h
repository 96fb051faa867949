#pragma once
#include "qfUnits/qfColor.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <span>

class TIniStream;

// The user options of settings.ini: one table of (section, key, form, default, range) that every
// reader, the options dialog, its defaults and the shipped settings.ini come from.
//
// Forms:
//   Bool        "0" / "1", read as an integer
//   Int         decimal integer, kept inside the range
//   Text        plain text
//   ColorText   colour name or "$" + eight hex digits
//   ColorInt    signed decimal 32-bit colour
//   ColorInt64  signed decimal colour widened to 64 bits ([Gutter] Color)
//   TabList     items each followed by one TAB; a missing key keeps the items
//   StringList  lines each followed by two TABs; a missing key keeps the lines
//   WriteOnly   a Text that the dialog writes but never reads back (Language, TBLayout, SearchDown)
enum class TOptionForm : unsigned char {
    Bool,
    Int,
    Text,
    ColorText,
    ColorInt,
    ColorInt64,
    TabList,
    StringList,
    WriteOnly
};

// X(section, key, form, default as stored, min, max). The order is the order of writing.
#define LV_OPTION_TABLE(X)                                                                                   \
    X(Options, BlankChildAtStart, Bool, "1", 0, 0)                                                           \
    X(Options, AutoParserHighlighter, Bool, "1", 0, 0)                                                       \
    X(Options, CheckOpenFiles, Bool, "1", 0, 0)                                                              \
    X(Options, DeleteErrorsLog, Bool, "0", 0, 0)                                                             \
    X(Options, OpenLastUsedFiles, Bool, "0", 0, 0)                                                           \
    X(Options, OpenLastActiveDir, Bool, "1", 0, 0)                                                           \
    X(Options, AutoUpdate, Bool, "1", 0, 0)                                                                  \
    X(Options, ThemePreview, Bool, "0", 0, 0)                                                                \
    X(Options, AutoUpdateDays, Int, "30", 1, 99)                                                             \
    X(Options, Language, WriteOnly, "deutsch", 0, 0)                                                         \
    X(Options, TBLayout, WriteOnly, "Dream", 0, 0)                                                           \
    X(Options, ddFiles, Bool, "1", 0, 0)                                                                     \
    X(Options, ddFileFilter, Bool, "0", 0, 0)                                                                \
    X(Options, ddResolveLinks, Bool, "0", 0, 0)                                                              \
    X(Options, ddFolders, Bool, "1", 0, 0)                                                                   \
    X(Options, ddFoldersRec, Bool, "0", 0, 0)                                                                \
    X(Options, ddFilter, TabList, "css\thtm\thtml\tini\tphp\ttxt\txml\t", 0, 0)                              \
    X(Editor, BGColor, ColorText, "clWindow", 0, 0)                                                          \
    X(Editor, FontColor, ColorText, "clWindowText", 0, 0)                                                    \
    X(Editor, FontName, Text, "Courier New", 0, 0)                                                           \
    X(Editor, FontSize, Int, "10", 6, 48)                                                                    \
    X(Editor, WordWrap, Bool, "0", 0, 0)                                                                     \
    X(Editor, TabsToSpaces, Bool, "1", 0, 0)                                                                 \
    X(Editor, SmartTabs, Bool, "1", 0, 0)                                                                    \
    X(Editor, TabWidth, Int, "6", 2, 20)                                                                     \
    X(Editor, ShowSpecialChars, Bool, "0", 0, 0)                                                             \
    X(Editor, ScrollPastEOL, Bool, "1", 0, 0)                                                                \
    X(Editor, TrimTrailingSpaces, Bool, "0", 0, 0)                                                           \
    X(Editor, HighlightBrackets, Bool, "1", 0, 0)                                                            \
    X(Editor, BracketsColor, ColorText, "$00FFD0D0", 0, 0)                                                   \
    X(Editor, HighlightActiveLine, Bool, "1", 0, 0)                                                          \
    X(Editor, ActiveLineColor, ColorText, "$00CCFFBB", 0, 0)                                                 \
    X(Editor, ShowReplaceInfo, Bool, "1", 0, 0)                                                              \
    X(Gutter, Autosize, Bool, "0", 0, 0)                                                                     \
    X(Gutter, Color, ColorInt64, "-2147483633", 0, 0)                                                        \
    X(Gutter, DigitCount, Int, "4", 2, 128)                                                                  \
    X(Gutter, LeadingZeros, Bool, "0", 0, 0)                                                                 \
    X(Gutter, Gradient, Bool, "0", 0, 0)                                                                     \
    X(Gutter, GradientStartColor, ColorText, "clBtnFace", 0, 0)                                              \
    X(Gutter, GradientEndColor, ColorText, "clBtnHighlight", 0, 0)                                           \
    X(Gutter, ShowLineNumbers, Bool, "1", 0, 0)                                                              \
    X(Gutter, Visible, Bool, "1", 0, 0)                                                                      \
    X(Gutter, Width, Int, "30", 2, 128)                                                                      \
    X(Gutter, ZeroStart, Bool, "0", 0, 0)                                                                    \
    X(SpellCheck, Dic, Text, "", 0, 0)                                                                       \
    X(SpellCheck, AutoCheck, Bool, "0", 0, 0)                                                                \
    X(SpellCheck, StartFromCursor, Bool, "0", 0, 0)                                                          \
    X(SpellCheck, IgnSingleChars, Bool, "1", 0, 0)                                                           \
    X(SpellCheck, IgnWordNums, Bool, "1", 0, 0)                                                              \
    X(SpellCheck, SelectWord, Bool, "1", 0, 0)                                                               \
    X(SpellCheck, MaintainCase, Bool, "1", 0, 0)                                                             \
    X(SpellCheck, HashLength, Int, "5", 2, 16)                                                               \
    X(SpellCheck, PenColor, ColorInt, "16711680", 0, 0)                                                      \
    X(SpellCheck, Style, Int, "1", 0, 1)                                                                     \
    X(SpellCheck, Include, StringList, "Comment\t\tDocumentation\t\tString\t\tText\t\t", 0, 0)               \
    X(SpellCheck, Exclude, StringList,                                                                       \
      "Attribute\t\tAttribute Name\t\tAttribute Value\t\tElement Name\t\tIdentifier\t\tKey\t\tProperty\t\t"  \
      "Reserved Word\t\tSection\t\tValue\t\tVariable\t\t",                                                   \
      0, 0)                                                                                                  \
    X(SearchReplace, UseWordAtCaret, Bool, "1", 0, 0)                                                        \
    X(SearchReplace, MatchCase, Bool, "0", 0, 0)                                                             \
    X(SearchReplace, WholeWord, Bool, "0", 0, 0)                                                             \
    X(SearchReplace, OnlySelText, Bool, "0", 0, 0)                                                           \
    X(SearchReplace, FromCursor, Bool, "1", 0, 0)                                                            \
    X(SearchReplace, RegExpr, Bool, "0", 0, 0)                                                               \
    X(SearchReplace, SearchUp, Bool, "0", 0, 0)                                                              \
    X(SearchReplace, SearchDown, Bool, "1", 0, 0)                                                            \
    X(SearchReplace, LastItemMaxCount, Int, "15", 2, 32)                                                     \
    X(Background, BgColor, ColorInt, "-2147483632", 0, 0)                                                    \
    X(Background, UseBgPicture, Bool, "1", 0, 0)                                                             \
    X(Background, FileName, Text, "", 0, 0)                                                                  \
    X(Console, BgColor, ColorInt, "0", 0, 0)                                                                 \
    X(Console, FontColor, ColorInt, "12632256", 0, 0)                                                        \
    X(Console, FontName, Text, "FixedSys", 0, 0)                                                             \
    X(Console, ReadOnly, Bool, "1", 0, 0)                                                                    \
    X(FTP, AnonymousPassword, Text, "plumo", 0, 0)                                                           \
    X(CompletionProposal, Interval, Int, "200", 50, 5000)                                                    \
    X(CompletionProposal, ScanPHP, Bool, "1", 0, 0)

enum class TOptionId : int {
#define LV_OPTION_ENUM(sec, key, form, def, lo, hi) sec##_##key,
    LV_OPTION_TABLE(LV_OPTION_ENUM)
#undef LV_OPTION_ENUM
        Count
};
constexpr int kOptionCount = static_cast<int>(TOptionId::Count);

// The favourites section that the dialog rewrites after the option sections: name = folder.
inline const QString kFolderFavItems = QStringLiteral("FolderFavItems");
using TFolderFavourites = QList<QPair<QString, QString>>;

struct TOptionDef {
    const char* section;
    const char* key;
    TOptionForm form;
    const char* defaultText; // as settings.ini holds it
    int min, max;            // Int only
};
std::span<const TOptionDef> OptionTable();
const TOptionDef& OptionDef(TOptionId id);
// The id of a section and key (compared without case), or TOptionId::Count.
TOptionId FindOption(const QString& section, const QString& key);

// The C++ type a form is read as.
template <TOptionForm F> struct TOptionFormType;
template <> struct TOptionFormType<TOptionForm::Bool> { using type = bool; };
template <> struct TOptionFormType<TOptionForm::Int> { using type = int; };
template <> struct TOptionFormType<TOptionForm::Text> { using type = QString; };
template <> struct TOptionFormType<TOptionForm::WriteOnly> { using type = QString; };
template <> struct TOptionFormType<TOptionForm::ColorText> { using type = TColor; };
template <> struct TOptionFormType<TOptionForm::ColorInt> { using type = TColor; };
template <> struct TOptionFormType<TOptionForm::ColorInt64> { using type = TColor; };
template <> struct TOptionFormType<TOptionForm::TabList> { using type = QStringList; };
template <> struct TOptionFormType<TOptionForm::StringList> { using type = QStringList; };

// A typed name of one option: Opt::Editor_TabWidth is an int, Opt::Editor_BGColor a TColor.
template <class T> struct TOptionKey { TOptionId id; };
namespace Opt {
#define LV_OPTION_KEY(sec, key, form, def, lo, hi)                                                           \
    inline constexpr TOptionKey<TOptionFormType<TOptionForm::form>::type> sec##_##key{TOptionId::sec##_##key};
LV_OPTION_TABLE(LV_OPTION_KEY)
#undef LV_OPTION_KEY
} // namespace Opt

// One value per option, plus the folder favourites.
class TOptionValues {
public:
    // Every option at its default, no favourites.
    TOptionValues();

    QVariant value(TOptionId id) const { return m_values[size_t(id)]; }
    void setValue(TOptionId id, const QVariant& v);
    template <class T> T get(TOptionKey<T> k) const { return m_values[size_t(k.id)].template value<T>(); }
    template <class T> void set(TOptionKey<T> k, const T& v) { setValue(k.id, QVariant::fromValue(v)); }

    TFolderFavourites favourites;

    // Settings → values, section by section. A key that is missing or unreadable leaves the value as
    // it is, except: AutoUpdate counts as on when it is 0 but AutoUpdateDays is missing; SearchDown
    // is never read but follows SearchUp; a colour text that is no colour gives the default colour.
    // Numbers are kept inside their range. Favourites are read only when `withFavourites`.
    void read(const TIniStream& store, bool withFavourites = false);
    // Values → settings, in table order, ending with the favourites section (its content rewritten in
    // place). Writes into the store only.
    void write(TIniStream& store) const;

    // The stored text of a value in its form, and the value a stored text gives (nullopt-like: false
    // when the text is unreadable).
    static QString toText(TOptionId id, const QVariant& v);
    static bool fromText(TOptionId id, const QString& text, QVariant& v);

    bool operator==(const TOptionValues& o) const {
        return m_values == o.m_values && favourites == o.favourites;
    }

private:
    std::array<QVariant, kOptionCount> m_values;
};

// The text of the shipped settings.ini: the defaults written into an empty store.
QString DefaultSettingsText();
// Writes it into `path` (CR LF lines, Windows-1252); raises EIniFCreateError.
void WriteDefaultSettingsFile(const QString& path);

// The program's accepted options. Readers take the values from here, never from the options dialog;
// the values follow the settings store: whenever the store's text has changed since the last look,
// the values are read again and `changed` fires for each option whose value differs.
class OptionsState : public QObject {
    Q_OBJECT
public:
    static OptionsState& Instance();

    // Where the settings live (the program's settings store); null means none (defaults apply).
    void SetStoreProvider(std::function<TIniStream*()> provider);

    template <class T> T Get(TOptionKey<T> k) const {
        sync();
        return m_values.get(k);
    }
    QVariant Value(TOptionId id) const {
        sync();
        return m_values.value(id);
    }
    const TOptionValues& Values() const {
        sync();
        return m_values;
    }
    // True when the store holds the key (the value is the stored one, not the default).
    bool IsStored(TOptionId id) const;

    // Writes `values` into the store (nothing when there is none) and takes them as the accepted ones.
    void Accept(const TOptionValues& values);
    // Reads the store again now (after it was loaded or changed behind the model's back).
    void Refresh() { sync(true); }

signals:
    void changed(TOptionId id);
    void favouritesChanged();

private:
    OptionsState() = default;
    void sync(bool force = false) const;
    void take(const TOptionValues& fresh) const;
    TIniStream* store() const { return m_provider ? m_provider() : nullptr; }

    std::function<TIniStream*()> m_provider;
    mutable TOptionValues m_values;
    mutable const TIniStream* m_seenStore = nullptr;
    mutable quint64 m_seenRevision = 0;
    mutable bool m_syncing = false;
};

inline OptionsState& Options() {
    return OptionsState::Instance();
}

// The options dialog as a service of the main window (LorvinCommands::TServices): other features open
// it, at one of its pages ("p_Tools", "p_Console", ...; empty for the page shown last).
class IOptionsDialog {
public:
    virtual ~IOptionsDialog() = default;
    virtual void Show(const QString& pageName) = 0;
};
