#pragma once
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// A code-completion proposal as the data module defines it: the two lists and the pop-up's settings.
// The pop-up window itself and the editors it is attached to are the main window's business.
//
// List format (Data/*_ItemsList.dat and *_InsertList.dat, Windows-1252, one entry a line): line n of
// the insert list belongs to line n of the item list. Item lines are shown in two columns, separated
// by "\column{}", and may carry the formatting commands "\style{+B}", "\style{-B}" (also I and U) and
// "\color{<colour name or $BBGGRR>}". Insert texts may hold "|" (opening part | closing part), "»«"
// (caret marker) and, in the Pascal and JavaScript lists, "\" for a line break.
class TSynCompletionProposal : public QObject {
    Q_OBJECT
public:
    enum TOption : unsigned {
        scoLimitToMatchedText = 0x01,
        scoUseInsertList = 0x02,
        scoUsePrettyText = 0x04,
        scoUseBuiltInTimer = 0x08,
        scoEndCharCompletion = 0x10,
        scoCompleteWithEnter = 0x20,
    };

    explicit TSynCompletionProposal(const QString& name, QObject* parent = nullptr);

    QStringList ItemList;
    QStringList InsertList;
    int Width = 262;
    int ColumnWidth = 0; // each of the two columns, in pixels (set by the pop-up from its font)
    QString ColumnSizeWord = QStringLiteral("CONSTRUCTOR");
    bool SecondColumnBold = true;
    QString EndOfTokenChr = QStringLiteral("()[]. ");
    QString TriggerChars;
    int TimerInterval = 125; // ms
    QKeySequence ShortCut = QKeySequence(QStringLiteral("Ctrl+Space"));
    unsigned Options = scoLimitToMatchedText | scoUseInsertList | scoUsePrettyText | scoUseBuiltInTimer |
                       scoEndCharCompletion | scoCompleteWithEnter;
    QString FontName = QStringLiteral("MS Sans Serif");
    int FontPixelSize = 11;
    bool TitleBold = true;

    // Handlers the main window sets; empty for the ones a proposal does not use (CSS and PHP insert their
    // texts unchanged).
    std::function<void(TSynCompletionProposal*)> OnExecute;
    std::function<void(TSynCompletionProposal*, QString& value)> OnCodeCompletion;
    std::function<void(TSynCompletionProposal*)> OnAfterCodeCompletion;
    std::function<void(TSynCompletionProposal*)> OnClose;

    // Editors the proposal is attached to (the parser choice adds and removes them).
    void AddEditor(QObject* editor);
    void RemoveEditor(QObject* editor);
    bool HasEditor(QObject* editor) const;
    QList<QObject*> Editors() const;

    // Replaces both lists at once (the scanner's merge) and tells the pop-up.
    void SetLists(const QStringList& items, const QStringList& inserts);

signals:
    void ListsChanged();

private:
    QList<QPointer<QObject>> m_editors;
};
