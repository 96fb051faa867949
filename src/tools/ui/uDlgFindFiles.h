#pragma once
#include "qfUnits/qfPerformanceTimers.h"
#include "tools/uFindInFiles.h"

#include "tools/ui/uTBButtonForm.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QWidget;

namespace LorvinCommands {
class TCommandHost;
}

// "In Dateien Suchen ...": walks a folder in a worker thread, lists the files with hits as they are
// found and opens a file at its first hit on a double click.
class TDlgFindFiles : public TTTBButtonForm {
    Q_OBJECT
public:
    // A window of its own (own task-bar entry), placed over `placeOver`.
    TDlgFindFiles(LorvinCommands::TCommandHost& host, QWidget* placeOver = nullptr);
    ~TDlgFindFiles() override;

    void ShowDialog(bool modal, bool stayOnTop);
    void ApplyLanguage();
    // Starts a search with the dialog's values (the "Suche starten" button).
    void Start();
    // Ends a running search; returns once the worker has stopped.
    void Stop();
    bool Searching() const { return m_worker.joinable(); }
    // Opens the selected row's file at its first hit.
    void OpenSelected();
    // The options the dialog's controls stand for.
    TFindOptions Options() const;
    // History file (FindInFiles.dat in the per-user data folder).
    void LoadHistory();
    void SaveHistory() const;
    static QString HistoryFile();
    // Newest first, at most ten, an equal entry (any case) moves to the top.
    static void AddToHistory(QComboBox* box);

    QComboBox* ed_SearchText;
    QComboBox* ed_Dir;
    QComboBox* ed_Filter;
    QCheckBox* cb_RecurseDirs;
    QCheckBox* cb_ExtOptions;
    QWidget* PanLeft;
    QCheckBox* cb_Date;
    QWidget* PanDate;
    QDateTimeEdit* DTP_After;
    QDateTimeEdit* DTP_Before;
    QCheckBox* cb_Size;
    QWidget* PanSize;
    QCheckBox* cb_Size_Min;
    QSpinBox* se_Size_Min;
    QComboBox* box_Size_Min;
    QCheckBox* cb_Size_Max;
    QSpinBox* se_Size_Max;
    QComboBox* box_Size_Max;
    QCheckBox* cb_Options;
    QWidget* PanOptions;
    QCheckBox* cb_Opt_InstantShow;
    QCheckBox* cb_Opt_FileExtCC;
    QCheckBox* cb_Opt_SearchTextCC;
    QCheckBox* cb_Opt_WholeWords;
    QCheckBox* cb_Opt_RegExpr;
    QCheckBox* cb_Opt_CheckBinaries;
    QCheckBox* cb_Opt_SkipBinaries;
    QPushButton* BtnStart;
    QPushButton* BtnStop;
    QPushButton* BtnClose;
    QPushButton* Btn_SelectDir;
    QPushButton* Btn_Empty_Searchtext;
    QPushButton* Btn_Empty_Dirs;
    QPushButton* Btn_Empty_Filters;
    QTreeWidget* ListView;
    QWidget* PanInfo;
    QPlainTextEdit* InfoMemo;
    QPushButton* BtnHideInfo;
    QStatusBar* StatusBar;

signals:
    void SearchFinished();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TShared;
    void drain();
    void finish();
    void addRow(const TFindRow& row);
    void clearHistory(int tag);
    void setStatus(const QString& text);

    LorvinCommands::TCommandHost& m_host;
    std::shared_ptr<TShared> m_shared;
    std::thread m_worker;
    QTimer* m_poll;
    QString m_filesFormat = QStringLiteral("%d Dateien und %d Ordner in %s durchsucht.");
    QString m_hitsFormat = QStringLiteral("%d Treffer in %d Dateien.");
    QString m_unsearchedFormat = QStringLiteral("%d Dateien konnten nicht durchsucht werden.");
    bool m_instantShow = false;
    std::vector<TFindRow> m_pending; // rows held back until the end (without "sofort anzeigen")
    TPerformanceTimer m_timer;
    bool m_searchedText = false;
};
