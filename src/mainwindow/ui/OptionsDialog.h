#pragma once
#include "qfUnits/qfColor.h"
#include "qfUnits/qfOptions.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TIniStream;
class TqfColorPreview;
class TqfDualListManager;
class TSignaturePage;
class TToolsPage;
class TFolderFavPage;
class THighlighterPage;
class TAssociationPage;
struct TXdgTree;

namespace LorvinCommands {
class TCommandHost;
}

// The options dialog: a page tree, sixteen pages and the buttons that accept, cancel or restore the
// defaults. It edits a copy of the options; other parts of the program read the accepted values from
// the options model, never from this dialog's controls.
class TDlgOptions : public QDialog {
    Q_OBJECT
public:
    explicit TDlgOptions(QWidget* parent = nullptr);
    ~TDlgOptions() override;

    // Settings → controls (a missing key keeps the control's value; a missing background file name
    // gives the default picture). Nothing for no store. Favourites are read only when asked.
    void ReadSettings(const TIniStream* store, bool withFavourites = false);
    // Controls → settings, ending with the favourites section. Writes into the store only.
    void WriteSettings(TIniStream* store) const;
    // The controls' values as options.
    TOptionValues ControlValues() const;
    void SetControlValues(const TOptionValues& values);
    const TIniStream& Defaults() const { return *m_defaults; }

    // Refreshes the dialog from the settings store and the main window (its theme and language).
    void PrepareShow();

    void Btn_AcceptClick();
    void Btn_CancelClick();
    // The one cancel path (Abbrechen, Escape, the window's close button): a previewed theme goes
    // back, nothing is stored.
    void reject() override;
    void Btn_RestoreClick();
    void Btn_Restore_LastClick();
    // The steps of the last accept that failed (empty when all went through).
    QStringList LastAcceptFailures() const { return m_failures; }

    // Texts from the language file, with the German texts built in.
    void ApplyLanguage();
    void ShowLanguageFlag(const QString& name);
    // Shows the notebook page of that name and selects its tree node.
    void ShowPage(const QString& pageName);
    static bool SetNotebookPage(QStackedWidget* notebook, int index);

    // Page controls that tests and other code reach by their behaviour.
    QTreeWidget* Tree() const { return m_tree; }
    QStackedWidget* Notebook() const { return m_notebook; }
    QString PageTitle() const;
    // Adds an extension to the drop filter (trimmed; nothing when blank or listed in any case).
    bool AddFilter(const QString& extension);
    TqfDualListManager* DualList() const { return m_dual.get(); }
    TqfColorPreview* ColorPanel(int tag) const;
    // The colour buttons of each tag: the chooser, and the default colour.
    void ClrBtnClick(int tag);
    void BtnClrDefClick(int tag);
    static TColor DefaultColourOfTag(int tag);

    // Seams of the accept steps that reach outside the dialog (tests inject failures here).
    std::function<bool(const QString&)> SwitchTheme;
    std::function<bool(const QString&)> SwitchLanguage;
    // Where the accept registers file associations (the user's XDG folders by default).
    std::function<TXdgTree()> AssociationTree;

    // The list, colour and association pages.
    TSignaturePage* SignaturePage() const { return m_signaturePage; }
    TToolsPage* ToolsPage() const { return m_toolsPage; }
    TFolderFavPage* FolderFavPage() const { return m_folderFavPage; }
    THighlighterPage* HighlighterPage() const { return m_highlighterPage; }
    TAssociationPage* AssociationPage() const { return m_associationPage; }

private:
    void buildUi();
    QWidget* buildGeneral();
    QWidget* buildDragDrop();
    QWidget* buildLayout();
    QWidget* buildShortCuts();
    QWidget* buildEditor();
    QWidget* buildGutter();
    QWidget* buildLater(const char* name);
    QWidget* buildSpellchecker();
    QWidget* buildFolderFavItems();
    QWidget* buildFindReplace();
    QWidget* buildBackground();
    QWidget* buildConsole();
    QWidget* buildCompletion();
    QWidget* colourRow(int tag, const char* panel, const char* label, const char* caption);
    QCheckBox* check(const char* name, const char* caption);
    QSpinBox* spin(TOptionId id, const char* name, int step = 1);
    QLabel* label(const char* name, const char* caption);

    void OptTVChange(QTreeWidgetItem* node);
    void updateAutoUpdate();
    void updateDragDrop();
    void fillFontBox(QComboBox* box);
    void selectFont(QComboBox* box, const QString& name);
    void fillLanguageAndThemes();
    void FillShortcutList();
    void loadPreview();
    void applyThemePreview();
    TXdgTree associationTree() const;

    std::unique_ptr<TIniStream> m_defaults;
    // The values the controls were last set from.
    TOptionValues m_shown;
    QStringList m_failures;

    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_notebook = nullptr;
    QLabel* m_pageTitle = nullptr;
    QLabel* m_pageIcon = nullptr;
    QHash<QString, QCheckBox*> m_checks;
    QHash<QString, QSpinBox*> m_spins;
    QHash<int, TqfColorPreview*> m_panels;
    QComboBox* m_fontBox = nullptr;
    QComboBox* m_consoleFont = nullptr;
    QComboBox* m_languageBox = nullptr;
    QComboBox* m_layoutBox = nullptr;
    QComboBox* m_scStyle = nullptr;
    QLabel* m_lastTheme = nullptr;
    QLabel* m_flag = nullptr;
    QListWidget* m_filterBox = nullptr;
    QListWidget* m_scInclude = nullptr;
    QListWidget* m_scExclude = nullptr;
    QLineEdit* m_scDic = nullptr;
    QLineEdit* m_bgFile = nullptr;
    QLabel* m_bgPreview = nullptr;
    QRadioButton* m_searchUp = nullptr;
    QRadioButton* m_searchDown = nullptr;
    QTreeWidget* m_favourites = nullptr;
    QTreeWidget* m_actionView = nullptr;
    QPushButton* m_remFilter = nullptr;
    std::unique_ptr<TqfDualListManager> m_dual;
    TSignaturePage* m_signaturePage = nullptr;
    TToolsPage* m_toolsPage = nullptr;
    TFolderFavPage* m_folderFavPage = nullptr;
    THighlighterPage* m_highlighterPage = nullptr;
    TAssociationPage* m_associationPage = nullptr;
};

// The options dialog of the main window (Extras → Optionen), created at its first use.
void ConnectOptionsActions(LorvinCommands::TCommandHost& host);
// The dialog while it exists (null before the first use).
TDlgOptions* OptionsDialog();
// What keeps the open editors on the accepted options (null before ConnectOptionsActions).
class TEditorConfigAdapter;
TEditorConfigAdapter* EditorConfigAdapter();
