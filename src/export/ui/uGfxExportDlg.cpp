/*
 * Exports the picture of the active document window to a file in a format the user picks. The menu
 * action fetches the image from the window and calls Execute, which hands it to a single reused
 * dialog through TakePicture and then runs it modally. The save buttons lead to ExportAs, which
 * asks for a file name and passes the image, the format index and the quality settings on to
 * ExportPicture. That index, the combo box rows and the order of GfxTypeNames are the same
 * numbering, so they can only change together.
 */
#include "export/ui/uGfxExportDlg.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "platform/commands/ui/CommandHost.h"
#include "qfUnits/qfGfxExporter.h"
#include "qfUnits/qfGfxTypes.h"
#include "qfUnits/uUtilsLV.h"
#include "qfUnits/ui/qfChoosers.h"
#include "tools/ui/ToolChoosers.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The one dialog shared by successive calls. A QPointer turns null when the owner window deletes
// the dialog, and Execute then builds a new one instead of using a dangling pointer.
QPointer<TGfxExportDlg>& instance() {
    static QPointer<TGfxExportDlg> dlg;
    return dlg;
}

QString text(const char* key, const QString& builtIn) {
    return LangText(QStringLiteral("GfxExportDlg"), QString::fromLatin1(key), builtIn);
}

// The format's first mask as an extension: "*.jpg;*.jpeg" gives "jpg".
QString defaultExtension(const QString& key) {
    QString first = GetFileTypeMasks(key).section(u';', 0, 0).trimmed();
    if (first.startsWith(QLatin1String("*.")))
        first = first.mid(2);
    // A mask that still holds a wildcard names no extension: "*.*" is cut to "*" and gives an
    // empty string.
    return first.contains(u'*') ? QString() : first;
}

} // namespace

TGfxExportDlg* TGfxExportDlg::Instance() {
    return instance();
}

TGfxExportDlg::TGfxExportDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GfxExportDlg"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);

    // The white top panel with heading, explanation and a picture.
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("pnl_head"));
    // The fill makes the panel paint its own background. Text is fixed to black along with the
    // white, since a dark theme's light text would be unreadable here.
    head->setAutoFillBackground(true);
    QPalette hp = head->palette();
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::WindowText, Qt::black);
    head->setPalette(hp);
    auto* headLayout = new QHBoxLayout(head);
    auto* headTexts = new QVBoxLayout;
    lbl_head = new QLabel;
    lbl_head->setObjectName(QStringLiteral("lbl_head"));
    QFont bold = lbl_head->font();
    bold.setBold(true);
    lbl_head->setFont(bold);
    lbl_description = new QLabel;
    lbl_description->setObjectName(QStringLiteral("lbl_description"));
    lbl_description->setWordWrap(true);
    headTexts->addWidget(lbl_head);
    headTexts->addWidget(lbl_description);
    headLayout->addLayout(headTexts, 1);
    auto* headPicture = new QLabel;
    headPicture->setPixmap(QIcon::fromTheme(QStringLiteral("image-x-generic")).pixmap(32, 32));
    headLayout->addWidget(headPicture);
    outer->addWidget(head);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    lbl_Format = new QLabel;
    lbl_Format->setObjectName(QStringLiteral("lbl_Format"));
    combo_gfx = new QComboBox;
    combo_gfx->setObjectName(QStringLiteral("combo_gfx"));
    lbl_Format->setBuddy(combo_gfx);
    body->addWidget(lbl_Format);
    body->addWidget(combo_gfx);

    gb_Settings = new QGroupBox;
    gb_Settings->setObjectName(QStringLiteral("gb_Settings"));
    auto* gbLayout = new QVBoxLayout(gb_Settings);
    Notebook = new QStackedWidget;
    Notebook->setObjectName(QStringLiteral("Notebook"));
    lbl_set_no = new QLabel;
    lbl_set_no->setObjectName(QStringLiteral("lbl_set_no"));
    lbl_set_no->setWordWrap(true);
    // Page 0 of the stack. The two makePage calls below add pages 1 and 2, and combo_gfxChange
    // selects them by these numbers.
    Notebook->addWidget(lbl_set_no);
    // Builds a page with one number setting and writes the new label and spin box into the members
    // passed by reference. The value serves both as the initial setting and as the standard shown
    // in brackets behind it, so the two agree.
    auto makePage = [this](QLabel*& label, const char* labelName, QSpinBox*& spin, const char* spinName,
                           int max, int value) {
        auto* page = new QWidget;
        auto* l = new QHBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        label = new QLabel;
        label->setObjectName(QString::fromLatin1(labelName));
        spin = new QSpinBox;
        spin->setObjectName(QString::fromLatin1(spinName));
        spin->setRange(0, max);
        spin->setValue(value);
        label->setBuddy(spin);
        auto* standard = new QLabel(
            QStringLiteral("( %1: %2 )").arg(text("Standard", QStringLiteral("Standard"))).arg(value));
        l->addWidget(label);
        l->addWidget(spin);
        l->addWidget(standard);
        l->addStretch(1);
        Notebook->addWidget(page);
    };
    makePage(lbl_set_jpg, "lbl_set_jpg", jpg_value, "jpg_value", 100, 80);
    makePage(lbl_set_png, "lbl_set_png", png_value, "png_value", 9, 7);
    gbLayout->addWidget(Notebook);
    body->addWidget(gb_Settings);

    lbl_DefDir = new QLabel;
    lbl_DefDir->setObjectName(QStringLiteral("lbl_DefDir"));
    auto* folderRow = new QHBoxLayout;
    ed_Folder = new QLineEdit;
    ed_Folder->setObjectName(QStringLiteral("ed_Folder"));
    lbl_DefDir->setBuddy(ed_Folder);
    sig_FileBtn = new QPushButton(QStringLiteral("..."));
    sig_FileBtn->setObjectName(QStringLiteral("sig_FileBtn"));
    // Push buttons in a QDialog are auto-default. Switching that off here and on the other two
    // buttons keeps Enter bound to Btn_Save, even when one of them has the focus.
    sig_FileBtn->setAutoDefault(false);
    folderRow->addWidget(ed_Folder, 1);
    folderRow->addWidget(sig_FileBtn);
    body->addWidget(lbl_DefDir);
    body->addLayout(folderRow);

    auto* buttons = new QHBoxLayout;
    Btn_Save = new QPushButton;
    Btn_Save->setObjectName(QStringLiteral("Btn_Save"));
    Btn_Save->setDefault(true);
    Btn_SaveAll = new QPushButton;
    Btn_SaveAll->setObjectName(QStringLiteral("Btn_SaveAll"));
    Btn_SaveAll->setAutoDefault(false);
    Btn_Close = new QPushButton;
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    Btn_Close->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(Btn_Save);
    buttons->addWidget(Btn_SaveAll);
    buttons->addWidget(Btn_Close);
    body->addSpacing(6);
    body->addLayout(buttons);
    outer->addLayout(body);

    // Fills the combo box, so it has to run before an index is set. The signals are connected
    // further down, so this first fill does not reach combo_gfxChange.
    ApplyLanguage();
    Notebook->setCurrentIndex(0);
    combo_gfx->setCurrentIndex(0);
    if (ed_Folder->text().isEmpty())
        ed_Folder->setText(QDir::toNativeSeparators(AppDir));

    connect(combo_gfx, &QComboBox::currentIndexChanged, this, &TGfxExportDlg::combo_gfxChange);
    connect(sig_FileBtn, &QPushButton::clicked, this, &TGfxExportDlg::sig_FileBtnClick);
    connect(Btn_Save, &QPushButton::clicked, this, [this] { ExportAs(combo_gfx->currentIndex()); });
    // Each format opens its own file dialog. Cancelling one only returns from that ExportAs call,
    // and the loop goes on with the next format.
    connect(Btn_SaveAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < combo_gfx->count(); ++i)
            ExportAs(i);
    });
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
}

void TGfxExportDlg::ApplyLanguage() {
    setWindowTitle(text("Caption", QStringLiteral("Graphik exportieren ...")));
    lbl_head->setText(text("head", QStringLiteral("Graphik exportieren ...")));
    lbl_description->setText(
        text("description",
             QStringLiteral("Wählen Sie hier das Format, in das das Bild konvertiert werden soll.")));
    lbl_Format->setText(text("Format", QStringLiteral("Bildformat wählen:")));
    // The blanks pad the title within the group box frame; trimming first keeps blanks in a
    // translated text from adding to them.
    gb_Settings->setTitle(QStringLiteral("  ") +
                          text("Settings", QStringLiteral("Weitere Einstellungsmöglichkeiten")).trimmed() +
                          QStringLiteral("  "));
    lbl_DefDir->setText(text("DefDir", QStringLiteral("Standardverzeichnis (optional):")));
    lbl_set_no->setText(
        text("set_no", QStringLiteral("Keine weiteren Einstellungsmöglichkeiten für dieses Bildformat.")));
    lbl_set_jpg->setText(text("set_jpg", QStringLiteral("JPG Qualität wählen:")));
    lbl_set_png->setText(text("set_png", QStringLiteral("PNG Komprimierung wählen:")));
    Btn_Close->setText(text("Btn_Close", QStringLiteral("Schließen")));
    Btn_Save->setText(text("Btn_Save", QStringLiteral("Speichern")));
    Btn_SaveAll->setText(text("Btn_SaveAll", QStringLiteral("Alle Formate speichern")));
    // Refilling puts the selection back to the first format. Once the signals are connected,
    // combo_gfxChange sees -1 and then 0, and both show the page without settings.
    combo_gfx->clear();
    for (const char* key : GfxTypeNames)
        combo_gfx->addItem(GetFileTypeDescription(QString::fromLatin1(key)));
}

void TGfxExportDlg::combo_gfxChange(int index) {
    // Row 4 shows the JPG quality and row 5 the PNG compression. Any other index, -1 for an empty
    // box included, falls back to page 0.
    Notebook->setCurrentIndex(index == 4 ? 1 : index == 5 ? 2 : 0);
}

void TGfxExportDlg::sig_FileBtnClick() {
    // A chooser function set in ToolChoosers takes the place of Qt's folder dialog; both start
    // from the folder in the edit.
    const auto& chooser = ToolChoosers().ExistingDirectory;
    const QString caption = text("BrowseFolder", QStringLiteral("Ordner wählen:"));
    const QString dir = chooser ? chooser(this, caption, ed_Folder->text())
                                : QFileDialog::getExistingDirectory(this, caption, ed_Folder->text());
    // An empty result means the user cancelled, and the old folder stays.
    if (!dir.isEmpty())
        ed_Folder->setText(QDir::toNativeSeparators(dir));
}

void TGfxExportDlg::TakePicture(const QImage& picture, bool hasWindow) {
    // Without a window the stored image is cleared, so the picture of an earlier call cannot be
    // exported again from the reused dialog.
    m_picture = hasWindow ? picture : QImage();
    const bool any = hasWindow && !m_picture.isNull() && m_picture.width() > 0 && m_picture.height() > 0;
    Btn_Save->setEnabled(any);
    Btn_SaveAll->setEnabled(any);
}

void TGfxExportDlg::ExportAs(int index) {
    // currentIndex is -1 when nothing is selected, which would otherwise index outside
    // GfxTypeNames.
    if (index < 0 || index >= int(GfxTypeNames.size()))
        return;
    // TakePicture disables both save buttons in this case; the check covers calls that come
    // another way.
    if (m_picture.isNull()) {
        ShowMessageBox(
            text("no_data", QStringLiteral("Das Bild enthält keine Daten, die exportiert werden könnten.")),
            AppName, mb::OK | mb::ICONWARNING);
        return;
    }
    const QString key = QString::fromLatin1(GfxTypeNames[size_t(index)]);
    const QString folder = QDir::fromNativeSeparators(ed_Folder->text().trimmed());
    // The typed folder wins if it exists. When it is empty or no directory, the dialog starts
    // where the last file was saved, and m_lastFolder is still empty before the first one.
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : m_lastFolder;
    // The chosen format's filter comes first and the one for "ALL" second, joined by "|" before
    // the conversion to Qt's notation.
    const QString filter = FileFilterToQt(FormatFileTypeFilter(key) + QStringLiteral("|") +
                                          FormatFileTypeFilter(QStringLiteral("ALL")));
    // The dialog adds the format's extension itself, so it asks before replacing the file written.
    const QString name =
        TChoosers::instance().SaveFileNameWithSuffix(this, QString(), start, filter, defaultExtension(key));
    if (name.isEmpty())
        return;
    // Remembered before the export runs, so a failed write also moves the start folder. The folder
    // edit is not changed.
    m_lastFolder = QFileInfo(name).absolutePath();
    // Both settings go along whatever the format is. Mind the order: PNG compression comes before
    // JPG quality.
    if (!ExportPicture(m_picture, name, index, png_value->value(), jpg_value->value()))
        ShowMessageBox(text("export_failed", QStringLiteral("Fehler beim Exportieren der Datei.")), AppName,
                       mb::OK | mb::ICONWARNING);
}

// The owner becomes the parent only when the dialog is created; later calls reuse it with its
// format, folder and settings intact. The picture has to be set before exec, which blocks until
// the dialog closes. Saving does not close it, so several exports can follow one another.
int TGfxExportDlg::Execute(QWidget* owner, const QImage& picture, bool hasWindow) {
    if (!instance())
        instance() = new TGfxExportDlg(owner);
    TGfxExportDlg* dlg = instance();
    dlg->TakePicture(picture, hasWindow);
    return dlg->exec();
}

void ConnectGraphicsExportActions(LorvinCommands::TCommandHost& host) {
    // The lambda keeps a reference to host, so host has to live as long as the connection. The MDI
    // area is looked up on each trigger, and active stays null if there is none.
    host.Connect("export_GFX", [&host] {
        // The active document window, when it is a picture window, hands out its picture.
        QMdiSubWindow* active = nullptr;
        if (auto* area = host.Window()->findChild<QMdiArea*>())
            active = area->currentSubWindow();
        // A window without a "Picture" property gives an invalid QVariant, which becomes a null
        // image and hasWindow false. A picture window with an empty image still counts as a
        // window, but TakePicture disables saving for it too.
        const QVariant picture = active ? active->property("Picture") : QVariant();
        TGfxExportDlg::Execute(host.Window(), picture.value<QImage>(), picture.isValid());
    });
}
