// The save dialog, where Qt's own is shown (no desktop dialog), opens with room for what its columns
// list (sizes, types and dates are not cut off), and proposes a name as it was given.
#include "TestEnv.h"
#include "qfUnits/ui/qfChoosers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

TEST(SaveDialog, ColumnsAreAsWideAsWhatTheyShow) {
    const QString root = TestEnv::tempDir() + "/save-columns";
    ASSERT_TRUE(QDir().mkpath(root + "/Unterordner"));
    for (const char* name : {"seite.html", "stil.css", "quelle.cpp", "daten.xml"}) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300000, 'x'));
    }
    QStringList cut;
    int width = 0;
    bool seen = false;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!view || !view->isVisible() || view->model()->rowCount(view->rootIndex()) < 5)
            return;
        probe.stop();
        seen = true;
        QApplication::processEvents();
        const auto* items = static_cast<const QAbstractItemView*>(view);
        for (int c = 1; c < view->header()->count(); ++c)
            if (!view->header()->isSectionHidden(c) &&
                view->header()->sectionSize(c) < items->sizeHintForColumn(c))
                cut << view->model()->headerData(c, Qt::Horizontal).toString();
        width = dialog->width();
        dialog->reject();
    });
    probe.start();
    TChoosers::instance().SaveFileName(nullptr, "Speichern", root + "/neu.html",
                                       "Alle Dateien (*);;HTML (*.html)");
    ASSERT_TRUE(seen) << "no file dialog of Qt's own came up";
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_GE(width, 700);
}

// A document saved again is proposed under its own name, also when the filter chosen for it lists
// its extension second ("*.htm *.html"): Qt's dialog gave it the filter's first extension.
TEST(SaveDialog, ProposesTheNameItIsGivenUnderTheChosenFilter) {
    const QString root = TestEnv::tempDir() + "/save-name";
    ASSERT_TRUE(QDir().mkpath(root));
    QString shown;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name || !name->isVisible())
            return;
        probe.stop();
        shown = name->text();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    probe.start();
    QString filter = "HTML-Datei (*.htm *.html)";
    const QString chosen =
        TChoosers::instance().SaveFileName(nullptr, "Speichern unter", root + "/seite.html",
                                           "HTML-Datei (*.htm *.html);;Alle Dateien (*)", &filter);
    EXPECT_EQ(shown, "seite.html");
    EXPECT_EQ(chosen, root + "/seite.html");
}
