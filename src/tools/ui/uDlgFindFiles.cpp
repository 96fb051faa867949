#include "tools/ui/uDlgFindFiles.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfPerformanceTimers.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/ui/qfLanguageClients.h"
#include "tools/ui/ToolChoosers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <deque>
#include <malloc.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int HistoryMax = 10;
const char* const Section = "SearchInFilesDlg";

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// One row of the list. A search can list tens of thousands of files, so a row keeps only what it
// was found with and gives its columns, tooltips and the values OpenSelected reads when asked, not
// as copies in the item's own value store. Its texts are copied rather than shared: the search
// threads made them in heaps of their own, which a list kept for long would otherwise pin. Rows
// sort by the column's text, the hit count as a number.
class TFileItem : public QTreeWidgetItem {
public:
    explicit TFileItem(const TFindRow& row)
        : QTreeWidgetItem(QTreeWidgetItem::UserType), m_path(row.Path.constData(), row.Path.size()),
          m_firstHit(row.FirstHit.constData(), row.FirstHit.size()), m_message(row.Message),
          m_hits(row.Hits) {
        if (QFile::encodeName(m_path) != row.NativePath)
            m_native = row.NativePath;
    }
    QVariant data(int column, int role) const override {
        switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return m_path.mid(m_path.lastIndexOf(u'/') + 1);
            if (column == 1)
                return QString::number(m_hits);
            if (column == 2)
                return m_message.isEmpty() ? folderOf(m_path) : m_message;
            break;
        case Qt::DecorationRole:
            if (column == 0)
                return fileIcon();
            break;
        case Qt::ToolTipRole:
            if (column == 0)
                return m_path;
            if (column == 2)
                return m_firstHit.section(u':', 1);
            break;
        case Qt::UserRole:
            return m_path;
        case Qt::UserRole + 1:
            return m_firstHit;
        case Qt::UserRole + 2:
            return m_native.isEmpty() ? QFile::encodeName(m_path) : m_native;
        default:
            break;
        }
        return QTreeWidgetItem::data(column, role);
    }
    bool operator<(const QTreeWidgetItem& other) const override {
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (col == 1)
            return text(1).toLongLong() < other.text(1).toLongLong();
        return text(col).compare(other.text(col), Qt::CaseInsensitive) < 0;
    }

private:
    static QIcon fileIcon() {
        static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::File);
        return icon;
    }

    QString m_path;
    QByteArray m_native; // the name's bytes where the path does not give them back
    QString m_firstHit;
    QString m_message;
    std::int64_t m_hits;
};

// A name the editor can open for a file whose name is not UTF-8: a link to it, under the name as
// it is shown, in this user's private temporary folder. Saving through it writes the file itself.
QString ReachableName(const QByteArray& native) {
    const QString dir = GetTempDir() + "/found";
    QDir().mkpath(dir);
    const qsizetype slash = native.lastIndexOf('/');
    QString shown = QFile::decodeName(native.mid(slash + 1));
    shown.replace(QChar(QChar::ReplacementCharacter), u'_');
    const QString link = dir + "/" + shown;
    const QByteArray linkBytes = QFile::encodeName(link);
    ::unlink(linkBytes.constData());
    if (::symlink(native.constData(), linkBytes.constData()) != 0)
        return QFile::decodeName(native);
    return link;
}

} // namespace

// What the worker thread and the dialog share: the rows found so far, the folder being walked, the
// stop flag and the done flag. The worker only appends; the dialog's timer takes the rows out.
struct TDlgFindFiles::TShared {
    std::mutex mutex;
    std::deque<TFindRow> rows;
    QString folder;
    std::atomic_bool stop{false};
    std::atomic_bool done{false};
    std::int64_t files = 0, folders = 0, hits = 0, unsearched = 0;
};

TDlgFindFiles::TDlgFindFiles(LorvinCommands::TCommandHost& host, QWidget* placeOver)
    : TTTBButtonForm(nullptr), m_host(host) {
    setObjectName("DlgFindFiles");
    setWindowTitle("In Dateien Suchen ...");
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    // Left panel: extended options, each group shown by its check box.
    PanLeft = new QWidget(this);
    PanLeft->setObjectName("PanLeft");
    auto* left = new QVBoxLayout(PanLeft);
    left->setContentsMargins(0, 0, 0, 0);
    auto check = [this](const char* name, const QString& text, QWidget* parent) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(name);
        return c;
    };
    auto label = [](const char* name, const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };

    cb_Date = check("cb_Date", "Datum", PanLeft);
    PanDate = new QWidget(PanLeft);
    PanDate->setObjectName("PanDate");
    auto* dg = new QGridLayout(PanDate);
    DTP_After = new QDateTimeEdit(QDateTime(QDate(1980, 1, 1), QTime(0, 0)), PanDate);
    DTP_After->setObjectName("DTP_After");
    DTP_After->setCalendarPopup(true);
    DTP_Before = new QDateTimeEdit(QDateTime::currentDateTime(), PanDate);
    DTP_Before->setObjectName("DTP_Before");
    DTP_Before->setCalendarPopup(true);
    dg->addWidget(label("lbl_DTP_After", "geändert nach dem", PanDate), 0, 0);
    dg->addWidget(DTP_After, 1, 0);
    dg->addWidget(label("lbl_DTP_Before", "und vor dem", PanDate), 2, 0);
    dg->addWidget(DTP_Before, 3, 0);

    cb_Size = check("cb_Size", "Größe", PanLeft);
    PanSize = new QWidget(PanLeft);
    PanSize->setObjectName("PanSize");
    auto* sg = new QGridLayout(PanSize);
    auto sizeRow = [&](int row, QCheckBox*& cb, const char* cbName, const QString& text, QSpinBox*& spin,
                       const char* spinName, int value, QComboBox*& unit, const char* unitName,
                       int unitIndex) {
        cb = check(cbName, text, PanSize);
        spin = new QSpinBox(PanSize);
        spin->setObjectName(spinName);
        spin->setRange(0, 1048576);
        spin->setSingleStep(10);
        spin->setValue(value);
        unit = new QComboBox(PanSize);
        unit->setObjectName(unitName);
        unit->addItems({"Byte", "KB", "MB"});
        unit->setCurrentIndex(unitIndex);
        sg->addWidget(cb, row, 0, 1, 2);
        sg->addWidget(spin, row + 1, 0);
        sg->addWidget(unit, row + 1, 1);
    };
    sizeRow(0, cb_Size_Min, "cb_Size_Min", "mindestens", se_Size_Min, "se_Size_Min", 0, box_Size_Min,
            "box_Size_Min", 0);
    sizeRow(2, cb_Size_Max, "cb_Size_Max", "maximal", se_Size_Max, "se_Size_Max", 4, box_Size_Max,
            "box_Size_Max", 2);

    cb_Options = check("cb_Options", "Optionen", PanLeft);
    PanOptions = new QWidget(PanLeft);
    PanOptions->setObjectName("PanOptions");
    auto* og = new QVBoxLayout(PanOptions);
    cb_Opt_InstantShow = check("cb_Opt_InstantShow", "Ergebnisse sofort anzeigen", PanOptions);
    cb_Opt_FileExtCC = check("cb_Opt_FileExtCC", "Dateiendung case sensitive", PanOptions);
    cb_Opt_SearchTextCC = check("cb_Opt_SearchTextCC", "Suchtext case sensitive", PanOptions);
    cb_Opt_WholeWords = check("cb_Opt_WholeWords", "Nur ganze Wörter suchen", PanOptions);
    cb_Opt_RegExpr = check("cb_Opt_RegExpr", "Reguläre Ausdrücke", PanOptions);
    cb_Opt_CheckBinaries = check("cb_Opt_CheckBinaries", "auf Binärdateien prüfen", PanOptions);
    cb_Opt_SkipBinaries = check("cb_Opt_SkipBinaries", "Binärdateien überspringen", PanOptions);
    cb_Opt_SkipBinaries->setEnabled(false);
    for (QCheckBox* c : {cb_Opt_InstantShow, cb_Opt_FileExtCC, cb_Opt_SearchTextCC, cb_Opt_WholeWords,
                         cb_Opt_RegExpr, cb_Opt_CheckBinaries, cb_Opt_SkipBinaries})
        og->addWidget(c);
    og->itemAt(og->count() - 1)->widget()->setContentsMargins(16, 0, 0, 0);

    for (QWidget* w :
         std::initializer_list<QWidget*>{cb_Date, PanDate, cb_Size, PanSize, cb_Options, PanOptions})
        left->addWidget(w);
    left->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ScrollBox");
    scroll->setWidget(PanLeft);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(PanLeft->sizeHint().width() + 24);
    body->addWidget(scroll);
    scroll->hide();
    for (auto [cb, pan] :
         {std::pair{cb_Date, PanDate}, std::pair{cb_Size, PanSize}, std::pair{cb_Options, PanOptions}}) {
        pan->setVisible(false);
        connect(cb, &QCheckBox::toggled, pan, &QWidget::setVisible);
    }
    connect(cb_Opt_CheckBinaries, &QCheckBox::toggled, cb_Opt_SkipBinaries, &QWidget::setEnabled);

    // Right: the three boxes, the buttons, the list and the information panel.
    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto* grid = new QGridLayout;
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        return c;
    };
    ed_SearchText = combo("ed_SearchText");
    ed_Dir = combo("ed_Dir");
    ed_Filter = combo("ed_Filter");
    ed_Dir->setCurrentText(AppDir);
    ed_Filter->setCurrentText("*.*");
    auto tool = [this](const char* name, QStyle::StandardPixmap icon, const QString& tip, int tag) {
        auto* b = new QPushButton(style()->standardIcon(icon), QString(), this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setProperty("tag", tag);
        return b;
    };
    Btn_SelectDir = tool("Btn_SelectDir", QStyle::SP_DirOpenIcon, "Ordner wählen", 0);
    Btn_Empty_Searchtext = tool("Btn_Empty_Searchtext", QStyle::SP_DialogResetButton, "Liste leeren", 1);
    Btn_Empty_Dirs = tool("Btn_Empty_Dirs", QStyle::SP_DialogResetButton, "Liste leeren", 2);
    Btn_Empty_Filters = tool("Btn_Empty_Filters", QStyle::SP_DialogResetButton, "Liste leeren", 3);
    ed_SearchText->setProperty("tag", 1);
    ed_Dir->setProperty("tag", 2);
    ed_Filter->setProperty("tag", 3);
    grid->addWidget(label("lbl_SearchText", "Suchtext:", this), 0, 0);
    grid->addWidget(ed_SearchText, 0, 1);
    grid->addWidget(Btn_Empty_Searchtext, 0, 3);
    grid->addWidget(label("lbl_Dir", "Suchen in:", this), 1, 0);
    grid->addWidget(ed_Dir, 1, 1);
    grid->addWidget(Btn_SelectDir, 1, 2);
    grid->addWidget(Btn_Empty_Dirs, 1, 3);
    grid->addWidget(label("lbl_Filter", "Dateifilter:", this), 2, 0);
    grid->addWidget(ed_Filter, 2, 1);
    grid->addWidget(Btn_Empty_Filters, 2, 3);
    right->addLayout(grid);
    auto* checks = new QHBoxLayout;
    cb_RecurseDirs = check("cb_RecurseDirs", "Unterordner durchsuchen", this);
    cb_ExtOptions = check("cb_ExtOptions", "Erweiterte Optionen", this);
    checks->addWidget(cb_RecurseDirs);
    checks->addWidget(cb_ExtOptions);
    checks->addStretch();
    right->addLayout(checks);
    connect(cb_ExtOptions, &QCheckBox::toggled, scroll, &QWidget::setVisible);

    ListView = new QTreeWidget(this);
    ListView->setObjectName("ListView");
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setHeaderLabels({"Datei", "Treffer", "Pfad"});
    ListView->setSortingEnabled(true);
    ListView->sortByColumn(-1, Qt::AscendingOrder);
    ListView->header()->setSortIndicatorShown(true);
    ListView->header()->setMinimumSectionSize(0);
    ListView->setColumnWidth(0, 160);
    ListView->setColumnWidth(1, 64);
    ListView->installEventFilter(this);
    right->addWidget(ListView, 1);

    PanInfo = new QWidget(this);
    PanInfo->setObjectName("PanInfo");
    auto* info = new QHBoxLayout(PanInfo);
    info->setContentsMargins(0, 0, 0, 0);
    InfoMemo = new QPlainTextEdit(PanInfo);
    InfoMemo->setObjectName("InfoMemo");
    InfoMemo->setReadOnly(true);
    InfoMemo->setMaximumHeight(fontMetrics().lineSpacing() * 3 + 12);
    BtnHideInfo = new QPushButton(style()->standardIcon(QStyle::SP_TitleBarCloseButton), QString(), PanInfo);
    BtnHideInfo->setObjectName("BtnHideInfo");
    info->addWidget(InfoMemo, 1);
    info->addWidget(BtnHideInfo, 0, Qt::AlignTop);
    PanInfo->hide();
    right->addWidget(PanInfo);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnStart = new QPushButton("Suche starten", this);
    BtnStart->setObjectName("BtnStart");
    BtnStop = new QPushButton("Suche anhalten", this);
    BtnStop->setObjectName("BtnStop");
    BtnStop->setEnabled(false);
    BtnClose = new QPushButton("Schliessen", this);
    BtnClose->setObjectName("BtnClose");
    for (QPushButton* b : {BtnStart, BtnStop, BtnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    outer->addWidget(StatusBar);
    outer->setContentsMargins(8, 8, 8, 0);
    setStatus("Ready.");

    connect(BtnStart, &QPushButton::clicked, this, &TDlgFindFiles::Start);
    connect(BtnStop, &QPushButton::clicked, this, &TDlgFindFiles::Stop);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(BtnHideInfo, &QPushButton::clicked, PanInfo, &QWidget::hide);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    connect(Btn_SelectDir, &QPushButton::clicked, this, [this] {
        const QString dir = ToolChoosers().ExistingDirectory(
            this, LangText(Section, "SelectDir", "Ordner wählen:"), ed_Dir->currentText());
        if (!dir.isEmpty())
            ed_Dir->setCurrentText(dir);
    });
    for (QPushButton* b : {Btn_Empty_Searchtext, Btn_Empty_Dirs, Btn_Empty_Filters})
        connect(b, &QPushButton::clicked, this, [this, b] { clearHistory(b->property("tag").toInt()); });

    m_poll = new QTimer(this);
    m_poll->setInterval(100);
    connect(m_poll, &QTimer::timeout, this, &TDlgFindFiles::drain);

    resize(760, 480);
    if (placeOver)
        CenterOn(placeOver);
    ApplyLanguage();
    RegisterToolLanguageClient(this, [this] { ApplyLanguage(); });
    LoadHistory();
}

TDlgFindFiles::~TDlgFindFiles() {
    Stop();
    SaveHistory();
}

void TDlgFindFiles::ApplyLanguage() {
    // Keys the language file lacks show the texts the dialog was built with, not the previous language's.
    setWindowTitle(LangText(Section, "head", BuiltInText(this, "title", windowTitle())));
    m_filesFormat = LangText(Section, "rs_Files", BuiltInText(this, "rs_Files", m_filesFormat));
    m_hitsFormat = LangText(Section, "rs_Hits", BuiltInText(this, "rs_Hits", m_hitsFormat));
    m_unsearchedFormat =
        LangText(Section, "rs_Unsearched", BuiltInText(this, "rs_Unsearched", m_unsearchedFormat));
    QTreeWidgetItem* h = ListView->headerItem();
    h->setText(0, LangText(Section, "Col_File", BuiltInText(ListView, "col0", h->text(0))));
    h->setText(1, LangText(Section, "Col_Hits", BuiltInText(ListView, "col1", h->text(1))));
    h->setText(2, LangText(Section, "Col_Path", BuiltInText(ListView, "col2", h->text(2))));
    for (QCheckBox* c : findChildren<QCheckBox*>())
        c->setText(LangText(Section, c->objectName(), BuiltInText(c, "text", c->text())));
    for (QLabel* l : findChildren<QLabel*>())
        if (!l->objectName().isEmpty())
            l->setText(LangText(Section, l->objectName(), BuiltInText(l, "text", l->text())));
    for (QPushButton* b : findChildren<QPushButton*>())
        if (!BuiltInText(b, "text", b->text()).isEmpty())
            b->setText(LangText(Section, b->objectName(), BuiltInText(b, "text", b->text())));
}

void TDlgFindFiles::ShowDialog(bool modal, bool stayOnTop) {
    setWindowFlag(Qt::WindowMinimizeButtonHint, !modal);
    setWindowFlag(Qt::WindowStaysOnTopHint, !modal && stayOnTop);
    if (modal) {
        exec();
    } else {
        show();
        raise();
        activateWindow();
    }
}

void TDlgFindFiles::setStatus(const QString& text) {
    StatusBar->showMessage(text);
}

QString TDlgFindFiles::HistoryFile() {
    return DataDir + "/FindInFiles.dat";
}

void TDlgFindFiles::LoadHistory() {
    if (!QFileInfo::exists(HistoryFile()))
        return;
    try {
        TIniStream ini(HistoryFile());
        for (auto [box, section] : {std::pair{ed_SearchText, "SearchText"}, std::pair{ed_Dir, "Directory"},
                                    std::pair{ed_Filter, "Filters"}}) {
            QStringList values;
            ini.ReadSectionValuesOnly(section, values);
            const QString current = box->currentText();
            box->clear();
            for (const QString& v : values.mid(0, HistoryMax))
                box->addItem(v);
            box->setCurrentText(values.isEmpty() ? current : values.first());
        }
    } catch (...) {
        // A damaged history is simply not used.
    }
}

void TDlgFindFiles::SaveHistory() const {
    if (DataDir.isEmpty())
        return;
    try {
        TIniStream ini;
        for (auto [box, section] : {std::pair{ed_SearchText, "SearchText"}, std::pair{ed_Dir, "Directory"},
                                    std::pair{ed_Filter, "Filters"}}) {
            for (int i = 0; i < box->count() && i < HistoryMax; ++i)
                ini.WriteString(section, QString::number(i), box->itemText(i));
        }
        QDir().mkpath(DataDir);
        ini.SaveToFile(HistoryFile());
    } catch (...) {
        // Failing to keep the history is not worth a message.
    }
}

void TDlgFindFiles::AddToHistory(QComboBox* box) {
    const QString text = box->currentText();
    if (!text.isEmpty()) {
        for (int i = box->count() - 1; i >= 0; --i)
            if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
                box->removeItem(i);
        box->insertItem(0, text);
    }
    while (box->count() > HistoryMax)
        box->removeItem(box->count() - 1);
    if (box->count() > 0 && !text.isEmpty())
        box->setCurrentIndex(0);
    box->setCurrentText(text);
}

void TDlgFindFiles::clearHistory(int tag) {
    const QString keep[] = {ed_SearchText->currentText(), ed_Dir->currentText(), ed_Filter->currentText()};
    if (tag == 1 || tag <= 0 || tag > 3)
        ed_SearchText->clear();
    if (tag == 2 || tag <= 0 || tag > 3)
        ed_Dir->clear();
    if (tag == 3 || tag <= 0 || tag > 3)
        ed_Filter->clear();
    ed_SearchText->setCurrentText(keep[0]);
    ed_Dir->setCurrentText(keep[1]);
    ed_Filter->setCurrentText(keep[2]);
}

TFindOptions TDlgFindFiles::Options() const {
    TFindOptions o;
    o.Root = QDir(ed_Dir->currentText().trimmed()).absolutePath();
    o.Recurse = cb_RecurseDirs->isChecked();
    o.Masks = NormaliseMasks(ed_Filter->currentText());
    o.MasksCaseSensitive = cb_Options->isChecked() && cb_Opt_FileExtCC->isChecked();
    if (cb_Date->isChecked()) {
        o.UseDates = true;
        o.After = DTP_After->dateTime();
        o.Before = DTP_Before->dateTime();
    }
    if (cb_Size->isChecked()) {
        o.UseMinSize = cb_Size_Min->isChecked();
        o.MinSize = SizeLimitBytes(se_Size_Min->value(), box_Size_Min->currentIndex());
        o.UseMaxSize = cb_Size_Max->isChecked();
        o.MaxSize = SizeLimitBytes(se_Size_Max->value(), box_Size_Max->currentIndex());
    }
    o.Text = ed_SearchText->currentText();
    o.RegExpr = cb_Opt_RegExpr->isChecked();
    o.CaseSensitive = cb_Opt_SearchTextCC->isChecked();
    o.WholeWords = cb_Opt_WholeWords->isChecked();
    o.CheckBinaries = cb_Opt_CheckBinaries->isChecked();
    o.SkipBinaries = o.CheckBinaries && cb_Opt_SkipBinaries->isChecked();
    return o;
}

void TDlgFindFiles::Start() {
    if (Searching())
        return;
    const QString dir = ed_Dir->currentText().trimmed();
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        ShowMessageBox(LangMessage(Section, "DirNotFound", "Verzeichnis nicht gefunden."), "Lorvin",
                       mb::OK | mb::ICONINFORMATION);
        return;
    }
    if (ed_Filter->currentText().trimmed().isEmpty())
        ed_Filter->setCurrentText("*.*");
    else
        ed_Filter->setCurrentText(NormaliseMasks(ed_Filter->currentText()));
    AddToHistory(ed_SearchText);
    AddToHistory(ed_Dir);
    AddToHistory(ed_Filter);

    const TFindOptions options = Options();
    // A pattern that cannot work is said once, before anything is read.
    const QString error = FindOptionsError(options);
    if (!error.isEmpty()) {
        ShowMessageBox(error, "Lorvin", mb::OK | mb::ICONERROR);
        return;
    }
    m_searchedText = !options.Text.isEmpty();
    BtnStart->setEnabled(false);
    BtnStop->setEnabled(true);
    InfoMemo->clear();
    PanInfo->hide();
    ListView->setSortingEnabled(false);
    // The old rows go at once, also when the new ones are shown only at the end.
    ListView->clear();
    ListView->viewport()->repaint();
    m_instantShow = cb_Opt_InstantShow->isChecked();
    m_pending.clear();
    m_timer.Start();
    setCursor(Qt::BusyCursor);

    m_shared = std::make_shared<TShared>();
    std::shared_ptr<TShared> shared = m_shared;
    m_worker = std::thread([shared, options] {
        TSearchFiles sf;
        sf.OnFolder = [&](const QString& folder) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->folder = folder;
        };
        sf.OnRow = [&](const TFindRow& row) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->rows.push_back(row);
        };
        try {
            sf.Run(options, shared->stop);
        } catch (...) {
            // The walk's own errors are rows; anything else ends the walk like Stop.
        }
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->files = sf.Files();
            shared->folders = sf.Folders();
            shared->hits = sf.Hits();
            shared->unsearched = sf.Unsearched();
        }
        shared->done = true;
    });
    m_poll->start();
}

void TDlgFindFiles::drain() {
    if (!m_shared)
        return;
    std::deque<TFindRow> rows;
    QString folder;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        rows.swap(m_shared->rows);
        folder = m_shared->folder;
    }
    for (TFindRow& r : rows) {
        if (m_instantShow)
            addRow(r);
        else
            m_pending.push_back(std::move(r));
    }
    if (!folder.isEmpty())
        setStatus(QStringLiteral("Scanning \"%1\"").arg(folder));
    if (m_shared->done)
        finish();
}

void TDlgFindFiles::addRow(const TFindRow& row) {
    ListView->addTopLevelItem(new TFileItem(row));
}

void TDlgFindFiles::finish() {
    m_poll->stop();
    if (m_worker.joinable())
        m_worker.join();
    std::int64_t files = 0, folders = 0, hits = 0, unsearched = 0;
    if (m_shared) {
        std::deque<TFindRow> rest;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            rest.swap(m_shared->rows);
            files = m_shared->files;
            folders = m_shared->folders;
            hits = m_shared->hits;
            unsearched = m_shared->unsearched;
        }
        ListView->setUpdatesEnabled(false);
        for (const TFindRow& r : m_pending)
            addRow(r);
        std::vector<TFindRow>().swap(m_pending);
        for (const TFindRow& r : rest)
            addRow(r);
        m_shared.reset();
    }
#ifdef __GLIBC__
    // The rows of the last list, the workers' heaps: pages freed since are handed back, so that one
    // search after another leaves the program the size its current list needs.
    ::malloc_trim(0);
#endif
    ListView->setUpdatesEnabled(true);
    ListView->setSortingEnabled(true);
    if (m_searchedText)
        ListView->resizeColumnToContents(1);
    else
        ListView->setColumnWidth(1, 0);
    BtnStart->setEnabled(true);
    BtnStop->setEnabled(false);
    unsetCursor();
    setStatus("Ready.");
    const QString elapsed = m_timer.StopAsText("0.000", false);
    InfoMemo->setPlainText(
        qfFormat(m_filesFormat, {TFormatArg(static_cast<long long>(files)),
                                 TFormatArg(static_cast<long long>(folders)), TFormatArg(elapsed)}) +
        "\n" +
        qfFormat(m_hitsFormat, {TFormatArg(static_cast<long long>(hits)),
                                TFormatArg(static_cast<int>(ListView->topLevelItemCount()))}) +
        (unsearched > 0
             ? "\n" + qfFormat(m_unsearchedFormat, {TFormatArg(static_cast<long long>(unsearched))})
             : QString()));
    PanInfo->show();
    emit SearchFinished();
}

void TDlgFindFiles::Stop() {
    if (!m_shared)
        return;
    m_shared->stop = true;
    if (m_worker.joinable())
        m_worker.join();
    finish();
}

void TDlgFindFiles::OpenSelected() {
    QTreeWidgetItem* item = ListView->currentItem();
    if (!item)
        return;
    QString path = item->data(0, Qt::UserRole).toString();
    const QByteArray native = item->data(0, Qt::UserRole + 2).toByteArray();
    if (!native.isEmpty() && QFile::encodeName(path) != native)
        path = ReachableName(native);
    const QString hit = item->data(0, Qt::UserRole + 1).toString();
    const int comma = hit.indexOf(u',');
    const int colon = hit.indexOf(u':');
    const int line = comma > 0 ? hit.left(comma).toInt() : 0;
    const int col = comma > 0 && colon > comma ? hit.mid(comma + 1, colon - comma - 1).toInt() : 0;
    TlvMemo* memo = m_host.OpenFileAt(path, line, col);
    if (QWidget* w = m_host.Window()) {
        w->raise();
        w->activateWindow();
    }
    if (memo && line > 0) {
        // The hit's line is marked, as a found text is.
        const QString text = memo->lineText(line);
        SelectEditorLine(memo, line);
        memo->setCaret(line, col > 0 ? col : 1);
        const int len = static_cast<int>(ed_SearchText->currentText().size());
        if (col > 0 && len > 0 && !cb_Opt_RegExpr->isChecked() && col - 1 + len <= text.size())
            memo->selectRange(line, col, line, col + len);
        FocusEditor(memo);
    }
}

void TDlgFindFiles::closeEvent(QCloseEvent* e) {
    Stop();
    SaveHistory();
    TTTBButtonForm::closeEvent(e);
}

void TDlgFindFiles::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // handled by the boxes and the list
    TTTBButtonForm::keyPressEvent(e);
}

bool TDlgFindFiles::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ListView) {
                OpenSelected();
                return true;
            }
            for (QComboBox* box : {ed_SearchText, ed_Dir, ed_Filter})
                if (watched == box || watched == box->lineEdit()) {
                    Start();
                    return true;
                }
        }
    }
    return TTTBButtonForm::eventFilter(watched, event);
}
