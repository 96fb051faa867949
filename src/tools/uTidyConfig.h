#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TIniStream;

// One option of HTML Tidy as the option table (Data/tidy.ini) describes it:
//   name=type<TAB>default<TAB>description
// type "[a,b,c]" a pick list, "String" a text, "Integer" a number whose default field is
// "default|maximum".
struct TTidyOption {
    enum class TKind { List, String, Integer, Unknown };
    QString Name;
    TKind Kind = TKind::Unknown;
    QStringList Items; // pick list
    QString Default;   // as the default label shows it
    int Maximum = 256; // Integer
    QString Description;
};

// The option of one key of the table; nothing for keys the table skips (empty, ";" comments, empty
// values).
std::optional<TTidyOption> ParseTidyOption(const QString& key, const QString& value);
// The options of one section in file order.
std::vector<TTidyOption> ReadTidyOptions(const TIniStream& table, const QString& section);

// The value of one option row, apart from its controls.
class TTidyRow {
public:
    explicit TTidyRow(TTidyOption option);
    const TTidyOption& Option() const { return m_option; }

    // The default label's text; empty when that is empty or begins with "<".
    QString GetDefaultText() const;
    // What HTML Tidy reads: the box's text (pick list: the chosen item) or the number.
    QString GetValueText() const;
    // What the dialog's INI part stores: the number, the text, or the chosen item's index (-1: none).
    QString GetIniValue() const;
    void SetIniValue(const QString& value);
    // The value differs from the default (without regard to case).
    bool Changed() const { return GetValueText().compare(GetDefaultText(), Qt::CaseInsensitive) != 0; }

    int Index() const { return m_index; }
    void SetIndex(int i) { m_index = i >= -1 && i < m_option.Items.size() ? i : -1; }
    const QString& Text() const { return m_text; }
    void SetText(const QString& t) { m_text = t; }
    int Number() const { return m_number; }
    void SetNumber(int n) { m_number = std::clamp(n, 0, m_option.Maximum); }

private:
    TTidyOption m_option;
    int m_index = -1;
    QString m_text;
    int m_number = 0;
};

// The groups of a configuration file, in the dialog's tab order, with the table section each one
// comes from.
struct TTidyGroup {
    const char* Name;    // "HTML", "PrettyPrint", "Chars", "Misc"
    const char* Section; // "HTML", "PrettyPrint", "CharacterEncoding", "Miscellaneous"
};
const std::vector<TTidyGroup>& TidyGroups();

// The text of a configuration file for the rows of each group (groups[i] belongs to TidyGroups()[i]):
// the option lines HTML Tidy reads, then the INI part the dialog reads. Only changed rows are written.
// `iniPart` (when given) receives the INI part alone.
QString BuildTidyConfig(const std::vector<std::vector<const TTidyRow*>>& groups, QString* iniPart = nullptr);
// Sets the rows from an INI part (sections "LV*" + group name); rows without a key keep their value.
void LoadTidyRows(const TIniStream& ini, const std::vector<std::vector<TTidyRow*>>& groups);
