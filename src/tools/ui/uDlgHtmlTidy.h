#pragma once
#include "platform/syn/ui/lvMemo.h"
#include "platform/tidy/TidyLib.h"
#include "qfUnits/IniStreams.h"

#include "tools/ui/uTBButtonForm.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TPropFrame;

// The library the tidy dialog loads: the setting [HTMLTidy] Library, by default the system's libtidy.
QString TidyLibraryPath();
// The 1-based character position in `line` of the library's column (it counts a tab as reaching the
// next multiple of `tabSize`).
int TidyColumnToCharacter(const QString& line, int column, int tabSize);

// "HTML Code Tidy ...": analyses the current editor's text with HTML Tidy and replaces it with the
// cleaned output; options on four pages built from Data/tidy.ini, or a whole configuration (library
// defaults, the shipped optimised one, a file of the user's).
class TDlgHtmlTidy : public TTTBButtonForm {
    Q_OBJECT
public:
    // A window of its own (own task-bar entry), placed over `placeOver`.
    explicit TDlgHtmlTidy(QWidget* placeOver = nullptr);
    ~TDlgHtmlTidy() override;

    void ShowFor(TlvMemo* editor, bool modal, bool sizeable, bool stayOnTop);
    void UpdateEditor(TlvMemo* editor);
    void SetEditor(TlvMemo* editor);
    TlvMemo* Editor() const { return m_editor; }
    bool LibraryLoaded() const { return m_tidy != nullptr; }
    QString LibraryError() const { return m_libraryError; }

    // Writes the rows as a configuration file; false when it cannot be written. With the custom mark
    // (the temporary file of a run) the choice box goes to the custom entry; without it the file
    // becomes the user configuration (entry 3).
    bool SaveConfig(const QString& path, bool customMark);
    void LoadRowsFromIni(const TIniStream& store);
    void Analyse();
    // Replaces the editor's text with the cleaned output in one undo step; false when nothing changed.
    bool Tidy();
    void LoadUserConfig(const QString& path);
    QString TempConfigPath() const { return m_tempPath; }
    std::vector<TPropFrame*> Rows(int group) const { return m_rows[static_cast<size_t>(group)]; }
    TPropFrame* Row(const QString& name) const;

    QTabWidget* PageControl;
    QComboBox* ConfigBox;
    QPushButton* BtnCfgLoad;
    QPushButton* BtnCfgSave;
    QPushButton* BtnAnalyse;
    QPushButton* BtnTidy;
    QPushButton* BtnClose;
    QTreeWidget* ListView;
    QPlainTextEdit* InfoMemo;
    QLabel* LibraryInfo;
    QStatusBar* StatusBar;
    QProgressBar* Progress; // shown while a large page is worked on
    QPushButton* BtnStop;   // leaves that work (its result is dropped)

    // Whether a large page is being worked on in the background.
    bool Busy() const { return m_job != 0; }
    // Pages from this size on are worked on off the window's thread.
    static inline qsizetype BackgroundSize = 256 * 1024;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildOptionPages();
    bool applyConfigSelection();
    void loadTidyConfig(const QString& path);
    void setUserEntry(const QString& path);
    void showCounts(const TTidyRun& run);
    void addReportRows(const TTidyRun& run);
    void goToMessage();
    void updateButtons();
    // Runs Analyse (clean = false) or Clean on the editor's text; large pages in the background.
    void run(bool clean);
    void finishRun(const TTidyRun& run, bool clean);
    void setBusy(bool busy);
    int tabSize() const;

    QPointer<TlvMemo> m_editor;
    std::shared_ptr<TLibTidy> m_tidy;     // shared with a background run
    QList<TTidyMessage> m_configMessages; // what the library said about the loaded configuration
    quint64 m_job = 0;                    // the background run going on (0: none)
    quint64 m_jobs = 0;
    QString m_libraryError;
    TIniStream m_defaultIni, m_optimisedIni, m_userIni;
    QString m_userPath;
    QString m_tempPath;
    bool m_rowsReady = false;
    std::vector<std::vector<TPropFrame*>> m_rows;
};
