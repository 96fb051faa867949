#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The spell checker of the data module, on hunspell. It holds one dictionary (an .aff/.dic pair, as
// the system's hunspell dictionaries in /usr/share/hunspell come) and the program's rules for what is
// a word and which words are checked. Choosing the folders and the dialogs belong to the main window.
class TSpellChecker {
public:
    // What the user decided for a word (the classic action codes, kept for the prompt's callers).
    enum TAction : int { saAbort = -1, saSkip = 0, saSkipAll = 1, saCorrect = 2, saAdd = 3 };
    enum TOption : unsigned {
        soHourGlass = 0x01,
        soIgnoreSingleChars = 0x02,
        soIgnoreWordsWithNumbers = 0x04,
        soKeepCase = 0x08,
        soSelectWord = 0x10,
        soSuggestWords = 0x20,
    };

    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker&) = delete;
    TSpellChecker& operator=(const TSpellChecker&) = delete;

    // Loads a dictionary; false (no dictionary) when either file is missing or unreadable.
    bool OpenDictionary(const QString& affPath, const QString& dicPath);
    // Looks for "<language>.aff"/".dic" (e.g. "de_DE") in the folders, in order.
    bool OpenLanguage(const QStringList& folders, const QString& language);
    void CloseDictionary();
    bool IsOpen() const;
    QString DictionaryName() const { return m_name; }

    // True when the dictionary (or the words added this session) knows the word; true without a
    // dictionary, so nothing is flagged then.
    bool Check(const QString& word) const;
    QStringList Suggest(const QString& word) const;
    // Adds a word for this session (the user dictionary file is the dialog's business).
    void AddWord(const QString& word);
    void IgnoreWord(const QString& word) { m_ignored << word; }
    bool IsIgnored(const QString& word) const { return m_ignored.contains(word); }

    // Whether a word is checked at all under the options (single characters, words with digits).
    bool ShouldCheck(const QString& word) const;
    // Letters, digits and the apostrophe, grave and acute accent belong to words.
    static bool IsWordChar(QChar c);
    // The further characters the dictionary counts as part of a word (its WORDCHARS: the German one
    // has "." and "-", so "evtl." and "z.B." are words with their dots, as hunspell reads them).
    QString ExtraWordChars() const { return m_wordChars; }

    // Tokens of these attributes are checked.
    QStringList CheckAttributes{"Comment", "Text", "String", "Documentation"};
    QString Algorithm = QStringLiteral("SoundEx");
    unsigned Options = soHourGlass | soIgnoreSingleChars | soIgnoreWordsWithNumbers | soKeepCase |
                       soSelectWord | soSuggestWords;
    QStringList DictionaryFolders;

    // Asked for each unknown word: returns a TAction, `corrected` for saCorrect.
    std::function<int(const QString& word, const QStringList& suggestions, QString& corrected)> OnCheckWord;
    std::function<void()> OnDone;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_name;
    QString m_wordChars;
    QStringList m_ignored;
};
