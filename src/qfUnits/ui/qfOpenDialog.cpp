/*
 * Shows one folder as a list and turns a selection or a typed name into full paths. SetFolder is
 * the way into a folder: it checks that the folder can be listed, stores it and calls fill, which
 * rebuilds the list under the current filter. Selecting files writes their names into the name
 * field, and accept compares that field with the selection to decide whether the selection or the
 * typed text counts. Each item carries two forms of its name, the readable one on display and the
 * exact one in its data, and paths are built from the exact one.
 */
#include "qfUnits/ui/qfOpenDialog.h"

#include "qfUnits/Messages.h"
#include "qfUnits/qfFileNames.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("OpenDialog");

// The German literals hold umlauts and are decoded as UTF-8; the keys are plain ASCII.
QString text(const char* key, const char* german) {
    return LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(german));
}

constexpr int kNameRole = Qt::UserRole;       // the exact name (kept bytes included)
constexpr int kFolderRole = Qt::UserRole + 1; // a folder

QStringList masksOf(const QString& filterEntry) {
    const qsizetype open = filterEntry.lastIndexOf(u'(');
    const qsizetype close = filterEntry.lastIndexOf(u')');
    if (open < 0 || close < open)
        return {};
    return filterEntry.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
}

// The root folder already ends in a slash: "/" and "a" give "/a", not "//a".
QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

bool OpenFilterMatches(const QString& filterEntry, const QString& fileName) {
    const QStringList masks = masksOf(filterEntry);
    if (masks.isEmpty())
        return true;
    for (const QString& mask : masks) {
        // "*.*" needs this shortcut: as a plain wildcard it would demand a dot and turn away a
        // name such as "README".
        if (mask == QLatin1String("*") || mask == QLatin1String("*.*"))
            return true;
        // A file name has no "/", so the path form of the conversion matches it as a whole.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(fileName).hasMatch())
            return true;
    }
    return false;
}

TOpenFileDialog::TOpenFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, bool multiple)
    : QDialog(parent), m_multiple(multiple) {
    setObjectName(QStringLiteral("OpenDialog"));
    setWindowTitle(caption.isEmpty() ? text("caption", "Öffnen") : caption);
    setSizeGripEnabled(true);
    resize(640, 420);

    auto* grid = new QGridLayout(this);
    auto* folderLabel = new QLabel(text("lbl_Folder", "Suchen in:"), this);
    FolderEdit = new QLineEdit(this);
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    folderLabel->setBuddy(FolderEdit);
    UpButton = new QToolButton(this);
    UpButton->setObjectName(QStringLiteral("UpButton"));
    UpButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    UpButton->setToolTip(text("btn_Up", "Übergeordneter Ordner"));
    grid->addWidget(folderLabel, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(FolderEdit, 1);
    top->addWidget(UpButton);
    grid->addLayout(top, 0, 1);

    FileList = new QTreeWidget(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setRootIsDecorated(false);
    FileList->setHeaderLabels(
        {text("col_Name", "Name"), text("col_Size", "Größe"), text("col_Modified", "Geändert")});
    FileList->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
    FileList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FileList->header()->setStretchLastSection(false);
    grid->addWidget(FileList, 1, 0, 1, 2);

    auto* nameLabel = new QLabel(text("lbl_Name", "Dateiname:"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    nameLabel->setBuddy(NameEdit);
    auto* filterLabel = new QLabel(text("lbl_Filter", "Dateityp:"), this);
    FilterBox = new QComboBox(this);
    FilterBox->setObjectName(QStringLiteral("FilterBox"));
    // Filter entries list every mask; the box must not widen the dialog to the longest of them.
    FilterBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FilterBox->setMinimumContentsLength(30);
    filterLabel->setBuddy(FilterBox);
    // Empty parts are dropped, so a trailing ";;" adds no blank entry. The box gets at least one
    // entry, because fill reads its current text as the filter.
    m_filters = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (m_filters.isEmpty())
        m_filters << text("filter_all", "Alle Dateien (*)");
    FilterBox->addItems(m_filters);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(NameEdit, 2, 1);
    grid->addWidget(filterLabel, 3, 0);
    grid->addWidget(FilterBox, 3, 1);

    OpenButton = new QPushButton(text("btn_Open", "Öffnen"), this);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    OpenButton->setDefault(true);
    CancelButton = new QPushButton(text("btn_Cancel", "Abbrechen"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OpenButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(OpenButton, &QPushButton::clicked, this, &TOpenFileDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TOpenFileDialog::reject);
    connect(UpButton, &QToolButton::clicked, this, [this] {
        // Treats the folder as an entry of its parent: "/data/a" gives "/data". At the root the
        // result equals the folder itself, and nothing happens.
        const QString up = QFileInfo(m_folder).absolutePath();
        if (up != m_folder)
            SetFolder(up);
    });
    connect(FolderEdit, &QLineEdit::returnPressed, this, [this] {
        // The field shows the folder readably; unchanged, it still means the folder it shows.
        const QString typed = FolderEdit->text();
        // A folder that cannot be listed leaves the dialog where it was, so the field is set back
        // to match the list.
        if (typed != qfFileNames::displayName(m_folder) && !SetFolder(typed))
            FolderEdit->setText(qfFileNames::displayName(m_folder));
    });
    // Connected after the entries were added, since adding the first one changes the current index
    // and would call fill before a folder is set.
    connect(FilterBox, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(FileList, &QTreeWidget::itemActivated, this, &TOpenFileDialog::itemActivated);
    connect(FileList, &QTreeWidget::itemSelectionChanged, this, &TOpenFileDialog::selectionChanged);

    const QString start = dir.isEmpty() ? qfFileNames::currentPath() : dir;
    // A file named as the start chooses its folder and shows its name.
    if (qfFileNames::isFile(start)) {
        // The name is written after the folder is set; filling the list leaves the name field
        // alone.
        SetFolder(QFileInfo(start).absolutePath());
        NameEdit->setText(QFileInfo(start).fileName());
    } else if (!SetFolder(start)) {
        SetFolder(QDir::homePath());
    }
    // Keys go to the name field first, as in every open dialog: a path typed at once and Return open
    // that file (in the list, they would pick the item its first letters match).
    NameEdit->setFocus();
}

QString TOpenFileDialog::SelectedFilter() const {
    return FilterBox->currentText();
}

// The text must equal an entry exactly, case included; otherwise the current filter stays. A
// changed index refills the list through the connected signal.
void TOpenFileDialog::SelectFilter(const QString& filter) {
    const int i = FilterBox->findText(filter);
    if (i >= 0)
        FilterBox->setCurrentIndex(i);
}

// A relative name is taken from the folder shown, and "." and ".." are resolved: "../b" in
// "/data/a" becomes "/data/b".
bool TOpenFileDialog::SetFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(folder) ? folder : joinPath(m_folder, folder));
    QList<qfFileNames::TFolderEntry> entries;
    // This listing only tests whether the folder can be read; fill makes its own. Nothing has
    // changed yet, so on false the old folder, field and list still belong together.
    if (!qfFileNames::listFolder(path, entries))
        return false;
    m_folder = path;
    FolderEdit->setText(qfFileNames::displayName(m_folder));
    fill();
    return true;
}

void TOpenFileDialog::fill() {
    QList<qfFileNames::TFolderEntry> entries;
    qfFileNames::listFolder(m_folder, entries);
    // Folders sort before files, and within each group the readable names are compared without
    // case, so the order matches what the user sees.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.folder != b.folder)
            return a.folder;
        return QString::compare(qfFileNames::displayName(a.name), qfFileNames::displayName(b.name),
                                Qt::CaseInsensitive) < 0;
    });
    const QString filter = FilterBox->currentText();
    // Deletes the old items and with them the selection; item pointers from before this call must
    // not be used afterwards.
    FileList->clear();
    for (const auto& e : std::as_const(entries)) {
        if (e.name.startsWith(u'.'))
            continue;
        const QString shown = qfFileNames::displayName(e.name);
        // Folders skip the filter, or a mask such as "*.txt" would hide the way into subfolders.
        if (!e.folder && !OpenFilterMatches(filter, shown))
            continue;
        auto* item = new QTreeWidgetItem(FileList);
        item->setText(0, shown);
        item->setIcon(0, style()->standardIcon(e.folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        // The readable name may differ from the real one, so a path built from the shown text
        // might not name the file.
        item->setData(0, kNameRole, e.name);
        item->setData(0, kFolderRole, e.folder);
        // Numbers only: the program's texts come from its language files, not from the system's locale.
        if (!e.folder) {
            item->setText(1, QString::number(e.size));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        item->setText(2, e.modified.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    }
}

void TOpenFileDialog::itemActivated(QTreeWidgetItem* item) {
    if (!item)
        return;
    if (item->data(0, kFolderRole).toBool()) {
        // The path is built as a separate string first, because SetFolder refills the list and so
        // deletes this item.
        SetFolder(joinPath(m_folder, item->data(0, kNameRole).toString()));
        // A name left from the previous folder would otherwise be looked up in the new one.
        NameEdit->clear();
        return;
    }
    accept();
}

void TOpenFileDialog::selectionChanged() {
    const QString names = selectedNames(nullptr);
    // An empty result means that no file is selected, as after a refill or a click on a folder;
    // the typed text is then kept.
    if (!names.isEmpty())
        NameEdit->setText(names);
}

// The selected files as the name field shows them (in the list's order, several in double quotes),
// and their paths with the exact names.
QString TOpenFileDialog::selectedNames(QStringList* paths) const {
    QStringList shown;
    for (int i = 0; i < FileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = FileList->topLevelItem(i);
        // Selected folders are left out, so shown and paths stay parallel and hold files alone.
        if (!item->isSelected() || item->data(0, kFolderRole).toBool())
            continue;
        shown << item->text(0);
        if (paths)
            *paths << joinPath(m_folder, item->data(0, kNameRole).toString());
    }
    // A single name stays unquoted, and no selection gives an empty string. Two files appear as
    // "a.txt" "b.txt", the join supplying the inner quotes and the line below the outer ones.
    if (shown.size() < 2)
        return shown.value(0);
    return u'"' + shown.join(QStringLiteral("\" \"")) + u'"';
}

void TOpenFileDialog::accept() {
    // Emptied first, so an attempt that leaves the dialog open also leaves no files from an
    // earlier one.
    m_selected.clear();
    // The selected files, with their exact names, as long as the name field still shows them.
    QStringList exact;
    const QString expected = selectedNames(&exact);
    const QString typed = NameEdit->text().trimmed();
    // Comparing with the text the selection would produce shows whether the user has edited the
    // field. One changed character is enough to ignore the selection and take the text as a typed
    // name.
    if (!exact.isEmpty() && typed == expected) {
        m_selected = m_multiple ? exact : exact.mid(0, 1);
        // The qualified call closes the dialog; a plain accept() would call this override again.
        QDialog::accept();
        return;
    }
    if (typed.isEmpty())
        return;
    // A typed name: a folder opens, an existing file is chosen.
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(typed) ? typed : joinPath(m_folder, typed));
    // Files are tested before folders, because SetFolder acts at once: on success it has already
    // moved the dialog there. The dialog then stays open with an empty name field, ready for a
    // choice in the new folder.
    if (qfFileNames::isFile(path)) {
        m_selected = {path};
        QDialog::accept();
    } else if (SetFolder(path)) {
        NameEdit->clear();
    } else {
        // Neither a file nor a folder that can be listed: the dialog stays open with the text
        // selected, so typing replaces it.
        NameEdit->selectAll();
    }
}
