#pragma once
#include <QDialog>
#include <QPointer>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class TSynMemo;
class TSynPrinter;
struct TSynEditPrint;

// The print preview: the pages as the print engine lays them out, page navigation, zoom from 25 to
// 400 %, whole page and page width, and the page text in the status line.
class TPrintPreviewDlg : public QDialog {
    Q_OBJECT
public:
    TPrintPreviewDlg(TSynMemo* memo, TSynEditPrint& print, QWidget* parent = nullptr);
    ~TPrintPreviewDlg() override;

    void ApplyLanguage();
    // Zoom items' tags: -1 whole page, -2 page width, else a percentage.
    void FittoClick(int tag);
    // A click on the page: left in whole-page mode gives 100 %, else doubles (at most 400); right or
    // middle halves (at least 25).
    void PreviewClick(Qt::MouseButton button);
    void FirstPage();
    void PrevPage();
    void NextPage();
    void LastPage();
    void PrintCmdExecute();

    int CurrentPage() const;
    int PageCount() const;
    int ScalePercent() const { return m_percent; }
    bool WholePage() const { return m_mode == -1; }
    QString StatusText() const;
    QAction* FirstCmd = nullptr;
    QAction* PrevCmd = nullptr;
    QAction* NextCmd = nullptr;
    QAction* LastCmd = nullptr;
    QAction* PrintCmd = nullptr;
    QAction* CloseCmd = nullptr;
    QPrintPreviewWidget* Preview() const { return m_preview; }

signals:
    // The print command of the toolbar: the main window's print runs, then the preview refreshes.
    void printRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void updatePage();
    QPointer<TSynMemo> m_memo;
    TSynEditPrint& m_print;
    std::unique_ptr<TSynPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QPointer<QWidget> m_viewport;
    QComboBox* m_zoom = nullptr;
    QLabel* m_status = nullptr;
    QString m_pageWord;
    int m_mode = -1; // -1 whole page, -2 page width, 0 user scale
    int m_percent = 100;
};
