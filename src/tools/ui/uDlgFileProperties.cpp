#include "tools/ui/uDlgFileProperties.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "platform/shell/qfIconStuff.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfSomeFunctions.h"
#include "tools/qfFileProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char* const kSection = "FilePropertiesDlg";
const char* const kSpeeds[] = {"14400", "28800", "56600", "64000", "128000", "1500000", "1544000", "4000000"};

bool englishUi() {
    return CurrentLanguage.compare(QLatin1String("deutsch"), Qt::CaseInsensitive) != 0 &&
           !CurrentLanguage.isEmpty();
}
} // namespace

TDlgFileProperties::TDlgFileProperties(QWidget* owner) : TTTBButtonForm(nullptr) {
    setObjectName(QStringLiteral("DlgFileProperties"));
    auto* top = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    top->addWidget(m_pages);

    // General page.
    auto* gen = new QWidget;
    gen->setObjectName(QStringLiteral("TabSheet_Gen"));
    auto* genLayout = new QVBoxLayout(gen);
    auto* head = new QHBoxLayout;
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("ImgIco"));
    m_icon->setFixedSize(32, 32);
    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("ed_FileName"));
    name->setReadOnly(true);
    head->addWidget(m_icon);
    head->addWidget(name, 1);
    genLayout->addLayout(head);
    auto* form = new QFormLayout;
    addField(form, "lbl_FileType", "Dateityp:", "ed_FileType");
    {
        auto* row = new QHBoxLayout;
        m_appIcon = new QLabel;
        m_appIcon->setObjectName(QStringLiteral("ImgApp"));
        m_appIcon->setFixedSize(16, 16);
        auto* assoc = new QLineEdit;
        assoc->setObjectName(QStringLiteral("ed_FileAssoc"));
        assoc->setReadOnly(true);
        row->addWidget(m_appIcon);
        row->addWidget(assoc, 1);
        auto* label = new QLabel(QStringLiteral("Verknüpft mit:"));
        label->setObjectName(QStringLiteral("lbl_Assoc"));
        form->addRow(label, row);
    }
    addField(form, "lbl_FileLocation", "Ort:", "ed_FileLocation");
    addField(form, "lbl_FileSize", "Größe:", "ed_FileSize");
    addField(form, "Label1", "Größe auf Datenträger:", "ed_FileSizeOnDisk");
    addField(form, "lbl_Created", "Erstellt:", "ed_Created");
    addField(form, "lbl_LastModified", "Geändert am:", "ed_LastModify");
    addField(form, "lbl_LastAccess", "Letzter Zugriff:", "ed_LastAccess");
    genLayout->addLayout(form);
    auto* attrRow = new QHBoxLayout;
    auto* attrLabel = new QLabel(QStringLiteral("Attribute:"));
    attrLabel->setObjectName(QStringLiteral("lbl_Attributes"));
    attrRow->addWidget(attrLabel);
    auto* checks = new QGridLayout;
    checks->addWidget(addCheck(nullptr, "cb_ReadOnly", "Schreibgeschützt"), 0, 0);
    checks->addWidget(addCheck(nullptr, "cb_Hidden", "Versteckt"), 0, 1);
    checks->addWidget(addCheck(nullptr, "cb_Archive", "Archiv"), 0, 2);
    checks->addWidget(addCheck(nullptr, "cb_System", "Systemdatei"), 1, 0);
    checks->addWidget(addCheck(nullptr, "cb_Compressed", "Komprimiert"), 1, 1);
    attrRow->addLayout(checks, 1);
    genLayout->addLayout(attrRow);
    genLayout->addStretch();
    m_pages->addTab(gen, QStringLiteral("Allgemein"));

    // Text page.
    auto* enh = new QWidget;
    enh->setObjectName(QStringLiteral("TabSheet_Enh"));
    auto* enhForm = new QFormLayout(enh);
    addField(enhForm, "lbl_Lines", "Zeilen:", "det_lines");
    addField(enhForm, "lbl_CharCount", "Zeichen:", "det_chars");
    addField(enhForm, "lbl_Highlighter", "Highlighter:", "det_Highlighter");
    {
        auto* row = new QHBoxLayout;
        m_connection = new QComboBox;
        m_connection->setObjectName(QStringLiteral("cbConnection"));
        for (const char* s : kSpeeds)
            m_connection->addItem(QString::fromLatin1(s));
        auto* kbs = new QLabel(QStringLiteral("Bit/s"));
        kbs->setObjectName(QStringLiteral("KBS"));
        row->addWidget(m_connection);
        row->addWidget(kbs);
        row->addStretch();
        auto* label = new QLabel(QStringLiteral("Downloadzeit:"));
        label->setObjectName(QStringLiteral("lbl_DlTime"));
        enhForm->addRow(label, row);
        auto* time = new QLineEdit;
        time->setObjectName(QStringLiteral("det_DownTime"));
        time->setReadOnly(true);
        enhForm->addRow(QString(), time);
        connect(m_connection, &QComboBox::currentIndexChanged, this, [this] { cbConnectionClick(); });
    }
    m_pages->addTab(enh, QStringLiteral("Erweitert"));

    // Summary page: Linux file systems keep no such property sets.
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("TabSheet_Info"));
    auto* infoLayout = new QVBoxLayout(info);
    auto* infoForm = new QFormLayout;
    addField(infoForm, "lbl_Title", "Titel:", "fp_Title");
    addField(infoForm, "lbl_Subject", "Betreff:", "fp_Subject");
    addField(infoForm, "lbl_Author", "Autor:", "fp_Author");
    addField(infoForm, "lbl_Keywords", "Stichwörter:", "fp_Keywords");
    {
        auto* comments = new QPlainTextEdit;
        comments->setObjectName(QStringLiteral("fp_Comments"));
        comments->setReadOnly(true);
        comments->setMaximumHeight(70);
        auto* label = new QLabel(QStringLiteral("Kommentar:"));
        label->setObjectName(QStringLiteral("lbl_Comment"));
        infoForm->addRow(label, comments);
    }
    addField(infoForm, "lbl_Version", "Version:", "fp_Rev");
    addField(infoForm, "lbl_Security", "Sicherheit:", "fp_Security");
    infoLayout->addLayout(infoForm);
    auto* hint = new QLabel;
    hint->setObjectName(QStringLiteral("InfoHint"));
    hint->setWordWrap(true);
    infoLayout->addWidget(hint);
    infoLayout->addStretch();
    m_pages->addTab(info, QStringLiteral("Dateiinfo"));

    auto* buttons = new QHBoxLayout;
    m_shellButton = new QPushButton(QStringLiteral("Dateimanager"));
    m_shellButton->setObjectName(QStringLiteral("btn_WinFileProp"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setDefault(true);
    buttons->addWidget(m_shellButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    // The desktop's own view of the file: its folder in the file manager.
    connect(m_shellButton, &QPushButton::clicked, this, [this] {
        if (!m_lastFile.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_lastFile).absolutePath()));
    });
    resize(480, 520);
    CenterOn(owner);
}

QLineEdit* TDlgFileProperties::addField(QFormLayout* form, const char* labelName, const char* labelText,
                                        const char* editName) {
    auto* label = new QLabel(QString::fromUtf8(labelText));
    label->setObjectName(QString::fromLatin1(labelName));
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setReadOnly(true);
    form->addRow(label, edit);
    return edit;
}

QCheckBox* TDlgFileProperties::addCheck(QLayout* layout, const char* name, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text));
    box->setObjectName(QString::fromLatin1(name));
    box->setEnabled(false);
    if (layout)
        layout->addWidget(box);
    return box;
}

void TDlgFileProperties::Translate() {
    const QString section = QString::fromLatin1(kSection);
    m_captionPattern = LangText(section, QStringLiteral("pCaption"), QStringLiteral("Eigenschaften von %s"));
    m_notAvail = LangText(section, QStringLiteral("pNotAvail"), QStringLiteral("nicht verfügbar"));
    m_pages->setTabText(0, LangText(section, QStringLiteral("TabGeneral"), QStringLiteral("Allgemein")));
    m_pages->setTabText(1, LangText(section, QStringLiteral("TabEnhanced"), QStringLiteral("Erweitert")));
    m_pages->setTabText(2, LangText(section, QStringLiteral("TabInfo"), QStringLiteral("Dateiinfo")));
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString n = label->objectName();
        if (n.isEmpty() || n.startsWith(QLatin1String("Img")) || n == QLatin1String("InfoHint"))
            continue;
        if (label->property("lvBuiltIn").isNull())
            label->setProperty("lvBuiltIn", label->text());
        QString text = LangText(section, n, label->property("lvBuiltIn").toString());
        if (n.contains(QLatin1String("lbl_")) && !text.endsWith(QLatin1Char(':')))
            text += QLatin1Char(':');
        label->setText(text);
        label->setToolTip(text);
    }
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        if (box->property("lvBuiltIn").isNull())
            box->setProperty("lvBuiltIn", box->text());
        const QString text = LangText(section, box->objectName(), box->property("lvBuiltIn").toString());
        box->setText(text);
        box->setToolTip(text);
    }
    if (auto* hint = findChild<QLabel*>(QStringLiteral("InfoHint")))
        hint->setText(LangText(section, QStringLiteral("InfoHint"),
                               QStringLiteral("Linux-Dateisysteme speichern keine Dokumentzusammenfassung; "
                                              "diese Seite bleibt leer.")));
    m_shellButton->setText(
        LangText(section, QStringLiteral("btn_WinFileProp"), QStringLiteral("Im Dateimanager zeigen")));
}

void TDlgFileProperties::ShowFor(const QString& fileName, const TlvMemo* editor, const QString& highlighter) {
    BeginBusyCursor();
    struct EndBusy {
        ~EndBusy() { EndBusyCursor(); }
    } endBusy;
    Translate();
    m_lastFile = fileName;
    m_pages->setCurrentIndex(0);
    auto set = [this](const char* field, const QString& text) {
        if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(field))) {
            e->setText(text);
            e->setCursorPosition(0); // long paths and dates show their beginning
        }
    };
    auto check = [this](const char* box, bool on) {
        if (auto* c = findChild<QCheckBox*>(QString::fromLatin1(box)))
            c->setChecked(on);
    };
    const QString n = fileName.trimmed();
    const QFileInfo info(n);
    const QString shortName = info.fileName().isEmpty() ? n : info.fileName();
    setWindowTitle(QString(m_captionPattern).replace(QLatin1String("%s"), shortName));
    set("ed_FileName", shortName);
    m_icon->setPixmap(GetFileIcon(n).pixmap(32, 32));
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // The type by the extension, or by the content for a file without one.
    const QString mime = info.isFile() ? MimeTypeForFile(n) : MimeTypeForExtension(ext);
    const QString comment = GetMimeTypeComment(mime);
    set("ed_FileType", !comment.isEmpty() ? comment : ext.isEmpty() ? mime : GetShellTypeName(ext));

    // An executable is its own program; other files open with the desktop's default for their type.
    const QString program =
        info.isFile() && info.isExecutable() ? info.absoluteFilePath() : GetAssociatedProgramForMime(mime);
    set("ed_FileAssoc", program.isEmpty() ? m_notAvail : program);
    static const QFileIconProvider icons;
    m_appIcon->setPixmap(program.isEmpty() ? QPixmap() : icons.icon(QFileInfo(program)).pixmap(16, 16));

    const bool english = englishUi();
    if (info.isFile()) {
        m_shellButton->setEnabled(true);
        set("ed_FileLocation", QDir::toNativeSeparators(info.absolutePath()));
        const auto size = static_cast<std::uint64_t>(info.size());
        set("ed_FileSize",
            FormatByteSize(size) + QStringLiteral(" (") + FormatThousands(size) + QStringLiteral(" Bytes)"));
        const std::int64_t disk = GetFileSizeOnDisk(n);
        const auto onDisk = static_cast<std::uint64_t>(disk < 0 ? 0 : disk);
        set("ed_FileSizeOnDisk", FormatByteSize(onDisk) + QStringLiteral(" (") + FormatThousands(onDisk) +
                                     QStringLiteral(" Bytes)"));
        const QDateTime birth = info.birthTime();
        set("ed_Created", birth.isValid() ? FormatFileDateTime(birth, english) : m_notAvail);
        set("ed_LastModify", FormatFileDateTime(info.lastModified(), english));
        set("ed_LastAccess", FormatFileDateTime(info.lastRead(), english));
        const TFileAttributes a = GetFileAttributes(n);
        check("cb_ReadOnly", a.readOnly);
        check("cb_Hidden", a.hidden);
    } else {
        m_shellButton->setEnabled(false);
        set("ed_FileLocation", m_notAvail);
        set("ed_Created", m_notAvail);
        set("ed_LastModify", m_notAvail);
        set("ed_LastAccess", m_notAvail);
        const auto length = static_cast<std::uint64_t>(editor ? editor->text().length() : 0);
        set("ed_FileSize", FormatByteSize(length) + QStringLiteral(" (") + FormatThousands(length) +
                               QStringLiteral(" Bytes)"));
        set("ed_FileSizeOnDisk", QStringLiteral("0 Byte"));
        check("cb_ReadOnly", false);
        check("cb_Hidden", false);
    }
    check("cb_Archive", false);
    check("cb_System", false);
    check("cb_Compressed", false);

    // Lines and characters as the saved file has them (line breaks and a byte-order mark are
    // characters; lines are counted by their line feeds); an unsaved text as it would be saved.
    const TTextCounts counts = info.isFile() && editor && !editor->isModified()
                                   ? CountFileText(n)
                                   : CountText(editor ? editor->text() : QString());
    m_byteCount = editor ? editor->text().length() : 0;
    set("det_lines", QString::number(counts.lines));
    set("det_chars", QString::number(counts.characters));
    // Long texts (dates above all) are shown whole: the fields grow to them.
    for (const char* f : {"ed_Created", "ed_LastModify", "ed_LastAccess", "ed_FileSize", "ed_FileSizeOnDisk"})
        if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(f)))
            e->setMinimumWidth(e->fontMetrics().horizontalAdvance(e->text()) + 16);
    adjustSize();
    set("det_Highlighter", highlighter);
    {
        const QSignalBlocker block(m_connection);
        m_connection->setCurrentIndex(0);
    }
    cbConnectionClick();
    for (const char* f : {"fp_Title", "fp_Subject", "fp_Author", "fp_Keywords", "fp_Rev", "fp_Security"})
        set(f, QString());
    if (auto* c = findChild<QPlainTextEdit*>(QStringLiteral("fp_Comments")))
        c->clear();
    show();
    raise();
    activateWindow();
}

void TDlgFileProperties::cbConnectionClick() {
    const qint64 speed = m_connection->currentText().toLongLong();
    const double seconds = DownloadSeconds(m_byteCount, speed);
    const QString pattern =
        LangText(QString::fromLatin1(kSection), QStringLiteral("pSeconds"), QStringLiteral("%s Sekunden"));
    if (auto* e = findChild<QLineEdit*>(QStringLiteral("det_DownTime")))
        e->setText(QString(pattern).replace(QLatin1String("%s"), FormatSeconds(seconds, englishUi())));
}

QString TDlgFileProperties::FieldText(const QString& name) const {
    if (auto* e = findChild<QLineEdit*>(name))
        return e->text();
    if (auto* c = findChild<QCheckBox*>(name))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}
