// The document list: window order, the current document, and documents leaving the list when they go.
#include "platform/syn/DocumentList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList namesOf(const QList<TDocument*>& docs) {
    QStringList names;
    for (const TDocument* d : docs)
        names << d->FileName();
    return names;
}

// The same object stands for both arguments of SetView; a bare QObject is enough, as the list only
// tells windows apart by it. The caller owns the document and can destroy it at a chosen moment.
std::unique_ptr<TDocument> document(const QString& name, QObject* window) {
    auto d = std::make_unique<TDocument>();
    d->SetFileName(name);
    d->SetView(window, window);
    return d;
}

} // namespace

TEST(TDocumentList, WindowOrderCurrentAndDocumentsThatGo) {
    // Declared first and so destroyed last: the documents go before the list, and the list before
    // the windows.
    QObject back, middle, front;
    TDocumentList list;
    // The connections are direct, so the counters are up to date as soon as a call returns.
    int current = 0, removed = 0;
    QObject::connect(&list, &TDocumentList::currentChanged, [&current] { ++current; });
    QObject::connect(&list, &TDocumentList::removed, [&removed] { ++removed; });

    auto a = document("a", &back);
    auto page1 = document("p1", &middle);
    auto page2 = document("p2", &middle);
    auto b = document("b", &front);
    for (TDocument* d : {b.get(), page1.get(), page2.get(), a.get()})
        list.Add(d);
    list.Add(a.get()); // listed once
    EXPECT_EQ(namesOf(list.Documents()), (QStringList{"b", "p1", "p2", "a"}));

    // The windows' stacking order decides; the pages of one window keep theirs.
    list.ArrangeByWindows({&back, &middle, &front});
    // "a" moves from last to first with its window, while p1 stays ahead of p2 because both belong
    // to middle.
    EXPECT_EQ(namesOf(list.Documents()), (QStringList{"a", "p1", "p2", "b"}));
    EXPECT_EQ(namesOf(list.DocumentsOf(&middle)), (QStringList{"p1", "p2"}));
    list.ArrangeByWindows({&middle, &front, &back});
    EXPECT_EQ(namesOf(list.Documents()), (QStringList{"p1", "p2", "b", "a"}));

    list.SetCurrent(page2.get());
    list.SetCurrent(page2.get());
    // Setting the document that is already current sends no second signal.
    EXPECT_EQ(current, 1);
    EXPECT_EQ(list.Current(), page2.get());

    // A document destroyed with its editor leaves the list, and stops being current.
    page2.reset();
    EXPECT_EQ(namesOf(list.Documents()), (QStringList{"p1", "b", "a"}));
    EXPECT_EQ(list.Current(), nullptr);
    // Destroying the current document sends both signals: currentChanged goes from 1 to 2, and
    // removed becomes 1.
    EXPECT_EQ(current, 2);
    EXPECT_EQ(removed, 1);

    list.SetCurrent(b.get());
    list.Remove(b.get());
    EXPECT_EQ(list.Current(), nullptr);
    // Remove only takes b off the list; the unique_ptr still owns it. p1 and a remain.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.DocumentOf(&back), a.get());
    EXPECT_EQ(removed, 2);
}

TEST(TDocument, EverySetterSignalsAChangeOnce) {
    TDocument d;
    int name = 0, kind = 0, enc = 0, breaks = 0, modified = 0;
    QObject::connect(&d, &TDocument::fileNameChanged, [&name] { ++name; });
    QObject::connect(&d, &TDocument::kindChanged, [&kind] { ++kind; });
    QObject::connect(&d, &TDocument::encodingChanged, [&enc] { ++enc; });
    QObject::connect(&d, &TDocument::lineBreaksChanged, [&breaks] { ++breaks; });
    QObject::connect(&d, &TDocument::modifiedChanged, [&modified] { ++modified; });
    // The second pass sets the same values again and must stay silent. Each value has to differ
    // from that of a new document, or its counter would end at 0 instead of 1.
    for (int i = 0; i < 2; ++i) {
        d.SetFileName("/srv/a.html");
        d.SetKind(TDocumentKind::Project);
        d.SetEncoding(qfCodec::TTextEncoding::Utf8Bom);
        d.SetLineBreaks(qfCodec::TLineBreaks::Lf);
        d.SetModified(true);
    }
    for (int count : {name, kind, enc, breaks, modified})
        EXPECT_EQ(count, 1);
    // Reading a file's form reports what changed.
    d.TakeFormatOf("x\r\ny\r\n");
    // The loop left Lf, so text with CR LF is a change and brings the second signal.
    EXPECT_EQ(breaks, 2);
    EXPECT_EQ(d.LineBreaks(), qfCodec::TLineBreaks::CrLf);
}
