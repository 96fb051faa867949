// Smaller things the options pages and the explorer show: shortcuts readable in full, a favourite of
// a folder that is not there only when the user says so, and a folder that cannot be read says so.
#include "MainWindowUi.h"
#include "OptionsDialogUi.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/OptionsDialogLists.h"
#include "mainwindow/ui/TaskPanelExplorer.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {
class SmallFaultsUi : public MainFormUi {};
} // namespace

TEST_F(SmallFaultsUi, ShortcutsAreShownInFull) {
    TDlgOptions* d = MainWindowUi::openOptionsDialog();
    ASSERT_TRUE(d);
    d->ShowPage("p_ShortCuts");
    // A small window (or a large font) leaves little room for the list.
    d->resize(d->minimumSizeHint());
    // The new size has to reach the layout before the column widths are read.
    settle();
    auto* view = d->findChild<QTreeWidget*>("ActionView");
    // More than five rows are required, as the loop below would pass on an empty list.
    ASSERT_TRUE(view && view->topLevelItemCount() > 5);
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        for (int column : {1, 2}) {
            const QString text = view->topLevelItem(i)->text(column);
            // The column must be at least as wide as its text in the view's own font, which means
            // no shortcut is cut off with an ellipsis.
            EXPECT_GE(view->header()->sectionSize(column), view->fontMetrics().horizontalAdvance(text))
                << text.toStdString();
        }
    }
    d->reject();
}

TEST_F(SmallFaultsUi, AFavouriteOfAMissingFolderIsTakenOnlyWhenConfirmed) {
    TDlgOptions* d = MainWindowUi::openOptionsDialog();
    ASSERT_TRUE(d);
    TFolderFavPage* page = d->FolderFavPage();
    QTreeWidget* list = page->List();
    auto* name = page->findChild<QLineEdit*>("ffi_Name");
    auto* folder = page->findChild<QLineEdit*>("ffi_Path");
    auto* add = page->findChild<QPushButton*>("Btn_ffi_Add");
    ASSERT_TRUE(name && folder && add);
    // The answers are given to the boxes that come up, and boxes is how many are expected. An
    // existing folder asks nothing; a missing one asks once and is added on IDYES but not on IDNO.
    struct Case {
        const char* what;
        QString name, folder;
        QList<int> answers;
        int boxes;
        bool added;
    } cases[] = {
        {"existing folder", "Daheim", root, {}, 0, true},
        {"missing folder, no", "Weg", root + "/not/there", {IDNO}, 1, false},
        {"missing folder, yes", "Bald", root + "/later", {IDYES}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        answers = c.answers;
        // Counted anew for each case, since favourites added by earlier cases stay in the list.
        const int before = list->topLevelItemCount();
        name->setText(c.name);
        folder->setText(c.folder);
        add->click();
        EXPECT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            // The question must name the folder, so the user can see which path is missing.
            EXPECT_TRUE(boxes[0].text.contains(c.folder)) << boxes[0].text.toStdString();
        }
        EXPECT_EQ(list->topLevelItemCount(), before + (c.added ? 1 : 0));
    }
    d->reject();
}

TEST_F(SmallFaultsUi, AnUnreadableFolderSaysSoInTheFileList) {
    TTaskPanelExplorer* explorer = TaskPanelExplorer(MainForm);
    ASSERT_TRUE(explorer);
    const QString locked = root + "/locked";
    const QString empty = root + "/empty";
    QDir().mkpath(locked);
    QDir().mkpath(empty);
    // The probes are a program-wide service, so the set in place is kept and provided again at the
    // end.
    const auto old = LorvinCommands::ProgramServices().Shared<IPathProbes>();
    // The folder exists and is really readable; the probe alone says no, which makes the result
    // independent of file permissions. For other paths it returns no answer of its own.
    ProvidePathProbe(TPathQuestion::FolderReadable, [locked](const QString& path) -> std::optional<bool> {
        if (path == locked)
            return false;
        return std::nullopt;
    });
    struct Case {
        const char* what;
        QString folder;
        bool hint;
    } cases[] = {{"cannot be read", locked, true}, {"empty", empty, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Browsing to the unreadable folder succeeds as well; the problem shows up in the list,
        // not in the return value.
        ASSERT_TRUE(explorer->BrowseTo(c.folder));
        settle();
        QListWidget* list = explorer->List();
        // The hint is itself a list item, so the unreadable folder has one row and the empty
        // folder none.
        ASSERT_EQ(list->count(), c.hint ? 1 : 0);
        if (c.hint) {
            EXPECT_EQ(list->item(0)->text(), "Der Ordner kann nicht gelesen werden.");
            // Disabled, so that the hint cannot be picked like a file.
            EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsEnabled);
        }
    }
    LorvinCommands::ProgramServices().Provide<IPathProbes>(old);
}
