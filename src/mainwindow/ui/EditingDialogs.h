#pragma once
// The small editing dialogs: go to line, word count, templates, the spell-check prompt, and the
// spell-check commands that use them.
#include "mainwindow/EditCommands.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

namespace LorvinCommands {
class TCommandHost;
}
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TSynMemo;
class TlvMemo;
class TqfProgressBar;
class TSpellChecker;

// Reads a text file: UTF-8 when it starts with a byte-order mark or is valid UTF-8, else
// Windows-1252. False when it cannot be read.
bool ReadDocumentText(const QString& path, QString& text);

// ---- Go to line ----
class TGotoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGotoDlg(QWidget* parent);
    // Shows the dialog for the editor; true when the caret was moved.
    static bool GotoLine(TSynMemo* editor, QWidget* parent);
    void ApplyLanguage();

    QLabel* lbl_head = nullptr;
    QLabel* lbl_description = nullptr;
    QLabel* lbl_LineNum = nullptr;
    QLabel* lbl_CharNum = nullptr;
    QSpinBox* LineNumber = nullptr;
    QSpinBox* CharNumber = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
};

// The caret to the line of the toolbar field (limited to the document), column 1.
void GotoLineOfField(TSynMemo* editor, int line);

// ---- Word count ----
class TDlgWordCount : public QDialog {
    Q_OBJECT
public:
    TDlgWordCount(TSynMemo* editor, QWidget* parent);
    void ApplyLanguage();
    // Counts the editor's lines; stops at the next line once Stop() is called.
    void CountWords();
    void Stop() { m_stop = true; }
    bool Stopped() const { return m_stop; }
    const EditCommands::TWordStats& Stats() const { return m_stats; }
    qint64 LinesDone() const { return m_lines; }
    qint64 Paragraphs() const { return m_paragraphs; }
    bool ProgressShown() const { return m_progressShown; }

    QLabel* cnt_words = nullptr;
    QLabel* cnt_textWOspaces = nullptr;
    QLabel* cnt_textlength = nullptr;
    QLabel* cnt_Numbers = nullptr;
    QLabel* cnt_lines = nullptr;
    QLabel* cnt_paragraphs = nullptr;
    TqfProgressBar* CountBar = nullptr;
    QPushButton* Btn_OK = nullptr;

    // Runs once per line counted (tests stop a count in the middle through it).
    std::function<void(TDlgWordCount*)> OnLineCounted;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showCounts();

    QPointer<TSynMemo> m_editor;
    EditCommands::TWordStats m_stats;
    qint64 m_lines = 0;
    qint64 m_paragraphs = 0;
    bool m_firstActivation = true;
    bool m_stop = false;
    bool m_progressShown = false;
    QLabel* m_labels[12] = {};
};

// ---- Templates ----
class TDlgTemplates : public QDialog {
    Q_OBJECT
public:
    explicit TDlgTemplates(QWidget* parent);
    struct TTemplateResult {
        QString fileName;
        int modalResult = 0;
    };
    TTemplateResult Execute();
    void FillFilterBox();
    void SetFolder(const QString& folder);

    QLineEdit* tmp_FileDir = nullptr;
    QComboBox* FileFilterBox = nullptr;
    QCheckBox* cb_ShowFileExt = nullptr;
    QListWidget* FilelistView = nullptr;
    QString ChosenPath;

private:
    void refresh();
    // The templates folder of the user: the shipped templates are listed beside its own.
    bool m_withShipped = false;
};
// The templates folder: the user's, or the program's own when the user has none.
QString TemplatesFolder();
// A new document from a template file: "Template<n>", unmodified, highlighter from the file name when
// automatic choice is on. Null when the file does not exist.
TlvMemo* NewFromTemplateFile(LorvinCommands::TCommandHost& host, const QString& path);

// ---- Spell check ----
class TDlgSpellCheckProp : public QDialog {
    Q_OBJECT
public:
    explicit TDlgSpellCheckProp(QWidget* parent);
    // Result: 1 change, 7 ignore, 9 ignore all, 8 add, 3 abort.
    int AskWord(const QString& word, const QStringList& suggestions);

    QLineEdit* edUnknown = nullptr;
    QComboBox* cbxSuggestions = nullptr;
    QPushButton* BtnChange = nullptr;
    QPushButton* BtnIgnore = nullptr;
    QPushButton* BtnIgnoreAll = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnAbort = nullptr;
};

// A word of a text to check: UTF-16 start and length.
struct TSpellWord {
    qsizetype start = 0;
    qsizetype length = 0;
};
// The words (runs of word characters) of a text.
QList<TSpellWord> SpellWords(QStringView text, const QString& extraWordChars = QString());
// The unknown words of the editor: words in tokens whose attribute the checker checks (all words
// without a highlighter), known neither to the dictionary nor as ignored. Byte ranges of the buffer.
struct TSpellHit {
    long start = 0;
    long end = 0;
    QString word;
};
QList<TSpellHit> UnknownWords(TSynMemo* editor, TSpellChecker& checker, long from = 0, long to = -1);
// Opens the dictionary of the settings ([SpellCheck] Dic, else the system's dictionary of the program's
// language) with the user's words of DataDir/user.dic. False when there is none.
bool EnsureSpellDictionary(TSpellChecker& checker);
// Adds a word to DataDir/user.dic.
void AddUserWord(const QString& word);

class TEditingDialogs {
public:
    void Connect(LorvinCommands::TCommandHost& host);
};
