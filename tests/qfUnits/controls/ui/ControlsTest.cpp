/*
 * Drives real widgets and reads back what they paint, hold or open: a colour preview, a manager
 * that moves items between two lists, and a clickable label. Keys and mouse clicks are sent as
 * synthetic events straight to the widget, so no window has to be shown or focused, and their
 * effect is complete when the sending call returns. The list moves run from a table, with fresh
 * lists and a fresh manager for each row. The label's URL opener is shared by all labels, so the
 * test that replaces it puts the old one back at its end.
 */
#include "qfUnits/ui/qfColorPreview.h"
#include "qfUnits/ui/qfDualListManager.h"
#include "qfUnits/ui/qfLaunchLabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Reads the texts in row order, so comparing the result checks the order as well as the contents.
QStringList itemsOf(const QListWidget& l) {
    QStringList s;
    for (int i = 0; i < l.count(); ++i)
        s << l.item(i)->text();
    return s;
}

// Passing the list to the item's constructor appends the item and gives the list ownership, so
// nothing is deleted here. The data derives from the text ("a" carries "a-data"), which exposes a
// move that rebuilds an item from its text alone.
void fill(QListWidget& l, const QStringList& items) {
    l.clear();
    for (const QString& s : items) {
        auto* item = new QListWidgetItem(s, &l);
        item->setData(Qt::UserRole, s + "-data");
    }
}

// Each row must exist, since item() returns null outside the list. Selecting several rows also
// needs a list in a multi-selection mode.
void select(QListWidget& l, const QList<int>& rows) {
    l.clearSelection();
    for (int r : rows)
        l.item(r)->setSelected(true);
}

// Sends the press alone, without a release. Event filters on the widget see it too.
void key(QWidget& w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, m);
    QApplication::sendEvent(&w, &press);
}

} // namespace

TEST(ColorPreview, NoneIsWhiteWithBlackCrossHatchAndChangeFiresOnce) {
    TqfColorPreview p;
    p.resize(48, 48);
    int changes = 0;
    QObject::connect(&p, &TqfColorPreview::ColorChange, [&changes] { ++changes; });
    // The first call has to count as a change from the initial colour, the second as none.
    p.SetColor(clNone);
    p.SetColor(clNone);
    EXPECT_EQ(changes, 1);
    const QImage img = p.grab().toImage();
    int white = 0, black = 0;
    // Leaves out a two-pixel edge, so 44 × 44 = 1936 pixels are examined. Blended shades count as
    // neither white nor black.
    for (int y = 2; y < 46; ++y)
        for (int x = 2; x < 46; ++x) {
            const QRgb c = img.pixel(x, y);
            if (c == qRgb(255, 255, 255))
                ++white;
            else if (c == qRgb(0, 0, 0))
                ++black;
        }
    // Loose lower bounds leave the spacing and width of the hatch lines free.
    EXPECT_GT(white, 500);
    EXPECT_GT(black, 100); // the hatch
    p.SetColor(clRed);
    EXPECT_EQ(p.grab().toImage().pixel(24, 24), qRgb(255, 0, 0));
}

// The manager's moves, one case per row: items of both lists before, what is selected, the call, the
// items after and its result.
TEST(DualListManager, MovesAndReorders) {
    // The value act returns is compared with result. A key press yields no value of its own, so
    // most key rows return a fixed true and their real check is the two lists.
    struct Case {
        const char* name;
        QStringList source, destination;
        QList<int> selectedInSource;
        std::function<bool(TqfDualListManager&, QListWidget& s, QListWidget& d)> act;
        QStringList sourceAfter, destinationAfter;
        bool result;
    };
    // In Move the first argument chooses all items (true) or the selected ones (false). The second
    // is the direction: 1 from source to destination, 0 back, and 2 is refused. Moved items are
    // appended, so "x" stays ahead of "a", "b", "c".
    const Case cases[] = {
        {"move all keeps order",
         {"a", "b", "c"},
         {"x"},
         {},
         [](TqfDualListManager& m, QListWidget&, QListWidget&) { return m.Move(true, 1); },
         {},
         {"x", "a", "b", "c"},
         true},
        {"move selected",
         {"a", "b", "c"},
         {},
         {0, 2},
         [](TqfDualListManager& m, QListWidget&, QListWidget&) { return m.Move(false, 1); },
         {"b"},
         {"a", "c"},
         true},
        {"nothing selected moves nothing",
         {"a", "b"},
         {"x"},
         {},
         [](TqfDualListManager& m, QListWidget&, QListWidget&) { return m.Move(false, 1); },
         {"a", "b"},
         {"x"},
         false},
        {"all back",
         {"a"},
         {"x", "y"},
         {},
         [](TqfDualListManager& m, QListWidget&, QListWidget&) { return m.Move(true, 0); },
         {"a", "x", "y"},
         {},
         true},
        {"unknown direction",
         {"a"},
         {"x"},
         {0},
         [](TqfDualListManager& m, QListWidget&, QListWidget&) { return m.Move(true, 2); },
         {"a"},
         {"x"},
         false},
        {"disabled moves nothing",
         {"a"},
         {},
         {0},
         [](TqfDualListManager& m, QListWidget&, QListWidget&) {
             m.Enabled = false;
             return m.Move(true, 1);
         },
         {"a"},
         {},
         false},
        {"Enter moves the selection across",
         {"a", "b"},
         {},
         {1},
         [](TqfDualListManager&, QListWidget& s, QListWidget&) {
             // The key goes to the list, not to the manager, so this passes only if the manager
             // listens to the lists it was given.
             key(s, Qt::Key_Return);
             return true;
         },
         {"a"},
         {"b"},
         true},
        {"Ctrl+Down on the last item does nothing",
         {"a", "b", "c"},
         {},
         {},
         [](TqfDualListManager&, QListWidget& s, QListWidget&) {
             // Row 2 is the last of three, so there is no place below it.
             s.setCurrentRow(2);
             key(s, Qt::Key_Down, Qt::ControlModifier);
             return true;
         },
         {"a", "b", "c"},
         {},
         true},
        {"Ctrl+Up on the first item does nothing",
         {"a", "b", "c"},
         {},
         {},
         [](TqfDualListManager&, QListWidget& s, QListWidget&) {
             s.setCurrentRow(0);
             key(s, Qt::Key_Up, Qt::ControlModifier);
             return true;
         },
         {"a", "b", "c"},
         {},
         true},
        {"Ctrl+Down moves the current item",
         {"a", "b", "c"},
         {},
         {},
         [](TqfDualListManager&, QListWidget& s, QListWidget&) {
             // "a" trades places with "b", and the current row has to follow it from 0 to 1, so
             // that pressing again would carry the same item further.
             s.setCurrentRow(0);
             key(s, Qt::Key_Down, Qt::ControlModifier);
             return s.currentRow() == 1;
         },
         {"b", "a", "c"},
         {},
         true},
        {"a sorted list does not reorder",
         {"a", "b", "c"},
         {},
         {},
         [](TqfDualListManager&, QListWidget& s, QListWidget&) {
             // The items are already in alphabetical order, so a swap by hand would show as "b",
             // "a", "c".
             s.setSortingEnabled(true);
             s.setCurrentRow(0);
             key(s, Qt::Key_Down, Qt::ControlModifier);
             return true;
         },
         {"a", "b", "c"},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget source, destination;
        // The "move selected" row selects 0 and 2 together, which the default single selection
        // would not keep.
        source.setSelectionMode(QAbstractItemView::ExtendedSelection);
        fill(source, c.source);
        fill(destination, c.destination);
        select(source, c.selectedInSource);
        // Declared after the lists and therefore destroyed before them. A new manager per row also
        // keeps the Enabled = false of one row from reaching the next.
        TqfDualListManager m;
        m.SetListSource(&source);
        m.SetListDestination(&destination);
        EXPECT_EQ(c.act(m, source, destination), c.result);
        EXPECT_EQ(itemsOf(source), c.sourceAfter);
        EXPECT_EQ(itemsOf(destination), c.destinationAfter);
        // The items travel with their data.
        for (int i = 0; i < destination.count(); ++i)
            EXPECT_EQ(destination.item(i)->data(Qt::UserRole).toString(),
                      destination.item(i)->text() + "-data");
    }
}

TEST(DualListManager, OneListCannotBeBothSides) {
    QListWidget a, b;
    TqfDualListManager m;
    m.SetListSource(&a);
    // A try block instead of EXPECT_THROW, because the message is compared as well.
    try {
        m.SetListDestination(&a);
        FAIL() << "accepted the source list as destination";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), TqfDualListManager::ErrorSameList());
    }
    // The refused call left the side unset. Below, the same refusal from the other side keeps the
    // earlier list.
    EXPECT_EQ(m.ListDestination(), nullptr);
    m.SetListDestination(&b);
    EXPECT_THROW(m.SetListSource(&b), std::invalid_argument);
    EXPECT_EQ(m.ListSource(), &a);
    m.SetListSource(nullptr); // null is always taken
    EXPECT_EQ(m.ListSource(), nullptr);
}

TEST(DualListManager, DoubleClickMovesTheSelection) {
    QListWidget a, b;
    fill(a, {"a", "b"});
    TqfDualListManager m;
    m.SetListSource(&a);
    m.SetListDestination(&b);
    QList<int> types;
    QObject::connect(&m, &TqfDualListManager::DblClick,
                     [&types](QListWidget*, int, int listType) { types << listType; });
    // The selection comes first because the double click moves what is selected.
    select(a, {0});
    // Emitting the list's own signal stands in for a real double click.
    emit a.itemDoubleClicked(a.item(0));
    EXPECT_EQ(itemsOf(a), QStringList{"b"});
    EXPECT_EQ(itemsOf(b), QStringList{"a"});
    // One entry means one report, and its value names the side that was clicked.
    EXPECT_EQ(types, QList<int>{int(TqfDualListManager::dlSource)});
}

TEST(LaunchLabel, AngleIsKeptInAFullTurn) {
    TqfLaunchLabel l;
    // Whole turns are added or removed until the angle lies in 0 to 359: -90 + 360 = 270, 725 -
    // 720 = 5. Only the first pair needs its type spelled out; the others take it over.
    for (auto [in, out] : {std::pair{-90, 270}, {725, 5}, {360, 0}, {359, 359}, {-720, 0}}) {
        l.SetAngle(in);
        EXPECT_EQ(l.Angle(), out) << in;
    }
    // The rotated text's corner and size for a 100 × 20 text.
    QSize size;
    // The point is where the text's own top left corner lands inside its upright bounding box,
    // turning counter-clockwise. At 90 the box is 20 × 100 and the text runs upwards from its
    // bottom left, (0, 100); at 180 the corner is the bottom right, (100, 20).
    EXPECT_EQ(TqfLaunchLabel::CalcRotatedOrigin(0, 100, 20, &size), QPoint(0, 0));
    EXPECT_EQ(size, QSize(100, 20));
    EXPECT_EQ(TqfLaunchLabel::CalcRotatedOrigin(90, 100, 20, &size), QPoint(0, 100));
    EXPECT_EQ(size, QSize(20, 100));
    EXPECT_EQ(TqfLaunchLabel::CalcRotatedOrigin(180, 100, 20, &size), QPoint(100, 20));
    EXPECT_EQ(TqfLaunchLabel::CalcRotatedOrigin(270, 100, 20, &size), QPoint(20, 0));
}

// What a click opens: web pages and mail addresses through the desktop, nothing else.
TEST(LaunchLabel, ClickOpensOnlyWebAndMailAddresses) {
    QList<QUrl> opened;
    // Returns the opener that was set before. The replacement only records the address and reports
    // success, so no browser starts.
    const auto old = TqfLaunchLabel::SetUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    struct Case {
        TqfLaunchLabel::TLaunchStyle style;
        const char* string;
        const char* expected; // empty: nothing opened
    };
    // The style and the scheme decide together: lsNone opens nothing even for a good web address,
    // and lsMail puts "mailto:" in front of the plain address.
    const Case cases[] = {
        {TqfLaunchLabel::lsURL, "https://quenford.example/lorvin/", "https://quenford.example/lorvin/"},
        {TqfLaunchLabel::lsURL, "http://127.0.0.1/x", "http://127.0.0.1/x"},
        {TqfLaunchLabel::lsURL, "file:///etc/passwd", ""},
        {TqfLaunchLabel::lsURL, "javascript:alert(1)", ""},
        {TqfLaunchLabel::lsURL, "", ""},
        {TqfLaunchLabel::lsMail, "support@quenford.example", "mailto:support@quenford.example"},
        {TqfLaunchLabel::lsNone, "https://quenford.example/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.string);
        opened.clear();
        TqfLaunchLabel l;
        l.setText("Link");
        // Gives the label an area that contains the click point (5, 5).
        l.resize(80, 20);
        l.SetLaunchStyle(c.style);
        l.LaunchString = c.string;
        // The button state is the one after the event: left held for the press, none for the
        // release.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&l, &press);
        QApplication::sendEvent(&l, &release);
        if (*c.expected) {
            // Has to stop the test on a wrong count, since the next line reads the first entry.
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0].toString(), c.expected);
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    // A disabled label opens nothing.
    TqfLaunchLabel l;
    l.LaunchString = "https://quenford.example/";
    l.setEnabled(false);
    // Launch is called directly because a disabled widget drops mouse input, so a click would not
    // get as far.
    EXPECT_FALSE(l.Launch());
    // The recording opener refers to the local list, which ends with this test.
    TqfLaunchLabel::SetUrlOpener(old);
}
