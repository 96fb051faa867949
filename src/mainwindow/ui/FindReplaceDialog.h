#pragma once
// The find-and-replace tool: the component TSynFindReplaceDlg, which the main window owns and which
// keeps the options, histories and counter, and its non-modal stay-on-top window TDlgForm.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;
class TSynMemo;

// The option set (bit n = member n).
enum SDlgOption : unsigned {
    soDown = 1u << 0,
    soDisableUpDown = 1u << 1,
    soDisableOptions = 1u << 2,
    soReplace = 1u << 3,
    soReplaceAll = 1u << 4,
    soReplaceForm = 1u << 5,
    soMatchCase = 1u << 6,
    soDisableMatchCase = 1u << 7,
    soWholeWord = 1u << 8,
    soDisableWholeWord = 1u << 9,
    soShowHelp = 1u << 10,
    soDisableHelp = 1u << 11,
    soFromCursor = 1u << 12,
    soDisableFromCursor = 1u << 13,
    soOnlySelText = 1u << 14,
    soDisableOnlySelText = 1u << 15,
    soRegExpr = 1u << 16,
    soDisableRegExpr = 1u << 17,
    soEscSeq = 1u << 18,
    soDisableEscSeq = 1u << 19,
};
using SDlgOptions = unsigned;

class TSynFindReplaceDlg;

class TDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TDlgForm(TSynFindReplaceDlg* component, QWidget* parent);

    SDlgOptions ReadOptions();
    void ApplyOptions(SDlgOptions options);
    void UpdateHistories();

    QComboBox* cbSearchText = nullptr;
    QComboBox* cbReplaceText = nullptr;
    QPushButton* BtnGo = nullptr;
    QPushButton* BtnReplaceOne = nullptr;
    QPushButton* BtnReplaceAll = nullptr;
    QPushButton* BtnHelp = nullptr;
    QPushButton* BtnCancel = nullptr;
    QGroupBox* gbSearchOptions = nullptr;
    QCheckBox* cbMatchCase = nullptr;
    QCheckBox* cbWholeWord = nullptr;
    QCheckBox* cbOnlySelText = nullptr;
    QCheckBox* cbFromCursor = nullptr;
    QCheckBox* cbRegExpr = nullptr;
    QCheckBox* cbEscSeq = nullptr;
    QGroupBox* rgSearchDirection = nullptr;
    QRadioButton* rbUp = nullptr;
    QRadioButton* rbDown = nullptr;
    QWidget* PanReplace = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The control whose caption has Alt+`letter`: true when there is one; with `run` it acts (a
    // button is clicked, a box toggled, a label's box gets the focus).
    bool triggerMnemonic(QChar letter, bool run);
    void go(SDlgOptions extra);
    void searchTextChanged(const QString& text);
    void replaceTextChanged();

    TSynFindReplaceDlg* m_component;
};

class TSynFindReplaceDlg : public QObject {
    Q_OBJECT
public:
    explicit TSynFindReplaceDlg(QWidget* owner);
    ~TSynFindReplaceDlg() override;

    bool ContinueSearch = false;
    int Counter = 0;
    int LastItemMaxCount = 15;
    // The histories, newest first; the main window's lists when it hands them in.
    QStringList* LastSearchList = &m_ownSearch;
    QStringList* LastReplaceList = &m_ownReplace;
    QPointer<TSynMemo> MemoControl;
    // When set, the window's buttons search the editor it names (the main window's current one).
    std::function<TSynMemo*()> CurrentEditor;
    SDlgOptions Options = soDown;
    bool UseWordAtCaret = false;
    bool ReplaceForm = false;
    bool ShowAppIcon = true;

    std::function<void()> OnCanceled, OnFirstShow, OnHelpButton;
    std::function<void(TDlgForm*)> OnFormCreate;
    std::function<void(const QString& text)> OnNotFound;
    std::function<void(const QString& text, int counter, bool replaceMode)> OnFoundOrReplace;
    // A pattern that does not compile (regular expressions).
    std::function<void(const QString& pattern, const QString& error)> OnPatternError;

    TDlgForm* DialogForm() const { return m_form; }
    void Execute();
    void FindNext();
    void DoSearch(SDlgOptions options, TSynMemo* editor, const QString& searchText,
                  const QString& replaceText);
    QString GetSearchText() const;
    void SetDialogCaption(const QString& caption);

private:
    friend class TDlgForm;
    bool noDocument();

    QPointer<QWidget> m_owner;
    QPointer<TDlgForm> m_form;
    QStringList m_ownSearch, m_ownReplace;
    bool m_searchTextChanged = false;
    // "Only in the selected text": the range chosen at the first search, kept (and grown or shrunk
    // by the replacements) while the texts, the options and the editor's text stay as they were.
    struct TSelRange {
        QPointer<TSynMemo> memo;
        long start = 0, end = 0;
        quint64 changeCount = 0;
        QString key; // search text, replace text and options it belongs to
    } m_selRange;
    bool m_firstShown = false;
};
