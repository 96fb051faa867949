/*
 * Builds the page on which a file-type key has a row for its masks, description, icon and
 * association with the program. The edits are filled from the file-type table by Load() and
 * written back by Store(), while the ticks come from the desktop when LoadAssociationFrames() gets
 * a tree. ProcessFileRegistry() reads the controls as they stand, so it does not depend on
 * StoreAll(): it registers the ticked rows first and then gives the types of the unticked ones
 * back.
 */
#include "mainwindow/ui/OptionsDialogAssociations.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/uUtilsLV.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kFrameSection = QStringLiteral("AFrame");

QString ft(const char* key, const char* german) {
    return LangText(kFrameSection, QString::fromLatin1(key), QString::fromUtf8(german));
}

// The parent owns the new widget. The object name matters for the labels, which SetNamedText()
// looks up by it.
template <class T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// ---- One row ------------------------------------------------------------------------------------

TAssFrame::TAssFrame(const QString& key, int index, QWidget* parent) : QWidget(parent), m_key(key) {
    setObjectName(key);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_box = named<QGroupBox>(this, "GroupBox");
    m_box->setTitle(QLatin1Char(' ') + key + QLatin1Char(' '));
    outer->addWidget(m_box);
    auto* g = new QGridLayout(m_box);
    m_img = named<QLabel>(m_box, "ImgIco");
    // The 36 pixel square leaves 2 pixels on each side of the 32 pixel icon, room for the frame.
    m_img->setFixedSize(36, 36);
    m_img->setFrameShape(QFrame::Box);
    m_img->setFrameShadow(QFrame::Plain);
    m_img->setAlignment(Qt::AlignCenter);
    g->addWidget(named<QLabel>(m_box, "lbl_Symbol"), 0, 0);
    g->addWidget(m_img, 1, 0, 2, 1);
    BTN_ChangeIcon = named<QPushButton>(m_box, "BTN_ChangeIcon");
    g->addWidget(BTN_ChangeIcon, 3, 0);
    Box_Associate = named<QCheckBox>(m_box, "Box_Associate");
    Box_KeepIcon = named<QCheckBox>(m_box, "Box_KeepIcon");
    g->addWidget(Box_Associate, 0, 1);
    g->addWidget(Box_KeepIcon, 1, 1);
    g->addWidget(named<QLabel>(m_box, "lbl_Formats"), 2, 1);
    FormatList = named<QLineEdit>(m_box, "FormatList");
    g->addWidget(FormatList, 3, 1);
    g->addWidget(named<QLabel>(m_box, "lbl_Descriptions"), 4, 1);
    DescriptionList = named<QLineEdit>(m_box, "DescriptionList");
    g->addWidget(DescriptionList, 5, 1);
    g->setColumnStretch(1, 1);
    // Alternate rows are told apart by the shade of their edits.
    const QColor shade = index % 2 ? QColor(0xDF, 0xDF, 0xDF) : QColor(0xF0, 0xF0, 0xF0);
    for (QLineEdit* e : {FormatList, DescriptionList}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, shade);
        p.setColor(QPalette::Text, Qt::black);
        e->setPalette(p);
    }
    // Both boxes lead to the same update, since the state of the icon button depends on the two
    // together.
    connect(Box_Associate, &QCheckBox::toggled, this, [this] { updateButtons(); });
    connect(Box_KeepIcon, &QCheckBox::toggled, this, [this] { updateButtons(); });
    // Must come before the icon lookup, which takes its extension from the masks that Load() puts
    // into FormatList.
    Load();
    // The desktop's icon for the first mask's extension.
    const QStringList exts = AssociationExtensions(FormatList->text());
    QIcon icon =
        GetFileIcon(QStringLiteral("file") + (exts.isEmpty() ? QStringLiteral(".txt") : exts.first()));
    // Without an icon theme the desktop has no picture for the type; the style's file icon stands in.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    // m_icon is the picture handed on at registration, m_img merely shows it. Change the two
    // together, as SetIconFile() does.
    m_icon = icon.pixmap(32, 32).toImage();
    m_img->setPixmap(icon.pixmap(32, 32));
    ApplyLanguage();
    updateButtons();
}

void TAssFrame::ApplyLanguage() {
    SetNamedText(this, QStringLiteral("lbl_Symbol"), ft("Symbol", "Verknüpftes Symbol:"));
    SetNamedText(this, QStringLiteral("lbl_Formats"), ft("Formats", "Dateiformate:"));
    SetNamedText(this, QStringLiteral("lbl_Descriptions"),
                 ft("Descriptions", "* Formatbeschreibung (für Dialoge):"));
    BTN_ChangeIcon->setText(ft("ChangeIcon", "Anderes Symbol wählen"));
    Box_Associate->setText(qfFormat(ft("Associate", "mit %s verknüpfen"), QVariantList{AppName}));
    Box_KeepIcon->setText(ft("KeepIcon", "Standard Icon beibehalten"));
}

bool TAssFrame::Associate() const {
    return Box_Associate->isChecked();
}

bool TAssFrame::KeepIcon() const {
    return Box_KeepIcon->isChecked();
}

// A disabled Box_KeepIcon keeps its tick, so KeepIcon() can be true for a row that is not
// associated; ProcessFileRegistry() therefore asks Associate() first. A row that is associated and
// keeps its icon has the box enabled and the icon button disabled.
void TAssFrame::updateButtons() {
    Box_KeepIcon->setEnabled(Box_Associate->isChecked());
    BTN_ChangeIcon->setEnabled(Box_Associate->isChecked() && !Box_KeepIcon->isChecked());
}

void TAssFrame::Load() {
    FormatList->setText(GetFileTypeRawMasks(m_key));
    DescriptionList->setText(GetFileTypeDescription(m_key));
}

// The trimmed masks go back into the edit first, so the row shows what the table receives. The
// description is passed on as typed.
void TAssFrame::Store() {
    FormatList->setText(FormatList->text().trimmed());
    SetFileType(m_key, DescriptionList->text(), FormatList->text());
}

// Nothing is changed before the picture has been read, so a failed read leaves the row with its
// old icon.
bool TAssFrame::SetIconFile(const QString& file) {
    QImageReader reader(file);
    const QImage img = reader.read();
    if (img.isNull())
        return false;
    // The longer side becomes 32 and the ratio is kept: 64 x 16 turns into 32 x 8, and 16 x 16 is
    // enlarged to 32 x 32.
    m_icon = img.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_img->setPixmap(QPixmap::fromImage(m_icon));
    return true;
}

// ---- The page -------------------------------------------------------------------------------------

TAssociationPage::TAssociationPage(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    auto* pan = named<QWidget>(this, "GroupPan");
    auto* pv = new QVBoxLayout(pan);
    pv->setContentsMargins(0, 0, 0, 0);
    const QStringList keys = AssociationKeys();
    for (int i = 0; i < keys.size(); ++i) {
        // A standard exception while a row is built costs that row alone: it is logged and the
        // loop goes on with the next key. The frame enters m_frames last, after its button is
        // connected.
        try {
            auto* frame = new TAssFrame(keys.at(i), i, pan);
            connect(frame->BTN_ChangeIcon, &QPushButton::clicked, this,
                    [this, frame] { ChooseAssociationIcon(frame); });
            pv->addWidget(frame);
            m_frames << frame;
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Error in \"Init Association Frames\". ") +
                         QString::fromLocal8Bit(e.what()),
                     false, false);
        }
    }
    v->addWidget(pan);
    v->addStretch(1);
}

void TAssociationPage::ApplyLanguage() {
    for (TAssFrame* f : std::as_const(m_frames))
        f->ApplyLanguage();
}

// Null for a key without a row, which includes a key whose row could not be built, so callers have
// to test the result.
TAssFrame* TAssociationPage::Frame(const QString& key) const {
    for (TAssFrame* f : m_frames)
        if (f->Key().compare(key, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

void TAssociationPage::LoadAssociationFrames(const TXdgTree* tree) {
    for (TAssFrame* f : std::as_const(m_frames)) {
        f->Load();
        // Without a tree the desktop is not asked, and the tick stays as the user left it.
        if (!tree)
            continue;
        // One associated extension is enough, and after the first hit the desktop is not asked
        // again. A row for .txt and .ini is ticked when just .ini is associated; a row without
        // extensions ends up unticked.
        bool associated = false;
        for (const QString& ext : AssociationExtensions(f->FormatList->text()))
            associated = associated || IsAssociatedWithUs(*tree, ext);
        f->Box_Associate->setChecked(associated);
    }
}

void TAssociationPage::StoreAssociationFrame(const QString& key) {
    if (TAssFrame* f = Frame(key))
        f->Store();
}

void TAssociationPage::StoreAll() {
    for (TAssFrame* f : std::as_const(m_frames))
        f->Store();
}

TAssociationReport TAssociationPage::ProcessFileRegistry(const TXdgTree& tree, const QString& exePath,
                                                         bool notify) {
    QList<TAssociationRequest> rows;
    QStringList untick;
    for (TAssFrame* f : std::as_const(m_frames)) {
        if (!f->Associate()) {
            untick << AssociationExtensions(f->FormatList->text());
            continue;
        }
        rows.append({f->Key(), f->FormatList->text(), f->KeepIcon(), f->Icon()});
    }
    TAssociationReport report;
    // The leading :: picks the free function over this method of the same name. Without a ticked
    // row it is not called, and the restore loop starts from an empty report.
    if (!rows.isEmpty())
        report =
            ::ProcessFileRegistry(tree, rows, AppName, exePath, DataDir + QStringLiteral("/Icons"), notify);
    // An unticked row gives its types back to the program that had them before (the backup).
    for (const QString& ext : std::as_const(untick)) {
        // Two rows can name the same extension. When one is ticked and the other is not, the
        // ticked one wins: its extension is already in report.registered and is not restored here.
        // Extensions that are not associated with this program are left alone too.
        if (report.registered.contains(ext, Qt::CaseInsensitive) || !IsAssociatedWithUs(tree, ext))
            continue;
        QString error;
        if (RestoreFileAssociation(tree, ext, notify, &error))
            report.restored << ext;
        else
            report.failed << ext + QStringLiteral(": ") + error;
    }
    return report;
}

bool TAssociationPage::ChooseAssociationIcon(TAssFrame* frame) {
    if (!frame)
        return false;
    // The chooser starts at this picture when it exists, otherwise in the program folder.
    QString start = AppDir + QStringLiteral("/Lorvin.png");
    if (!QFileInfo(start).isFile())
        start = AppDir;
    const QString file = TChoosers::instance().OpenFileName(
        this, ft("ChooseIcon", "Symbol wählen"), start,
        QStringLiteral("%1 (*.png *.svg *.ico *.xpm *.bmp *.gif *.jpg);;%2 (*)")
            .arg(ft("Pictures", "Bilder"), ft("AllFiles", "Alle Dateien")));
    if (file.isEmpty())
        return false;
    return frame->SetIconFile(file);
}
