// Documents keep the form of their files: encoding and line breaks as read, nothing rewritten that the
// user did not change, the questions before a save that would change more than the edit. Checked byte
// for byte in the real main window.
#include "MainWindowUi.h"
#include "ProcStatus.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/ProjectFiles.h"
#include "mainwindow/ui/MainFormDocuments.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/uUtilsLV.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Every line break (CR LF, LF, lone CR) as CR LF, on bytes.
QByteArray crlf(const QByteArray& in) {
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out += "\r\n";
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else if (in[i] == '\n') {
            out += "\r\n";
        } else {
            out += in[i];
        }
    }
    return out;
}

// Typing into a widget as the keyboard does.
void keyClick(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void keyClicks(QWidget* w, const QString& text) {
    for (QChar c : text)
        keyClick(w, c.toUpper().unicode(), QString(c));
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

int exitCodeOf(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class DocumentForms : public MainFormUi {
protected:
    TlvMemo* memo() const { return MainForm->ActiveSynMemo(); }
    void trigger(const char* action) { MainForm->Commands().action(action)->trigger(); }
    void closeAll() {
        for (QMdiSubWindow* w : MainForm->DocumentWindows())
            if (auto* e = qobject_cast<TMDIEditorChild*>(w); e && e->getEditor())
                e->getEditor()->setModified(false);
        trigger("mdi_closeall");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

// {LF only, CR LF, mixed, binary opened as text} x {Save, Save All unchanged, edit + Save}.
TEST_F(DocumentForms, LineBreaksAndBinaryFilesByteForByte) {
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    binary = "8BPS" + binary + QByteArray(3, '\0') + "\rEnde\n";
    const struct File {
        const char* name;
        QByteArray bytes;
        bool asks; // NUL bytes or mixed breaks: the first save asks
    } files[] = {
        {"lf.sh", "#!/bin/sh\necho eins\n\necho zwei\n", false},
        {"crlf.bat", "@echo off\r\necho eins\r\n", false},
        {"mixed.txt", "a\nb\r\nc\rd", true},
        {"bild.psd", binary, true},
    };
    enum Action { Save, SaveAllUnchanged, EditAndSave };
    for (const File& f : files) {
        for (Action action : {Save, SaveAllUnchanged, EditAndSave}) {
            const QString what = QString::fromLatin1(f.name) + " / " + QString::number(action);
            const QString p = file(f.name, f.bytes);
            const ino_t inode = inodeOf(p);
            ASSERT_TRUE(MainForm->OpenAnyFile(p)) << qPrintable(what);
            ASSERT_TRUE(memo()) << qPrintable(what);
            boxes.clear();
            QByteArray expected = f.bytes;
            switch (action) {
            case Save:
                // Asked: the answer No keeps the file as it is.
                answers = {IDNO};
                trigger("file_save");
                EXPECT_EQ(boxes.size(), f.asks ? 1 : 0) << qPrintable(what);
                break;
            case SaveAllUnchanged:
                trigger("file_saveall");
                EXPECT_TRUE(boxes.isEmpty()) << qPrintable(what);
                EXPECT_EQ(inodeOf(p), inode) << "not written at all: " << qPrintable(what);
                break;
            case EditAndSave:
                memo()->setCaret(1, 1);
                memo()->insert("X");
                answers = {IDYES};
                trigger("file_save");
                EXPECT_EQ(boxes.size(), f.asks ? 1 : 0) << qPrintable(what);
                expected = "X" + (f.asks ? crlf(f.bytes) : f.bytes);
                EXPECT_FALSE(memo()->isModified()) << qPrintable(what);
                // Asked once: the next save goes through without a question.
                memo()->insert("Y"); // at the caret, which stayed before the "X"
                expected.prepend("Y");
                boxes.clear();
                trigger("file_save");
                EXPECT_TRUE(boxes.isEmpty()) << qPrintable(what);
                break;
            }
            EXPECT_EQ(bytesOf(p), expected) << qPrintable(what);
            closeAll();
        }
    }
}

TEST_F(DocumentForms, AnEditedLfScriptStillRuns) {
    const QString p = file("x.sh", "#!/bin/sh\necho eins\n");
    ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0755), 0);
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    memo()->setCaret(2, 10);
    memo()->insert("\r\necho zwei"); // typed with the editor's own breaks
    trigger("file_save");
    EXPECT_EQ(bytesOf(p), "#!/bin/sh\necho eins\necho zwei\n");
    QByteArray out;
    EXPECT_EQ(exitCodeOf(p, {}, &out), 0);
    EXPECT_EQ(out, "eins\nzwei\n");
}

// Open, save unchanged, edit and save for each encoding a file can come in.
TEST_F(DocumentForms, EncodingsAreKeptAsRead) {
    QByteArray everyByte; // every byte but the line breaks and NUL: Windows-1252 as it always was
    for (int i = 1; i < 256; ++i)
        if (i != '\n' && i != '\r')
            everyByte += char(i);
    const struct Case {
        const char* name;
        QByteArray bytes;
        QString text;      // what the editor shows
        QByteArray umlaut; // how an added "ä" is written
        bool utf8;         // iconv -f UTF-8 must accept the saved file
    } cases[] = {
        {"utf8bom.txt",
         "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC\n",
         QString::fromUtf8("Grüße €\r\n"), "\xC3\xA4", true},
        {"utf8.txt",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC\n",
         QString::fromUtf8("Grüße €\r\n"), "\xC3\xA4", true},
        {"ansi.txt",
         "Gr\xFC\xDF"
         "e \x80\r\n",
         QString::fromUtf8("Grüße €\r\n"), "\xE4", false},
        // Pure ASCII is valid UTF-8: an added character is written as UTF-8.
        {"ascii.txt", "plain\n", "plain\r\n", "\xC3\xA4", true},
        // ... unless the text declares a code page.
        {"ascii1252.html", "<meta charset=\"windows-1252\">\n", "<meta charset=\"windows-1252\">\r\n", "\xE4",
         false},
        {"invalid.txt", "\xC3\x28 abc \xE4\n", QString::fromUtf8("Ã( abc ä\r\n"), "\xE4", false},
        {"everybyte.bin", everyByte, qfCodec::decode(everyByte), "\xE4", false},
    };
    for (const Case& c : cases) {
        const QString p = file(c.name, c.bytes);
        ASSERT_TRUE(MainForm->OpenAnyFile(p)) << c.name;
        EXPECT_EQ(memo()->text(), c.text) << c.name;
        trigger("file_save");
        EXPECT_EQ(bytesOf(p), c.bytes) << "saved unchanged: " << c.name;
        memo()->setCaret(1, 1);
        memo()->insert(QString::fromUtf8("ä"));
        trigger("file_save");
        EXPECT_TRUE(boxes.isEmpty()) << c.name;
        QByteArray expected = c.bytes;
        expected.insert(expected.startsWith("\xEF\xBB\xBF") ? 3 : 0, c.umlaut);
        EXPECT_EQ(bytesOf(p), expected) << c.name;
        if (c.utf8) {
            EXPECT_EQ(exitCodeOf("iconv", {"-f", "UTF-8", "-t", "UTF-8", p}), 0) << c.name;
        }
        // Opened again, it shows the same text.
        closeAll();
        ASSERT_TRUE(MainForm->OpenAnyFile(p));
        EXPECT_EQ(memo()->text(), QString::fromUtf8("ä") + c.text) << c.name;
        closeAll();
    }
}

// New documents are UTF-8 with LF, unless their text declares another character set when they are
// first saved. Typed through the keyboard; the answers to the questions in the rows.
TEST_F(DocumentForms, NewDocumentsAreUtf8WithLfOrWhatTheyDeclare) {
    struct Case {
        const char* name;
        QStringList lines;
        QList<int> answers; // one per question
        QByteArray bytes;   // what the file holds afterwards, or nothing when not saved
    } cases[] = {
        {"plain.txt", {"Tokio 日本", "zwei"}, {}, "Tokio \xE6\x97\xA5\xE6\x9C\xAC\nzwei"},
        {"utf8.html",
         {"<meta charset=\"utf-8\">", "Grüße"},
         {},
         "<meta charset=\"utf-8\">\nGr\xC3\xBC\xC3\x9F"
         "e"},
        {"ansi.html",
         {"<meta charset=\"windows-1252\">", "Grüße"},
         {},
         "<meta charset=\"windows-1252\">\nGr\xFC\xDF"
         "e"},
        {"content-type.html",
         {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", "Grüße"},
         {},
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\nGr\xFC\xDF"
         "e"},
        {"latin.xml",
         {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", "<a>ä</a>"},
         {},
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<a>\xE4</a>"},
        {"stil.css", {"@charset \"windows-1252\";", "/* ä */"}, {}, "@charset \"windows-1252\";\n/* \xE4 */"},
        // A declared code page that cannot hold the text: UTF-8 offered.
        {"lossy.html",
         {"<meta charset=\"windows-1252\">", "日本"},
         {IDYES},
         "<meta charset=\"windows-1252\">\n\xE6\x97\xA5\xE6\x9C\xAC"},
        // A set the program does not write: UTF-8 or nothing.
        {"sjis.html",
         {"<meta charset=\"shift_jis\">", "ä"},
         {IDYES},
         "<meta charset=\"shift_jis\">\n\xC3\xA4"},
        {"sjis-no.html", {"<meta charset=\"shift_jis\">", "ä"}, {IDNO}, ""},
    };
    for (const Case& c : cases) {
        const QString p = root + u'/' + c.name;
        ASSERT_TRUE(MainForm->NewUntitledEditor());
        for (int i = 0; i < c.lines.size(); ++i) {
            if (i > 0)
                keyClick(memo(), Qt::Key_Return, QStringLiteral("\r"));
            keyClicks(memo(), c.lines[i]);
        }
        choosers->saveAnswers = {p};
        boxes.clear();
        answers = c.answers;
        trigger("file_save");
        EXPECT_EQ(boxes.size(), c.answers.size()) << c.name;
        if (c.bytes.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(p)) << c.name;
            EXPECT_TRUE(memo()->isModified()) << c.name;
            EXPECT_TRUE(MainForm->IsUntitled(memo())) << c.name;
        } else {
            EXPECT_EQ(bytesOf(p), c.bytes) << c.name;
        }
        closeAll();
    }
    // The UTF-8 file opens as UTF-8 again.
    ASSERT_TRUE(MainForm->OpenAnyFile(root + "/plain.txt"));
    EXPECT_EQ(memo()->text(), QString::fromUtf8("Tokio 日本\r\nzwei"));
    EXPECT_EQ(memo()->InfoSet().Encoding(), qfCodec::TTextEncoding::Utf8);
}

TEST_F(DocumentForms, SaveAsAddsASuffixOnlyForAOneTypeFilter) {
    QString css;
    const QString filter = MainForm->SaveFilterFor(3, &css); // CSS
    const QStringList entries = filter.split(";;");
    ASSERT_GT(entries.size(), 3);
    EXPECT_EQ(TMainForm::WithDefaultSuffix("/r/stil", filter, css), "/r/stil.css");
    EXPECT_EQ(TMainForm::WithDefaultSuffix("/r/a.b", filter, css), "/r/a.b");
    EXPECT_EQ(TMainForm::WithDefaultSuffix("/r/Makefile", filter, entries.last()), "/r/Makefile");
    EXPECT_EQ(TMainForm::WithDefaultSuffix("/r/Makefile", filter, entries.first()), "/r/Makefile");

    // Through the dialog: a document without highlighter offers every supported type, so a name
    // without a dot stays as typed.
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    memo()->setText("all:\n\techo\n");
    choosers->saveAnswers = {root + "/Makefile"};
    trigger("file_saveas");
    EXPECT_EQ(memo()->InfoSet().FileName(), root + "/Makefile");
    EXPECT_EQ(bytesOf(root + "/Makefile"), "all:\n\techo\n");
}

TEST_F(DocumentForms, AFileInAFolderThatTakesNoNewFileIsSavedInPlace) {
    const QString p = file("geteilt.txt", "alt\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    const ino_t inode = inodeOf(p);
    const auto previous = qfCodec::SetFolderWritableProbe([&](const QString& f) { return f != root; });
    memo()->setText("neu\n");
    trigger("file_save");
    qfCodec::SetFolderWritableProbe(previous);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(memo()->isModified());
    EXPECT_EQ(bytesOf(p), "neu\n");
    EXPECT_EQ(inodeOf(p), inode);
}

TEST_F(DocumentForms, CloseAllAsksBackToFront) {
    QStringList names = {"eins.txt", "zwei.txt", "drei.txt"};
    for (const QString& n : names) {
        ASSERT_TRUE(MainForm->OpenAnyFile(file(n, "x")));
        memo()->setText("geändert");
    }
    // "eins" comes to the front: the stack from the back is zwei, drei, eins.
    MainForm->MDIClient()->setActiveSubWindow(MainForm->DocumentWindows().first());
    answers = {IDNO, IDNO, IDNO};
    trigger("mdi_closeall");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[0].text.contains("zwei.txt"));
    EXPECT_TRUE(boxes[1].text.contains("drei.txt"));
    EXPECT_TRUE(boxes[2].text.contains("eins.txt"));
    EXPECT_TRUE(MainForm->DocumentWindows().isEmpty());
}

TEST_F(DocumentForms, AnUnreadableSettingsFileIsNotWrittenOver) {
    const QByteArray before = "[Options]\r\nTBLayout=Roma\r\n[Fremd]\r\nwichtig=1\r\n";
    file("data/settings.ini", before);
    // The log goes to the data folder, never into the program folder of the build.
    const auto logProbe = SetErrorLogFolderProbe([](const QString& f) { return f == DataDir; });
    const QString logFile = ErrorLogFile();
    ASSERT_TRUE(logFile.startsWith(DataDir + "/"));
    const auto previous = qfCodec::SetReadFailureProbe([](const QString& p) { return p == SettingsFile; });
    EXPECT_FALSE(MainForm->SaveSettings(SettingsFile));
    qfCodec::SetReadFailureProbe(previous);
    SetErrorLogFolderProbe(logProbe);
    EXPECT_EQ(bytesOf(SettingsFile), before);
    QString log;
    ASSERT_TRUE(qfCodec::readTextFile(logFile, log));
    EXPECT_TRUE(log.contains("cannot be read")) << qPrintable(log);
    // Readable again, it is saved with its foreign section kept.
    EXPECT_TRUE(MainForm->SaveSettings(SettingsFile));
    EXPECT_EQ(TIniStream(SettingsFile).ReadString("Fremd", "wichtig", ""), "1");
}

TEST_F(DocumentForms, TheFileTypeTableIsLoadedAndSavedWithTheSettings) {
    const QString formats = DataDir + "/FileFormats.dat";
    QFile::remove(formats);
    ASSERT_TRUE(qfCodec::writeTextFile(formats, "CSS=Stilvorlage|*.css;*.scss;\r\n", false));
    MainForm->LoadSettings(SettingsFile);
    EXPECT_EQ(GetFileTypeRawMasks("CSS"), "*.css;*.scss;");
    SetFileType("SQL", "SQL Datei", "*.sql;*.ddl;");
    EXPECT_TRUE(MainForm->SaveSettings(SettingsFile));
    QString text;
    ASSERT_TRUE(qfCodec::readTextFile(formats, text));
    EXPECT_TRUE(text.contains("CSS=Stilvorlage|*.css;*.scss;")) << qPrintable(text);
    EXPECT_TRUE(text.contains("SQL=SQL Datei|*.sql;*.ddl;")) << qPrintable(text);
    FileTypes().clear();
    InitDefaultFileTypes();
}

// A project and the recent lists holding paths Windows-1252 cannot hold survive a save, a restart and
// a reopen.
TEST_F(DocumentForms, CyrillicAndCjkPathsSurviveARestart) {
    ASSERT_TRUE(QDir(root).mkpath(QString::fromUtf8("Проект")));
    ASSERT_TRUE(QDir(root).mkpath(QString::fromUtf8("日本")));
    const QString page = root + QString::fromUtf8("/Проект/日本.html");
    const QString project = root + QString::fromUtf8("/Проект/сайт.lvp");
    const QString note = root + QString::fromUtf8("/日本/Проект.txt");
    file(QString::fromUtf8("Проект/日本.html"), "<p>\xC3\xA4</p>\n");
    file(QString::fromUtf8("日本/Проект.txt"), "Notiz\n");
    {
        TProjectModel model;
        model.InitNew("Neu");
        model.SetName(QString::fromUtf8("Сайт 日本"));
        const QString key = TProjectModel::EditorName(7);
        ASSERT_TRUE(model.AddPage(key, page));
        TProjectPage pg;
        pg.Key = key;
        pg.File = page;
        QString error;
        ASSERT_TRUE(model.Save(project, {pg}, &error)) << qPrintable(error);
    }
    // The page is opened on its own once (so the recent files hold it), then in its project.
    ASSERT_TRUE(MainForm->OpenAnyFile(page));
    closeAll();
    ASSERT_TRUE(MainForm->OpenAnyFile(note));
    ASSERT_TRUE(MainForm->OpenProject(project));
    EXPECT_EQ(MainForm->MRUFileList.mid(0, 2), QStringList({note, page}));
    EXPECT_EQ(MainForm->MRUProjectsList.value(0), project);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.value(0).text);
    ASSERT_TRUE(MainForm->SaveSettings(SettingsFile));
    MainForm->SaveHistoryFiles();
    closeAll();

    // Restart.
    MainWindowUi::closeMainWindow();
    MainWindowUi::startProgram(root);
    MainWindowUi::answerBoxes(boxes, answers);
    auto c = std::make_unique<TScriptedChoosers>();
    choosers = c.get();
    SetChoosers(std::move(c));
    MainWindowUi::openMainWindow();
    MainForm->LoadSettings(SettingsFile);
    MainForm->LoadHistoryFiles();
    EXPECT_EQ(MainForm->MRUFileList.mid(0, 2), QStringList({note, page}));
    EXPECT_EQ(MainForm->MRUProjectsList.value(0), project);
    MainForm->ReopenLastFiles(TIniStream(SettingsFile), "LastUsedFiles");
    QStringList titles;
    for (QMdiSubWindow* w : MainForm->DocumentWindows())
        titles << w->windowTitle().remove(" *");
    // Reopened in the order they were stacked, the back one first.
    EXPECT_EQ(titles, QStringList({QString::fromUtf8("Проект.txt"), QString::fromUtf8("Projekt: сайт.lvp")}));

    // The recent entries open again, and the project shows its page with the right text.
    closeAll();
    MainForm->MRUProjectsListClick(project);
    auto* window = qobject_cast<TMDIProjectChild*>(MainForm->ActiveDocumentWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Project().Name(), QString::fromUtf8("Сайт 日本"));
    ASSERT_EQ(window->Editors().size(), 1);
    EXPECT_EQ(window->Editors()[0]->InfoSet().FileName(), page);
    EXPECT_EQ(window->Editors()[0]->text(), QString::fromUtf8("<p>ä</p>\r\n"));
    closeAll();
    MainForm->MRUFileListClick(page);
    ASSERT_TRUE(memo());
    EXPECT_EQ(memo()->InfoSet().FileName(), page);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.value(0).text);
}

TEST_F(DocumentForms, TheEditorFontDialogOffersFixedPitchFontsOnly) {
    struct TFontPick : TScriptedChoosers {
        QList<bool> fixedOnly;
        QFont Font(QWidget*, const QFont& initial, const QString&, bool* ok, bool fixedPitchOnly) override {
            fixedOnly << fixedPitchOnly;
            *ok = false;
            return initial;
        }
    };
    auto pick = std::make_unique<TFontPick>();
    TFontPick* p = pick.get();
    SetChoosers(std::move(pick));
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    MainForm->Commands().action("SynMemoFont")->trigger();
    EXPECT_EQ(p->fixedOnly, QList<bool>{true});
}

TEST_F(DocumentForms, TheFileMenuTellsBlankFromTextWithoutCopyingIt) {
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    struct Case {
        QString text;
        bool notBlank;
    } cases[] = {{"", false},
                 {" \t\r\n\r\n", false},
                 {QString::fromUtf8("\u00A0\u3000\r\n"), false}, // no-break and ideographic space
                 {"   x", true},
                 {QString::fromUtf8("\r\n日本"), true},
                 {QString(QChar(0)), true}};
    for (const Case& c : cases) {
        memo()->setText(c.text);
        EXPECT_EQ(MemoTextNotBlank(memo()), c.notBlank) << qPrintable(c.text);
        EXPECT_EQ(MemoTextNotBlank(memo()), !memo()->text().trimmed().isEmpty()) << qPrintable(c.text);
    }
    // The document object follows the editor's modified flag.
    memo()->setModified(false);
    EXPECT_FALSE(memo()->InfoSet().Modified());
    memo()->insert("a");
    EXPECT_TRUE(memo()->InfoSet().Modified());
}

TEST_F(DocumentForms, SaveAllLeavesASavedUnchangedProjectAlone) {
    const QString page = file("seite.html", "<p>\n");
    const QString project = root + "/site.lvp";
    {
        TProjectModel model;
        model.InitNew("Neu");
        const QString key = TProjectModel::EditorName(3);
        ASSERT_TRUE(model.AddPage(key, page));
        TProjectPage pg;
        pg.Key = key;
        pg.File = page;
        ASSERT_TRUE(model.Save(project, {pg}));
    }
    TMDIProjectChild* window = MainForm->OpenProject(project);
    ASSERT_TRUE(window);
    const QByteArray before = bytesOf(project);
    trigger("file_saveall");
    EXPECT_TRUE(saveCalls.isEmpty());
    EXPECT_EQ(bytesOf(project), before);
    // Changed, it goes through the project's save dialog (cancelled here).
    window->Project().SetModified(true);
    trigger("file_saveall");
    EXPECT_EQ(saveCalls.size(), 1);
    window->Project().SetModified(false);
}

using ProcStatus::kilobytes;

// A file larger than a quarter of the free memory is asked about first; opening a large file needs
// no more than 2.5 times its size (measured as the growth of the process's peak memory).
TEST_F(DocumentForms, LargeFilesAreAskedAboutAndOpenWithinTwoAndAHalfTimesTheirSize) {
    const auto previous = AvailableMemoryBytes;
    const QString small = file("klein.txt", QByteArray(1000, 'a'));
    struct Case {
        qint64 available;
        QList<int> answers;
        bool opens;
    } cases[] = {{qint64(1) << 30, {}, true}, {3000, {IDNO}, false}, {3000, {IDYES}, true}};
    for (const Case& c : cases) {
        AvailableMemoryBytes = [&] { return c.available; };
        boxes.clear();
        answers = c.answers;
        EXPECT_EQ(MainForm->NewEditorChild(small) != nullptr, c.opens) << c.available;
        ASSERT_EQ(boxes.size(), c.answers.size());
        if (!boxes.isEmpty()) {
            EXPECT_TRUE(boxes[0].text.contains("klein.txt"));
        }
        closeAll();
    }
    AvailableMemoryBytes = previous;

    // 80 MB of text with LF breaks and a Windows-1252 umlaut a line, written in pieces.
    const QString large = root + "/gross.txt";
    qint64 lines = 0;
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block;
        while (block.size() < (1 << 20))
            block += "Gr\xFC"
                     "sse aus einer grossen Datei, Zeile um Zeile geschrieben.\n";
        for (int i = 0; i < 80; ++i)
            ASSERT_EQ(f.write(block), block.size());
        lines = 80 * block.count('\n');
    }
    const qint64 size = QFileInfo(large).size();
    {
        QFile clear("/proc/self/clear_refs"); // resets the peak to the present size
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    const qint64 before = kilobytes("VmRSS:");
    ASSERT_TRUE(MainForm->NewEditorChild(large));
    const qint64 peak = kilobytes("VmHWM:");
    ASSERT_GT(before, 0);
    EXPECT_LE((peak - before) * 1024, size * 5 / 2)
        << "peak grew by " << (peak - before) / 1024 << " MB for " << size / (1 << 20) << " MB";
    std::printf("opening %lld MB grew the peak memory by %lld MB\n", size >> 20, (peak - before) >> 10);
    EXPECT_EQ(memo()->InfoSet().Encoding(), qfCodec::TTextEncoding::Windows1252);
    EXPECT_EQ(memo()->InfoSet().LineBreaks(), qfCodec::TLineBreaks::Lf);
    EXPECT_TRUE(memo()->text(0).startsWith(QString::fromUtf8("Grüsse aus einer grossen Datei")));
    EXPECT_EQ(memo()->lineCount(), lines);
    // Saved unchanged, it is the same file.
    const QByteArray head = bytesOf(large).left(4096);
    trigger("file_save");
    EXPECT_EQ(QFileInfo(large).size(), size);
    EXPECT_EQ(bytesOf(large).left(4096), head);
}
