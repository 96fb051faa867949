#pragma once
#include "mainwindow/InspectorLogic.h"
#include "mainwindow/ui/PropertyGrid.h"
#include "platform/syn/ui/SynMemo.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class TIniStream;
namespace LorvinCommands {
class TCommandHost;
}

// The docked property inspector: follows the caret of the current editor and shows the CSS rule,
// the XSL tag or the INI section there; edits in the grid go back into the text, one undo step each.
class TInspectorView : public QObject {
    Q_OBJECT
public:
    enum TView { vNone = 0, vCss = 1, vXsl = 2, vIni = 4 };
    explicit TInspectorView(QObject* parent = nullptr);
    ~TInspectorView() override;

    TPropertyGrid* Grid() const { return m_grid; }
    // The view of a parser: CSS (1), XSL (2), INI (4), none for the others.
    static TView ViewOfParser(int parser);
    // Sets the status handler of `memo` for `parser`; true when the parser has a view.
    bool SetParserInspector(TSynMemo* memo, int parser);
    // Empties the grid and forgets the context.
    void Clear();
    // F5: forget the context and show the caret's context again.
    void Refresh();
    QString LastContext() const { return m_last; }

    // Property and help tables; null ones are taken from the main window (which loads them after
    // the features are connected), and a missing table counts as empty.
    TIniStream* CssProperties = nullptr;
    TIniStream* CssHelp = nullptr;
    TIniStream* XslProperties = nullptr;
    TIniStream* XslHelp = nullptr;
    QPointer<class TMainForm> Form;

    // The status handlers.
    void CSSMemoStatusChange(TSynMemo* memo, TSynMemo::TSynStatusChanges changes);
    void XSLMemoStatusChange(TSynMemo* memo, TSynMemo::TSynStatusChanges changes);
    void INIMemoStatusChange(TSynMemo* memo, TSynMemo::TSynStatusChanges changes);
    // The CSS view for the caret at byte offset `caret` of the editor: the rule around it is found in
    // the editor's own buffer and only its bytes are copied; the same bytes as last time change nothing.
    void UpdateCssAt(TSynMemo* memo, qsizetype caret);

private:
    TIniStream* cssProps() const;
    TIniStream* cssHelp() const;
    TIniStream* xslProps() const;
    TIniStream* xslHelp() const;
    bool tracking(TSynMemo* memo) const;
    void buildCss(const QString& selector, const QString& body);
    void buildXsl(const QString& tag);
    void buildIni(TSynMemo* memo, int headerLine, const QString& section);
    void valueChanged(const QString& category, const QString& name, const QString& value);
    void applyEdit(TSynMemo* memo, const Inspector::TLineEdit& edit);

    QPointer<TPropertyGrid> m_grid;
    QString m_last;
    TView m_view = vNone;
    QList<int> m_valueCategories; // CSS: the group categories in table order
    // CSS: the items of the shown table (category, name, group), the items of each lower-case name,
    // the items that hold a value now, and the bytes of the rule shown.
    struct TCssSlot {
        int category;
        QString key;
        int group;
    };
    QList<TCssSlot> m_cssSlots;
    QHash<QString, QList<int>> m_cssSlotsByName;
    QList<int> m_cssFilled;
    QByteArray m_cssRuleBytes;
    TIniStream* m_cssTable = nullptr; // the tables whose rows the grid holds (shown or hidden)
    TIniStream* m_cssHelpTable = nullptr;
};

// Every editor status change reaches the modified marker through this one (whatever the parser).
void DefaultMemoStatusChange(TSynMemo* sender, TSynMemo::TSynStatusChanges changes);
TInspectorView* InspectorView();
void ConnectInspectorActions(LorvinCommands::TCommandHost& host);
