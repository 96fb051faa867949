/*
 * Drives the project info dialog with synthetic mouse and key events and checks what it shows,
 * what it hands to its collaborators and what reaches the project model. The fixture swaps the
 * global input boxes for scripted ones and builds a project holding a clear-text password.
 * `execute` then runs the dialog modally while a callback acts as the user, and the tests compare
 * the model before and after. Other tests build the dialog directly with LoadFrom and StoreTo,
 * where no modal loop is needed. Edits stay in the dialog until OK or StoreTo, so Cancel and the
 * open-as-text button must leave the model's stream unchanged.
 */
#include "mainwindow/ui/ProjectInfo.h"
#include "QtPrinters.h"
#include "TestEnv.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ProjectFiles.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfSecrets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Clicks and keys as the window system delivers them.
void click(QWidget* w) {
    const QPointF p = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // On release the button that changed is the left one, but the set of buttons still held is
    // already empty, hence NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers synchronously, so the handlers, including any input box they open, have
    // finished when click returns, and the events can live on the stack.
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// The text is what an edit field inserts; keys such as Backspace or Escape work by key code alone
// and leave it empty.
void keyClick(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Qt's codes for Latin letters equal the upper-case character, so 'v' is sent as Key_V with the
// text "v". A line break has to go out as Return, since its character code is no key.
void keyClicks(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c == u'\n')
            keyClick(w, Qt::Key_Return, QStringLiteral("\r"));
        else
            keyClick(w, c.toUpper().unicode(), QString(c));
    }
}

// Input boxes answer with the next prepared text and remember what they were asked.
struct ScriptedChoosers : TChoosers {
    // Answers are used up from the front, one per box. An empty list acts as the user cancelling,
    // because ok is then false.
    QStringList answers;
    QStringList prompts;
    QStringList initials;
    QString Text(QWidget*, const QString& caption, const QString& label, const QString& initial,
                 bool* ok) override {
        prompts << caption + "|" + label;
        initials << initial;
        *ok = !answers.isEmpty();
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

class ProjectInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestEnv::tempDir();
        qfSecrets::SetKeyFile(dir + "/secrets.key");
        auto c = std::make_unique<ScriptedChoosers>();
        // Ownership moves to SetChoosers on the next line, so the raw pointer is taken first;
        // tests use it to queue answers and read the prompts.
        choosers = c.get();
        previousChoosers = SetChoosers(std::move(c));
    }
    void TearDown() override {
        SetChoosers(std::move(previousChoosers));
        qfSecrets::SetKeyFile(QString());
        // The language store is global; dropping it keeps the captions loaded by one test out of
        // the next.
        LanguageStore.reset();
    }

    // A project as an older version wrote it: clear-text password, a port that is no number.
    void fillProject(TProjectModel& p) {
        p.InitNew("Unbenanntes Projekt1", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        p.SetName("Webseite");
        p.SetAuthor("Jörg");
        p.SetComment("eins\r\nzwei\r\ndrei");
        // The FTP values go straight into the comment fields, because WriteFtp would seal the
        // password and the case of an old clear-text file would be lost.
        TqfChildInfo& info = p.ProjectInfo();
        info.SetComment("FTP_Server", "ftp.example.org");
        info.SetComment("FTP_Username", "web");
        info.SetComment("FTP_Password", "alt-klar");
        info.SetComment("FTP_Port", "21x");
        info.SetComment("FTP_UsesProxy", "0");
        info.SetComment("FTP_PassiveMode", "1");
        // The setters above mark the project as modified; clearing the flag lets a test see
        // whether the dialog itself changed something.
        p.SetModified(false);
    }

    // Runs Execute and, once the dialog shows, `drive` on it.
    int execute(TProjectModel& p, std::function<void(TProjectInfo&)> drive) {
        bool driven = false;
        // Execute blocks in its own event loop, so the callback is queued beforehand and runs
        // inside that loop. `drive` must end with an action that closes the dialog, or Execute
        // does not return. Capturing locals by reference works because they outlive the loop.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TProjectInfo*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            driven = true;
            drive(*dlg);
        });
        const int result = TProjectInfo::Execute(p, nullptr, with);
        // Catches the case where no project dialog was the active modal window and the checks
        // inside `drive` were silently skipped.
        EXPECT_TRUE(driven);
        return result;
    }

    QString dir;
    TProjectInfo::TCollaborators with; // what the dialog hands work to
    ScriptedChoosers* choosers = nullptr;
    std::unique_ptr<TChoosers> previousChoosers;
};

} // namespace

TEST_F(ProjectInfoTest, FieldsRoundTripThroughTheDialog) {
    TProjectModel project;
    fillProject(project);
    project.SetFileName(dir + "/p.lvp");

    // The FTP connection dialog stands in here: it sees the project's values and changes some.
    TProjectFtpData seen;
    // Called when the FTP label is clicked. It edits the data in place and returns true to accept
    // it; the model gets the values only once the dialog is closed with OK.
    with.ftpEditor = [&](QWidget*, TProjectFtpData& d) {
        seen = d;
        d.Port = 2121;
        d.Password = "neu-geheim";
        d.UsesProxy = true;
        d.ProxyServer = "proxy.local";
        return true;
    };
    choosers->answers = {"Neuer Name", "Neuer Autor"};

    const int result = execute(project, [&](TProjectInfo& d) {
        EXPECT_EQ(d.project_name->text(), "Webseite");
        EXPECT_EQ(d.project_autor->text(), QStringLiteral("Jörg"));
        EXPECT_TRUE(d.project_created->text().endsWith("03:04:05"));
        EXPECT_EQ(d.project_filename->text(), dir + "/p.lvp");
        // The model stores line breaks as CR LF, while the memo works with a plain LF, so the same
        // comment is compared in two forms.
        EXPECT_EQ(d.project_comment->toPlainText(), "eins\nzwei\ndrei");
        EXPECT_EQ(d.project_comment->document()->blockCount(), 3);
        EXPECT_FALSE(d.Btn_Text->isEnabled()); // no file yet, nothing to open as text
        EXPECT_TRUE(d.lbl_setFTP->isEnabled());

        click(d.project_name);
        click(d.project_autor);
        EXPECT_EQ(d.project_name->text(), "Neuer Name");
        EXPECT_EQ(d.project_autor->text(), "Neuer Autor");
        // A box opened here would show up as a third entry in the prompts checked next.
        click(d.project_created); // not editable
        EXPECT_EQ(choosers->prompts,
                  (QStringList{"Projektinfo editieren|Projektname:", "Projektinfo editieren|Projektautor:"}));

        // Typing goes in at the cursor, so it is moved behind "drei" first; the leading line break
        // then makes "vier" the fourth line.
        d.project_comment->moveCursor(QTextCursor::End);
        keyClicks(d.project_comment, "\nvier");
        click(d.lbl_setFTP);
        click(d.Btn_OK);
    });
    EXPECT_EQ(result, TProjectInfo::mrOK);

    EXPECT_EQ(seen.Password, "alt-klar");
    // The stored "21x" is not a number and reads as port 0.
    EXPECT_EQ(seen.Port, 0);
    EXPECT_TRUE(seen.PassiveMode);
    EXPECT_TRUE(project.Modified());
    EXPECT_EQ(project.Name(), "Neuer Name");
    EXPECT_EQ(project.Author(), "Neuer Autor");
    EXPECT_EQ(project.Comment(), "eins\r\nzwei\r\ndrei\r\nvier");
    const TProjectFtpData ftp = project.ReadFtp();
    EXPECT_EQ(ftp.Password, "neu-geheim");
    EXPECT_EQ(ftp.Port, 2121);
    EXPECT_TRUE(ftp.UsesProxy);
    EXPECT_EQ(ftp.ProxyServer, "proxy.local");
    EXPECT_EQ(ftp.Server, "ftp.example.org");
    EXPECT_TRUE(qfSecrets::IsProtected(project.ProjectInfo().GetComment("FTP_Password")));

    // Cancel (button or Escape) writes nothing, even after edits.
    for (bool escape : {false, true}) {
        project.SetModified(false);
        // Comparing the whole text of the stream also catches a rewritten line whose parsed value
        // would be the same.
        const QString before = project.ProjectInfo().InfoStream().Lines.text();
        choosers->answers = {"Verworfen"};
        const int r = execute(project, [&](TProjectInfo& d) {
            click(d.project_name);
            d.project_comment->setPlainText("anders");
            click(d.lbl_setFTP);
            if (escape)
                keyClick(&d, Qt::Key_Escape);
            else
                click(d.Btn_Cancel);
        });
        EXPECT_EQ(r, TProjectInfo::mrCancel);
        EXPECT_FALSE(project.Modified());
        EXPECT_EQ(project.ProjectInfo().InfoStream().Lines.text(), before);
    }

    // OK without changes changes nothing either (the sealed password keeps its text).
    project.SetModified(false);
    const QString before = project.ProjectInfo().InfoStream().Lines.text();
    EXPECT_EQ(execute(project, [](TProjectInfo& d) { click(d.Btn_OK); }), TProjectInfo::mrOK);
    EXPECT_FALSE(project.Modified());
    EXPECT_EQ(project.ProjectInfo().InfoStream().Lines.text(), before);
}

TEST_F(ProjectInfoTest, CommentTakesAtMostFiveLines) {
    TProjectModel project;
    fillProject(project);
    TProjectInfo d;
    d.LoadFrom(project);
    d.show();
    QPlainTextEdit* memo = d.project_comment;
    memo->moveCursor(QTextCursor::End);
    // Three lines plus two typed line breaks reach exactly the limit of five.
    keyClicks(memo, "\nvier\nfünf");
    EXPECT_EQ(memo->document()->blockCount(), 5);
    keyClick(memo, Qt::Key_Return); // a sixth line is refused
    // Lands right after "fünf", which shows that the refused Return left no trace and that typing
    // within a line still works at the limit.
    keyClicks(memo, "!");
    EXPECT_EQ(memo->toPlainText(), "eins\nzwei\ndrei\nvier\nfünf!");
    // A pasted block of lines is refused as a whole; the undo history holds no way back to it.
    memo->selectAll();
    // Replacing the selection would give seven lines, so the old text must come back. Had the
    // refusal been a plain undo, the paste would remain available as a redo step.
    memo->insertPlainText("1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(memo->toPlainText(), "eins\nzwei\ndrei\nvier\nfünf!");
    EXPECT_FALSE(memo->document()->isRedoAvailable());

    // A longer comment from an older file shows in full and can be shortened.
    project.ProjectInfo().SetComment("Comment", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7");
    d.LoadFrom(project);
    EXPECT_EQ(memo->document()->blockCount(), 7);
    memo->moveCursor(QTextCursor::End);
    // The first Backspace removes the "7", the second the line break before it, taking the memo
    // from seven lines to six.
    keyClick(memo, Qt::Key_Backspace);
    keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->document()->blockCount(), 6);
    // Six lines is still over the limit: shrinking is allowed, growing is not.
    keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->document()->blockCount(), 6);
    d.StoreTo(project);
    EXPECT_EQ(project.Comment(), "1\r\n2\r\n3\r\n4\r\n5"); // the model keeps five lines

    // The input-box edit of the comment.
    choosers->answers = {"per Eingabe"};
    d.EditComment();
    EXPECT_EQ(memo->toPlainText(), "per Eingabe");
    // The box is offered the memo's six lines, not the five stored, so StoreTo leaves the memo as
    // it was.
    EXPECT_EQ(choosers->initials.last(), "1\n2\n3\n4\n5\n6");
}

TEST_F(ProjectInfoTest, ProjectAsTextOpensTheFileAndWritesNothing) {
    TProjectModel project;
    fillProject(project);
    const QString path = dir + "/p.lvp";
    ASSERT_TRUE(project.Save(path, {}));
    // Taken after Save, so that only changes made by the dialog can show up in the later
    // comparison.
    const QString before = project.ProjectInfo().InfoStream().Lines.text();

    // Without an editor to open it in, or without the file, the button stays off.
    {
        // Built without collaborators: although the project file exists, there is no one to open
        // it or to edit the FTP data, so both controls stay disabled.
        TProjectInfo d;
        d.LoadFrom(project);
        EXPECT_FALSE(d.Btn_Text->isEnabled());
        EXPECT_FALSE(d.lbl_setFTP->isEnabled());
    }
    QStringList opened;
    with.openAsText = [&](const QString& p) { opened << p; };
    {
        TProjectModel unsaved;
        // Here the opener is present and the name is set, which leaves the missing file as the
        // reason for the disabled button.
        unsaved.SetFileName(dir + "/never-saved.lvp");
        TProjectInfo d(nullptr, with);
        d.LoadFrom(unsaved);
        EXPECT_FALSE(d.Btn_Text->isEnabled());
    }
    const int result = execute(project, [&](TProjectInfo& d) {
        EXPECT_TRUE(d.Btn_Text->isEnabled());
        // An unsaved edit is made on purpose: leaving through the text button must discard it,
        // just as Cancel does.
        d.project_comment->setPlainText("geändert");
        click(d.Btn_Text);
    });
    EXPECT_EQ(result, TProjectInfo::mrAbort);
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_EQ(project.ProjectInfo().InfoStream().Lines.text(), before);
    // The file shows the password only sealed.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("alt-klar"));
}

TEST_F(ProjectInfoTest, CaptionsComeFromTheLanguageFile) {
    // Built before any language file is loaded, so it starts with the German texts; the same
    // object is checked again after the change.
    TProjectInfo d;
    EXPECT_EQ(d.lbl_Head->text(), "Projektinfos");
    EXPECT_EQ(d.lbl_autor->text(), "Projektautor:");
    EXPECT_EQ(d.Btn_Cancel->text(), "Abbrechen");
    EXPECT_EQ(d.cb_FTP->text(), "FTP Projekt");

    // A language change reaches the open dialog through the language loader.
    const QString oldDir = LangDir, oldPath = LangPath, oldLanguage = CurrentLanguage;
    LangDir = dir + "/Language";
    // The loader is given only the name "english", so the file is laid out under the language
    // folder as english/english.ini.
    LangPath = LangDir + "/";
    QDir().mkpath(LangDir + "/english");
    {
        TIniStream lang;
        lang.Lines.setText(
            "[ProjectDlg]\r\nhead=Project info\r\nproject_author=Author:\r\nproject_ftp=FTP project\r\n"
            "btn_Cancel=Cancel\r\nproject_setFTP=Set FTP data\r\n");
        lang.SaveToFile(LangDir + "/english/english.ini");
    }
    LanguageStore = std::make_unique<TIniStream>();
    ASSERT_TRUE(TMainForm::ChangeLanguageFile("english"));
    EXPECT_EQ(d.lbl_Head->text(), "Project info");
    EXPECT_EQ(d.windowTitle(), "Project info");
    EXPECT_EQ(d.lbl_autor->text(), "Author:");
    EXPECT_EQ(d.Btn_Cancel->text(), "Cancel");
    EXPECT_EQ(d.cb_FTP->text(), "FTP project");
    EXPECT_EQ(d.lbl_setFTP->text(), "Set FTP data");
    EXPECT_EQ(d.lbl_name->text(), "Projektname:"); // missing keys keep the German text
    // These globals outlive the test, so the values saved above are put back.
    LangDir = oldDir;
    LangPath = oldPath;
    CurrentLanguage = oldLanguage;
}
