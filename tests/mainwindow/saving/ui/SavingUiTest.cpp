// Saving and closing documents in the real main window: the bytes written, failed and refused saves,
// untitled documents, the close query and Save All.
#include "MainWindowUi.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiPictureChild.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QProcess>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Saving : public MainFormUi {
protected:
    TlvMemo* memo() const { return MainForm->ActiveSynMemo(); }
    QString caption() const { return MainForm->ActiveDocumentWindow()->windowTitle(); }
    void save() { MainForm->Commands().action("file_save")->trigger(); }
};

} // namespace

TEST_F(Saving, EditedFileIsWrittenAsWindows1252WithCrLfAndNothingElse) {
    // LF and lone CR in the file, umlauts and the euro sign in Windows-1252.
    const QString p = file("seite.txt", QByteArray("Gr\xFC\xDF"
                                                   "e\n\x80 und \xE4\rEnde"));
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    memo()->setCaret(3, 5);
    memo()->insert(QStringLiteral(" «neu»"));
    settle();
    EXPECT_EQ(caption(), "seite.txt *");
    // The file's mixed line breaks all become CR LF: asked once before the first save.
    answers = {IDYES};
    save();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("unterschiedliche Zeilenumbrüche")) << qPrintable(boxes[0].text);
    EXPECT_FALSE(memo()->isModified());
    EXPECT_EQ(caption(), "seite.txt");

    const QByteArray expected("Gr\xFC\xDF"
                              "e\r\n\x80 und \xE4\r\nEnde \xABneu\xBB");
    EXPECT_EQ(bytesOf(p), expected);
    // Independent readers of the result.
    const QString want = file("erwartet.txt", expected);
    int rc = -1;
    run("cmp", {p, want}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(run("iconv", {"-f", "CP1252", "-t", "UTF-8", p}, &rc),
              QStringLiteral("Grüße\r\n€ und ä\r\nEnde «neu»"));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(run("file", {p}).contains("CRLF line terminators")) << qPrintable(run("file", {p}));
}

TEST_F(Saving, AFailedWriteKeepsTheOldFileTheTextAndTheModifiedFlag) {
    const QString p = file("alt.txt", "alter Inhalt\r\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    memo()->setText("neuer Inhalt");
    // The write goes through a save file that fails before it is committed, as a full disk would.
    const auto previous = TMainForm::DocumentWriter;
    TMainForm::DocumentWriter = [](TlvMemo*, const QString& path, qfCodec::TWriteReport& report) {
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("halb");
        f.cancelWriting();
        EXPECT_FALSE(f.commit());
        report.error = QStringLiteral("Kein Platz auf dem Gerät");
        return false;
    };
    save();
    TMainForm::DocumentWriter = previous;
    EXPECT_EQ(bytesOf(p), "alter Inhalt\r\n");
    EXPECT_TRUE(memo()->isModified());
    EXPECT_EQ(memo()->text(), "neuer Inhalt");
    EXPECT_EQ(caption(), "alt.txt *");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("[Save:] Cannot save to " + p)) << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains("Message: Kein Platz auf dem Gerät"));
}

TEST_F(Saving, UntitledIsDecidedByItsNumberNotByAFileOfThatName) {
    // A file of the untitled name in the current folder must not be taken for the document.
    const QString decoy = file("Unbenannt1", "fremde Datei\r\n");
    const QString before = QDir::currentPath();
    QDir::setCurrent(root);
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    EXPECT_EQ(memo()->InfoSet().FileName(), "Unbenannt1");
    memo()->setText("body { }");
    MainForm->SetHighlighter(memo(), 3); // CSS

    choosers->saveAnswers = {root + "/stil.css"};
    save();
    QDir::setCurrent(before);
    ASSERT_EQ(saveCalls.size(), 1);
    EXPECT_TRUE(saveCalls[0].proposal.endsWith("/Unbenannt1"));
    EXPECT_TRUE(saveCalls[0].selectedFilter.startsWith("CSS")) << qPrintable(saveCalls[0].selectedFilter);
    EXPECT_EQ(bytesOf(decoy), "fremde Datei\r\n");
    EXPECT_EQ(bytesOf(root + "/stil.css"), "body { }");
    EXPECT_EQ(memo()->InfoSet().FileName(), root + "/stil.css");
    EXPECT_EQ(memo()->InfoSet().UntitledIdx(), -1);
    EXPECT_EQ(caption(), "stil.css");
    EXPECT_EQ(MainForm->MRUFileList.value(0), root + "/stil.css");
    // Highlighter stays; the number is free for the next new document.
    EXPECT_EQ(memo()->InfoSet().Highlighter(), 3);
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    EXPECT_EQ(memo()->InfoSet().FileName(), "Unbenannt1");
    // Without highlighter the dialog starts on the all-supported entry, and a cancel saves nothing.
    save();
    ASSERT_EQ(saveCalls.size(), 2);
    EXPECT_TRUE(saveCalls[1].selectedFilter.startsWith("Alle unterstützten Dateien"))
        << qPrintable(saveCalls[1].selectedFilter);
    EXPECT_EQ(memo()->InfoSet().UntitledIdx(), 1);
}

// A file read as Windows-1252 that is given characters the code page lacks: UTF-8 is offered (Yes),
// "?" in their place (No), or nothing written (Cancel).
TEST_F(Saving, CharactersTheCodePageLacksAreAskedAboutBeforeSaving) {
    struct Case {
        int answer;
        QByteArray after;
    } cases[] = {{IDCANCEL, "Gr\xFC\xDF"
                            "e"},
                 {IDNO, "Tokio ??"},
                 {IDYES, "Tokio \xE6\x97\xA5\xE6\x9C\xAC"}};
    for (const Case& c : cases) {
        const QString p = file("jp.txt", "Gr\xFC\xDF"
                                         "e");
        ASSERT_TRUE(MainForm->OpenAnyFile(p));
        ASSERT_EQ(memo()->InfoSet().Encoding(), qfCodec::TTextEncoding::Windows1252);
        memo()->setText(QStringLiteral("Tokio 日本"));
        boxes.clear();
        answers = {c.answer};
        save();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.contains("Ja: als UTF-8 speichern")) << qPrintable(boxes[0].text);
        EXPECT_EQ(bytesOf(p), c.after) << c.answer;
        EXPECT_EQ(memo()->isModified(), c.answer == IDCANCEL);
        memo()->setModified(false);
        MainForm->ActiveDocumentWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A pure ASCII file is UTF-8 already: the new characters need no question.
    const QString p = file("ascii.txt", "alt");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    memo()->setText(QStringLiteral("Tokio 日本"));
    boxes.clear();
    save();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(bytesOf(p), "Tokio \xE6\x97\xA5\xE6\x9C\xAC");
}

TEST_F(Saving, CloseQueryAnswers) {
    struct Case {
        const char* name;
        QList<int> answers;
        bool writerFails;
        bool staysOpen;
        QByteArray fileAfter;
    };
    const QList<Case> cases = {
        {"cancel", {IDCANCEL}, false, true, "alt"},
        {"no", {IDNO}, false, false, "alt"},
        {"yes", {IDYES}, false, false, "neu"},
        {"yes, but the write fails", {IDYES}, true, true, "alt"},
    };
    const auto previous = TMainForm::DocumentWriter;
    for (const Case& c : cases) {
        const QString p = file("doc.txt", "alt");
        ASSERT_TRUE(MainForm->OpenAnyFile(p));
        QPointer<QMdiSubWindow> w = MainForm->ActiveDocumentWindow();
        memo()->setText("neu");
        TMainForm::DocumentWriter =
            c.writerFails ? [](TlvMemo*, const QString&, qfCodec::TWriteReport&) { return false; } : previous;
        boxes.clear();
        answers = c.answers;
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TMainForm::DocumentWriter = previous;
        EXPECT_TRUE(boxes.value(0).text.startsWith("Die Datei \"" + p + "\" wurde geändert.")) << c.name;
        EXPECT_EQ(boxes.value(0).flags & (mb::ButtonMask | mb::IconMask), mb::YESNOCANCEL | mb::ICONQUESTION);
        EXPECT_EQ(bool(w), c.staysOpen) << c.name;
        EXPECT_EQ(bytesOf(p), c.fileAfter) << c.name;
        if (w) {
            auto* e = qobject_cast<TMDIEditorChild*>(w.data());
            EXPECT_TRUE(e->getEditor()->isModified()) << c.name;
            EXPECT_EQ(e->getEditor()->text(), "neu");
            e->getEditor()->setModified(false);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The main window's close query: a Cancel in any document keeps everything open.
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    memo()->setText("x");
    answers = {IDCANCEL};
    EXPECT_FALSE(MainForm->DocumentsCloseQuery());
    answers = {IDNO};
    EXPECT_TRUE(MainForm->DocumentsCloseQuery());
}

TEST_F(Saving, SaveAllGoesFromTheLastWindowToTheFirst) {
    // Untitled documents the user wrote in; an untouched blank one is not offered (Save All writes
    // only what was changed).
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    memo()->insert("eins");
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    memo()->insert("zwei");
    const QString p = file("fertig.txt", "alt");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    memo()->setText("neu");
    // The window list is the stacking order: the window at the back comes first, and no window is
    // brought forward on the way.
    QMdiSubWindow* front = MainForm->ActiveDocumentWindow();
    choosers->saveAnswers = {root + "/zwei.txt", QString()}; // the second dialog is cancelled
    MainForm->Commands().action("file_saveall")->trigger();
    EXPECT_EQ(bytesOf(p), "neu");
    ASSERT_EQ(saveCalls.size(), 2);
    EXPECT_TRUE(saveCalls[0].proposal.endsWith("/Unbenannt1"));
    EXPECT_TRUE(saveCalls[1].proposal.endsWith("/Unbenannt2"));
    EXPECT_TRUE(QFileInfo::exists(root + "/zwei.txt"));
    EXPECT_EQ(MainForm->ActiveDocumentWindow(), front);
    QStringList titles;
    for (QMdiSubWindow* w : MainForm->DocumentWindows())
        titles << w->windowTitle();
    // The second one stays unsaved, its caption marked.
    EXPECT_EQ(titles, (QStringList{"zwei.txt", "Unbenannt2 *", "fertig.txt"}));
}

TEST_F(Saving, NamingNeverRetitlesTheMainWindow) {
    // An editor that sits straight in the main window (no document frame, no tab) has no caption of
    // its own; naming it must leave the main window's title alone.
    auto* memo = new TlvMemo(MainForm->centralWidget());
    const QString title = MainForm->windowTitle();
    DMLorvin->NameMemo(memo, root + "/x.txt", true);
    memo->setText("geändert");
    MainForm->CheckForChanges(memo);
    EXPECT_EQ(MainForm->windowTitle(), title);
    DMLorvin->ReleaseUntitledNumber(memo);
    delete memo;
}

TEST_F(Saving, PictureImportOffersTextForAFileThatIsNoPicture) {
    struct TPick : TScriptedChoosers {
        QStringList files;
        QStringList OpenFileNames(QWidget*, const QString&, const QString&, const QString&,
                                  QString*) override {
            return files;
        }
    };
    auto pick = std::make_unique<TPick>();
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(root + "/bild.png", "PNG"));
    pick->files = {root + "/bild.png", file("kaputt.png", "kein Bild")};
    SetChoosers(std::move(pick));
    answers = {IDYES};
    MainForm->Commands().action("import_GFX")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("\"" + root + "/kaputt.png\".\r\nDie Datei ist keine gültige"));
    QStringList kinds;
    for (QMdiSubWindow* w : MainForm->DocumentWindows())
        kinds << w->widget()->property("DocumentKind").toString();
    EXPECT_EQ(kinds, (QStringList{"picture", "editor"}));
    EXPECT_FALSE(MainForm->DocumentWindows().first()->windowIcon().isNull());

    // Display modes act on the picture the pop-up menu was opened on.
    auto* pic = qobject_cast<TMDIPictureChild*>(MainForm->DocumentWindows().first());
    ASSERT_TRUE(pic);
    QMenu* popup = MainForm->Commands().menu("GfxPopup");
    popup->setProperty("LvPopupOwner", QVariant::fromValue<QObject*>(pic));
    MainForm->Commands().action("TBXGfxStretch")->trigger();
    EXPECT_EQ(pic->DisplayMode(), 7);
    // A mode the menu does not offer becomes centred when the menu opens.
    pic->SetDisplayMode(2);
    MainForm->GfxPopupPopup();
    EXPECT_EQ(pic->DisplayMode(), 1);
    EXPECT_TRUE(MainForm->Commands().action("TBXGfxCenter")->isChecked());
}

namespace {

// Typing into the editor as the keyboard does.
void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// What `echo ... >> file` does from a shell.
void appendTo(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// Saves that could lose what is on disk, each seen in the running program: the document is opened,
// something happens to the file or the disk, the user types and saves.
TEST_F(Saving, WhatIsOnDiskIsNeverLost) {
    const bool root = ::geteuid() == 0;
    const auto writer = TMainForm::DocumentWriter;
    struct Case {
        const char* name;
        std::function<void(const QString& file)> meanwhile; // after opening, before typing
        QList<int> answers;
        std::function<void(const QString& file)> check;
        QStringList boxTexts; // a piece of each box shown, in order
    };
    const Case cases[] = {
        {"changed on disk, Cancel",
         [](const QString& f) { appendTo(f, "x\n"); },
         {IDCANCEL},
         [&](const QString& f) {
             EXPECT_EQ(bytesOf(f), "alt\nx\n");
             EXPECT_TRUE(memo()->isModified());
         },
         {"von einem anderen Programm geändert"}},
        {"changed on disk, overwrite",
         [](const QString& f) { appendTo(f, "x\n"); },
         {IDYES},
         [&](const QString& f) {
             EXPECT_EQ(bytesOf(f), "neu alt\n");
             EXPECT_FALSE(memo()->isModified());
         },
         {"von einem anderen Programm geändert"}},
        {"changed on disk, reload",
         [](const QString& f) { appendTo(f, "x\n"); },
         {IDNO},
         [&](const QString& f) {
             EXPECT_EQ(bytesOf(f), "alt\nx\n");
             EXPECT_EQ(memo()->text(), "alt\r\nx\r\n");
             EXPECT_FALSE(memo()->isModified());
         },
         {"von einem anderen Programm geändert"}},
        {"a second hard link, another owner, mode 0640",
         [&](const QString& f) {
             ASSERT_EQ(::link(QFile::encodeName(f).constData(), QFile::encodeName(f + ".link").constData()),
                       0);
             if (root) {
                 ASSERT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
             }
             ::chmod(QFile::encodeName(f).constData(), 0640);
         },
         {},
         [&](const QString& f) {
             EXPECT_EQ(bytesOf(f + ".link"), "neu alt\n");
             EXPECT_EQ(statOf(f).st_nlink, 2u);
             EXPECT_EQ(statOf(f).st_mode & 07777, 0640u);
             if (root) {
                 EXPECT_EQ(statOf(f).st_uid, 65534u);
                 EXPECT_EQ(statOf(f).st_gid, 65534u);
             }
         },
         {}},
        {"a full disk",
         [](const QString& f) {
             qfCodec::SetWriteFailureProbe([f](const QString& p) { return p == f ? ENOSPC : 0; });
         },
         {},
         [&](const QString& f) {
             EXPECT_EQ(bytesOf(f), "alt\n");
             EXPECT_TRUE(memo()->isModified());
         },
         {QString::fromLocal8Bit(std::strerror(ENOSPC))}},
        {"in place without a backup copy: Save As offered",
         [&](const QString& f) {
             const QString folder = QFileInfo(f).absolutePath();
             const QString backups = qfCodec::BackupFolder();
             qfCodec::SetFolderWritableProbe([=](const QString& d) { return d != folder && d != backups; });
             choosers->saveAnswers = {this->root + "/elsewhere.txt"};
         },
         {IDYES},
         [&](const QString& f) {
             EXPECT_EQ(bytesOf(f), "alt\n");
             EXPECT_EQ(bytesOf(this->root + "/elsewhere.txt"), "neu alt\n");
             EXPECT_EQ(memo()->InfoSet().FileName(), this->root + "/elsewhere.txt");
         },
         {"keine Sicherungskopie"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(this->root + QStringLiteral("/d%1").arg(++n));
        const QString p = file(QStringLiteral("d%1/seite.txt").arg(n), "alt\n");
        ASSERT_TRUE(MainForm->OpenAnyFile(p));
        c.meanwhile(p);
        memo()->setCaret(1, 1);
        typeInto(memo(), "neu ");
        boxes.clear();
        answers = c.answers;
        save();
        qfCodec::SetWriteFailureProbe({});
        qfCodec::SetFolderWritableProbe({});
        TMainForm::DocumentWriter = writer;
        ASSERT_EQ(boxes.size(), c.boxTexts.size());
        for (int i = 0; i < c.boxTexts.size(); ++i)
            EXPECT_TRUE(boxes[i].text.contains(c.boxTexts[i])) << qPrintable(boxes[i].text);
        c.check(p);
        memo()->setModified(false);
        MainForm->ActiveDocumentWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A save after the document's own save is no change on disk.
    const QString p = file("zweimal.txt", "a\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    typeInto(memo(), "b");
    boxes.clear();
    save();
    typeInto(memo(), "c");
    save();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(bytesOf(p), "bca\n");
}

// A backup left by a save that was killed is offered back at the next start.
TEST_F(Saving, ALeftoverBackupIsOfferedBack) {
    const QString p = file("halb.txt", "neuneu-halb");
    const QString beside = qfCodec::besideBackupName(p);
    QFile b(beside);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("alter Inhalt\n");
    b.close();
    MainForm->MRUFileList = {p};
    struct Case {
        int answer;
        QByteArray file;
        bool backupLeft;
    } cases[] = {{IDCANCEL, "neuneu-halb", true}, {IDYES, "alter Inhalt\n", false}};
    for (const Case& c : cases) {
        boxes.clear();
        answers = {c.answer};
        MainForm->OfferLeftoverBackups();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.contains("Sicherungskopie")) << qPrintable(boxes[0].text);
        EXPECT_EQ(bytesOf(p), c.file);
        EXPECT_EQ(QFileInfo::exists(beside), c.backupLeft);
    }
    boxes.clear();
    MainForm->OfferLeftoverBackups();
    EXPECT_TRUE(boxes.isEmpty());
}
