/*
 * Shows a print job as pages in a QPrintPreviewWidget and steers it from a toolbar. The widget
 * asks for its pages through paintRequested, and the handler lets the print engine draw the memo
 * into the dialog's own printer object. Navigation and zoom calls go to the widget; updatePage
 * then reads the page and the count back from it for the status text and the page buttons. Clicks
 * on the page arrive through an event filter and end in the same zoom method as the combo box.
 */
#include "export/ui/PrintPreview.h"

#include "platform/syn/ui/SynEditPrintEngine.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/Messages.h"
#include "qfUnits/ui/qfLanguageClients.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("PrintPreview");
}

// Holds print by reference, so that object has to outlive the dialog; the memo sits in a QPointer
// and may go first. The widgets are built before ApplyLanguage runs, because it already touches
// the actions, the zoom box and the status label.
TPrintPreviewDlg::TPrintPreviewDlg(TSynMemo* memo, TSynEditPrint& print, QWidget* parent)
    : QDialog(parent), m_memo(memo), m_print(print), m_printer(std::make_unique<TSynPrinter>()) {
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Druckvorschau"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto make = [&](const char* name, const QString& caption, const QString& icon, const QKeySequence& key,
                    QStyle::StandardPixmap fallback) {
        // The desktop theme's icon comes first, then the style's standard one. SP_CustomBase
        // stands for no fallback, so such an action can end up without an icon.
        QIcon ic = QIcon::fromTheme(icon);
        if (ic.isNull() && fallback != QStyle::SP_CustomBase)
            ic = style()->standardIcon(fallback);
        auto* a = new QAction(ic, caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setToolTip(caption);
        bar->addAction(a);
        return a;
    };
    FirstCmd = make("FirstCmd", QStringLiteral("Zur ersten Seite gehen"), QStringLiteral("go-first"),
                    QKeySequence(QStringLiteral("Alt+F")), QStyle::SP_MediaSkipBackward);
    PrevCmd =
        make("PrevCmd", QStringLiteral("Zur vorhergehenden Seite wechseln"), QStringLiteral("go-previous"),
             QKeySequence(QStringLiteral("Alt+P")), QStyle::SP_MediaSeekBackward);
    NextCmd = make("NextCmd", QStringLiteral("Zur nächsten Seite wechseln"), QStringLiteral("go-next"),
                   QKeySequence(QStringLiteral("Alt+N")), QStyle::SP_MediaSeekForward);
    LastCmd = make("LastCmd", QStringLiteral("Zur letzten Seite gehen"), QStringLiteral("go-last"),
                   QKeySequence(QStringLiteral("Alt+L")), QStyle::SP_MediaSkipForward);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("ZoomBox"));
    // The item data is the tag handed to FittoClick. ApplyLanguage renames items 0 and 1 by
    // position, so these two have to stay first.
    m_zoom->addItem(QStringLiteral("Ganze Seite"), -1);
    m_zoom->addItem(QStringLiteral("Seitenbreite"), -2);
    for (int p : {25, 50, 100, 200, 400})
        m_zoom->addItem(QStringLiteral("%1%").arg(p), p);
    bar->addWidget(m_zoom);
    PrintCmd = make("PrintCmd", QStringLiteral("Das Dokument drucken"), QStringLiteral("document-print"),
                    QKeySequence(QStringLiteral("Ctrl+P")), QStyle::SP_CustomBase);
    // Without a themed printer icon the print button shows its caption.
    if (PrintCmd->icon().isNull()) {
        // widgetForAction finds a button only because make has already added the action to the
        // bar.
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(PrintCmd)))
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    CloseCmd = make("CloseCmd", QStringLiteral("Druckvorschau schließen"), QStringLiteral("window-close"),
                    QKeySequence(QStringLiteral("Alt+C")), QStyle::SP_DialogCloseButton);
    lay->addWidget(bar);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    lay->addWidget(m_preview, 1);
    auto* status = new QStatusBar(this);
    status->addWidget(new QLabel(this));
    m_status = new QLabel(this);
    status->addWidget(m_status, 1);
    lay->addWidget(status);

    // Connected before the first updatePreview below, which emits paintRequested right away. Once
    // the memo is gone, nothing is drawn.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter*) {
        if (m_memo)
            SynPrintDocument(m_memo, m_print, *m_printer);
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, [this] { updatePage(); });
    connect(FirstCmd, &QAction::triggered, this, &TPrintPreviewDlg::FirstPage);
    connect(PrevCmd, &QAction::triggered, this, &TPrintPreviewDlg::PrevPage);
    connect(NextCmd, &QAction::triggered, this, &TPrintPreviewDlg::NextPage);
    connect(LastCmd, &QAction::triggered, this, &TPrintPreviewDlg::LastPage);
    connect(PrintCmd, &QAction::triggered, this, &TPrintPreviewDlg::PrintCmdExecute);
    connect(CloseCmd, &QAction::triggered, this, &QDialog::close);
    // activated also fires when the entry already showing is picked again, so the user can return
    // to it after clicks on the page have changed the scale.
    connect(m_zoom, &QComboBox::activated, this, [this](int i) { FittoClick(m_zoom->itemData(i).toInt()); });
    // The preview widget shows its pages in a graphics view; clicks on it zoom.
    if (auto* view = m_preview->findChild<QGraphicsView*>()) {
        m_viewport = view->viewport();
        m_viewport->installEventFilter(this);
    }
    ApplyLanguage();
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    // Lays out the pages; only then is there a page 1 to make current and a count for updatePage.
    m_preview->updatePreview();
    m_preview->setCurrentPage(1);
    updatePage();
    resize(900, 700);
}

// Defined here, where TSynPrinter is a complete type: the unique_ptr has to delete it, and the
// header only forward-declares it.
TPrintPreviewDlg::~TPrintPreviewDlg() = default;

void TPrintPreviewDlg::ApplyLanguage() {
    // Set before the updatePage call at the end, which puts this word in front of the page
    // numbers.
    m_pageWord = LangText(kSection, QStringLiteral("page"), QStringLiteral("Seite"));
    setWindowTitle(LangText(kSection, QStringLiteral("Caption"), QStringLiteral("Druckvorschau")));
    const std::pair<QAction*, const char*> acts[] = {{FirstCmd, "first"}, {PrevCmd, "prev"},
                                                     {NextCmd, "next"},   {LastCmd, "last"},
                                                     {PrintCmd, "print"}, {CloseCmd, "close"}};
    for (const auto& [a, key] : acts) {
        a->setText(LangText(kSection, QString::fromLatin1(key), BuiltInText(a, "text", a->text())));
        a->setToolTip(a->text());
    }
    m_zoom->setItemText(0, LangText(kSection, QStringLiteral("wholepage"),
                                    BuiltInText(m_zoom, "item0", m_zoom->itemText(0))));
    m_zoom->setItemText(1, LangText(kSection, QStringLiteral("pagewidth"),
                                    BuiltInText(m_zoom, "item1", m_zoom->itemText(1))));
    updatePage();
}

int TPrintPreviewDlg::CurrentPage() const {
    return m_preview->currentPage();
}

int TPrintPreviewDlg::PageCount() const {
    return m_preview->pageCount();
}

QString TPrintPreviewDlg::StatusText() const {
    return m_status->text();
}

void TPrintPreviewDlg::updatePage() {
    // Both numbers are raised to at least 1, so a preview without pages reads as page 1 of 1, with
    // the four page buttons disabled.
    const int cur = std::max(1, CurrentPage());
    const int count = std::max(1, PageCount());
    m_status->setText(QStringLiteral("%1: %2 / %3").arg(m_pageWord).arg(cur).arg(count));
    FirstCmd->setEnabled(cur > 1);
    PrevCmd->setEnabled(cur > 1);
    NextCmd->setEnabled(cur < count);
    LastCmd->setEnabled(cur < count);
}

void TPrintPreviewDlg::FirstPage() {
    m_preview->setCurrentPage(1);
    updatePage();
}
void TPrintPreviewDlg::PrevPage() {
    m_preview->setCurrentPage(std::max(1, CurrentPage() - 1));
    updatePage();
}
void TPrintPreviewDlg::NextPage() {
    m_preview->setCurrentPage(std::min(PageCount(), CurrentPage() + 1));
    updatePage();
}
void TPrintPreviewDlg::LastPage() {
    m_preview->setCurrentPage(PageCount());
    updatePage();
}

void TPrintPreviewDlg::FittoClick(int tag) {
    // Keeps -1 or -2 for the fit modes and 0 for a percentage. The fit modes leave m_percent
    // alone, so a later click scales from the last percentage, not from the size the fit produced.
    m_mode = tag < 0 ? tag : 0;
    if (tag == -1) {
        m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    } else if (tag == -2) {
        m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    } else {
        m_percent = std::clamp(tag, 25, 400);
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(m_percent / 100.0);
    }
    updatePage();
}

void TPrintPreviewDlg::PreviewClick(Qt::MouseButton button) {
    // From the start state, whole page with 100 stored, left clicks give 100, 200, 400 and stay at
    // 400; right clicks give 50, 25 and stay at 25. In page-width mode a left click doubles the
    // stored percentage.
    if (button == Qt::LeftButton)
        FittoClick(m_mode == -1 ? 100 : std::min(400, m_percent * 2));
    else if (button == Qt::RightButton || button == Qt::MiddleButton)
        FittoClick(std::max(25, m_percent / 2));
}

bool TPrintPreviewDlg::eventFilter(QObject* o, QEvent* e) {
    // Testing o keeps a null object from matching an empty m_viewport. Returning true swallows the
    // press, even for buttons PreviewClick ignores, so the graphics view does not handle it as
    // well.
    if (o && o == m_viewport && e->type() == QEvent::MouseButtonPress) {
        PreviewClick(static_cast<QMouseEvent*>(e)->button());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TPrintPreviewDlg::PrintCmdExecute() {
    // A directly connected slot finishes before emit returns, so the refresh below works with the
    // print settings as that slot left them.
    emit printRequested();
    m_preview->updatePreview();
    updatePage();
}
