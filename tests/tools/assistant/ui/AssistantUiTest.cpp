/*
 * Plays animated characters first through bare TAssistant objects, then through the main window's
 * commands, its settings and the chooser dialog. Animations and timers need a running event loop,
 * so the tests trigger something, poll with waitFor until the state has changed, and then check
 * it. The main-window tests share the globals MainForm, MainAssistant and UsesAgent: a character
 * is restored and started before commands are run on it, and releasing it clears the last two.
 * TRecorder keeps the order of the play signals where that order matters.
 */
#include "MainWindowUi.h"
#include "platform/commands/ShellServices.h"
#include "qfUnits/ui/qfLanguageClients.h"
#include "tools/assistant/ui/AgentsDlg.h"
#include "tools/assistant/ui/Assistant.h"
#include "tools/assistant/ui/MainFormAssistant.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Lets the event loop run until `done` holds or `ms` have passed; whether it holds.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    // The condition is tested before each pass, so one that already holds handles no events. The
    // short sleep keeps the loop from using a full core, and the final call of `done` still counts
    // a condition met in the last pass before the deadline.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

// A condition that never holds makes waitFor a pause of `ms` in which timers and queued calls
// still run; a plain sleep would hold them back.
void spin(int ms) {
    waitFor([] { return false; }, ms);
}

QString agentFile(const QString& name) {
    return AppDir + "/Agents/" + name + ".paf";
}

// A character of two cells whose animations have no category.
QString writePlainCharacter(const QString& folder) {
    // Two cells of 16 x 16 side by side: the sheet is 32 wide, and the frames below name cells 0
    // and 1.
    QImage sheet(32, 16, QImage::Format_ARGB32);
    sheet.fill(QColor(20, 120, 200));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    sheet.save(&b, "PNG");
    const QString path = folder + "/Plain.paf";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The sheet is written as Base64 because raw PNG bytes could contain line breaks and split the
    // entry. The animation section has a name and frames but no category entry, which is what the
    // caller needs.
    f.write("[Actor]\r\nName=Plain\r\nWidth=16\r\nHeight=16\r\nSheet=" + png.toBase64() +
            "\r\n[Animation1]\r\nName=Wobble\r\nFrames=0:40,1:40\r\n");
    // The destructor of `f` closes the file on return, so the caller finds the complete text on
    // disk.
    return path;
}

// What the assistant reported: the requests started and stopped, how often it showed and hid.
struct TRecorder {
    // The lambdas keep this recorder's address, so it must stay where it was built and outlive the
    // signals it is to count; a copy would record nothing. The assistant is the context object,
    // which ends the connections with it.
    explicit TRecorder(TAssistant* a) {
        QObject::connect(a, &TAssistant::PlayStart, a, [this](int id) { started << id; });
        QObject::connect(a, &TAssistant::PlayStop, a, [this](int id) { stopped << id; });
        QObject::connect(a, &TAssistant::Shown, a, [this] { ++shown; });
        QObject::connect(a, &TAssistant::Hidden, a, [this] { ++hidden; });
    }
    // Ids are kept in the order of the signals. A request that is stopped while it waits appears
    // in `stopped` alone.
    QList<int> started, stopped;
    int shown = 0, hidden = 0;
};

LorvinCommands::IAssistant* service() {
    return MainForm->Services().Get<LorvinCommands::IAssistant>();
}

// Asks MainForm on each call instead of keeping the action, because one test deletes the window
// and makes a new one.
QAction* action(const char* name) {
    return MainForm->Commands().action(QLatin1String(name));
}

// Enabling is settled once the queued update ran.
bool enabled(const char* name) {
    MainWindowUi::settle();
    // A name without an action gives false here, so a misspelt command fails a check instead of
    // crashing.
    QAction* a = action(name);
    return a && a->isEnabled();
}

// Runs a command the way a click does: only when its rules have enabled it.
void run(const char* name) {
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // next line.
    ASSERT_TRUE(enabled(name)) << name;
    action(name)->trigger();
}

// Makes the main window's assistant with a character, as the settings load does, and shows it.
void useCharacter(const QString& name) {
    // The flag is set before Restore, as it would be after reading it from the settings; a Restore
    // that fails clears it again.
    UsesAgent = true;
    ASSERT_TRUE(service()->Restore(agentFile(name), 40, 40));
    service()->Start();
    ASSERT_TRUE(MainAssistant);
    // Waits for whatever Start set playing, so that tests begin with a character at rest.
    ASSERT_TRUE(waitFor([] { return !MainAssistant->Running(); }));
}

} // namespace

TEST(Assistant, RequestsPlayInOrderAndEveryOneEnds) {
    TProgramState state;
    TAssistant a;
    a.SetActorLibrary(TestEnv::sourceDir() + "/data/Agents/Lotte.paf");
    TRecorder r(&a);

    a.Show(true);
    EXPECT_TRUE(a.Visible());
    ASSERT_TRUE(a.Window());
    EXPECT_TRUE(a.Window()->isVisible());
    EXPECT_TRUE(a.Window()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(a.Window()->mask().isEmpty());
    // Compares areas: "less than area + 1" means the mask's bounding box may be as large as the
    // character but no larger.
    EXPECT_LT(a.Window()->mask().boundingRect().width() * a.Window()->mask().boundingRect().height(),
              a.Width() * a.Height() + 1);
    EXPECT_EQ(r.shown, 1);
    EXPECT_TRUE(r.started.isEmpty()); // fast: no "Show" animation

    // Animations are numbered from 1 to AnimationCount(), so 0 and count + 1 lie just outside at
    // either end. Play answers both with 0 in place of a request id.
    EXPECT_EQ(a.Play(0), 0);
    EXPECT_EQ(a.Play(a.AnimationCount() + 1), 0);
    // FirstOfCategory counts from 0 and Play from 1, hence the + 1.
    const int greet = a.Actor().FirstOfCategory(1) + 1;
    // The first request becomes the current one at once; the second and third wait behind it.
    const int first = a.Play(greet), second = a.Play(greet), third = a.Play(greet);
    EXPECT_EQ(a.CurrentRequest(), first);
    a.Stop(second); // a queued one ends without playing
    // The signal has arrived before Stop returns, without the event loop running.
    EXPECT_EQ(r.stopped, QList<int>{second});
    ASSERT_TRUE(waitFor([&] { return !a.Running(); }));
    // `second` was stopped while waiting, so it is missing here, yet it comes first in `stopped`
    // because it ended before the others did.
    EXPECT_EQ(r.started, (QList<int>{first, third}));
    EXPECT_EQ(r.stopped, (QList<int>{second, first, third}));

    // Clearing the queue ends the waiting requests; the playing one goes on until stopped.
    const int playing = a.Play(greet), queued = a.Play(greet);
    // Forgets the three earlier ids, so that the next check sees just what ClearQueue ended.
    r.stopped.clear();
    a.ClearQueue();
    EXPECT_EQ(r.stopped, QList<int>{queued});
    EXPECT_EQ(a.CurrentRequest(), playing);
    a.Stop(playing);
    // Nothing waits any more, so stopping the current request leaves the assistant idle at once.
    EXPECT_FALSE(a.Running());

    // Hiding slowly plays "Hide" first and hides after it.
    a.Hide(false);
    EXPECT_TRUE(a.Visible());
    EXPECT_TRUE(a.Running());
    ASSERT_TRUE(waitFor([&] { return !a.Visible(); }));
    EXPECT_EQ(r.hidden, 1);
    EXPECT_FALSE(a.Window()->isVisible());
}

TEST(Assistant, ABadActorFileLeavesNoCharacter) {
    TProgramState state;
    const QString folder = TestEnv::tempDir();
    QFile f(folder + "/Broken.paf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Actor]\r\nName=Broken\r\nWidth=16\r\n");
    // Closing writes out the buffered text before the loader opens the file by its path.
    f.close();
    TAssistant a;
    // A good character is loaded and shown first, so the failed load has something to take away:
    // the library name, the visible window and the animations.
    a.SetActorLibrary(TestEnv::sourceDir() + "/data/Agents/Bruno.paf");
    a.Show(true);
    EXPECT_THROW(a.SetActorLibrary(folder + "/Broken.paf"), std::runtime_error);
    EXPECT_TRUE(a.ActorLibrary().isEmpty());
    EXPECT_FALSE(a.Visible());
    EXPECT_EQ(a.AnimationCount(), 0);
    a.Show(false); // nothing to show
    EXPECT_FALSE(a.Visible());
}

TEST(Assistant, DeletingItWhilePlayingOrFromItsOwnSignalIsSafe) {
    TProgramState state;
    const QString lotte = TestEnv::sourceDir() + "/data/Agents/Lotte.paf";
    {
        auto* a = new TAssistant;
        a->SetActorLibrary(lotte);
        a->Show(true);
        a->Play(1);
        // Taken before the delete, because the window can't be asked for afterwards; QPointer
        // turns null when the widget is destroyed.
        QPointer<QWidget> window = a->Window();
        delete a;
        EXPECT_TRUE(window.isNull());
        // Gives timers and queued calls left over from playing the time to fire, so that a late
        // use of the deleted object shows up within this test.
        spin(200);
    }
    {
        auto* a = new TAssistant;
        a->SetActorLibrary(lotte);
        a->Show(true);
        // Deletes the sender inside its own signal, so the assistant's code that emitted PlayStop
        // returns into a destroyed object and must not touch its members.
        QObject::connect(a, &TAssistant::PlayStop, a, [a] { delete a; });
        QPointer<TAssistant> guard(a);
        // Two requests, so that one is still waiting when the first ends and the handler deletes
        // the assistant.
        a->Play(1);
        a->Play(2);
        ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
        spin(200);
    }
}

class AssistantUi : public MainFormUi {};

TEST_F(AssistantUi, CommandsFollowTheAssistantsState) {
    ASSERT_TRUE(service());
    EXPECT_TRUE(enabled("agent_Change"));
    EXPECT_FALSE(enabled("agent_Release"));
    EXPECT_FALSE(enabled("agent_Animate"));
    // Without a character neither entry is shown; later exactly one of the two is, depending on
    // whether the character is visible.
    EXPECT_FALSE(action("agent_Hide")->isVisible());
    EXPECT_FALSE(action("agent_Show")->isVisible());

    useCharacter("Lotte");
    EXPECT_EQ(MainAssistant->objectName(), "LorAgent");
    EXPECT_TRUE(MainAssistant->Mute);
    EXPECT_EQ(MainAssistant->Speed, 80);
    EXPECT_TRUE(MainAssistant->AutoIdle());
    EXPECT_EQ(MainAssistant->MinIdleTime, 15000);
    EXPECT_EQ(MainAssistant->MaxIdleTime, 60000);
    EXPECT_EQ(MainAssistant->PopupMenu.data(), MainForm->Commands().menu("AssistantPopup"));
    EXPECT_EQ(MainAssistant->Position(), QPoint(40, 40));
    EXPECT_TRUE(service()->Visible());
    for (const char* name : {"agent_Release", "agent_Animate", "agent_center", "agent_speakHints",
                             "agent_ShowBulb", "agent_Hide"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_FALSE(enabled("agent_Show"));
    EXPECT_TRUE(action("agent_Hide")->isVisible());

    run("agent_Hide");
    // The command hides slowly, so the character stays visible until its animation has ended.
    ASSERT_TRUE(waitFor([] { return !MainAssistant->Visible(); }));
    EXPECT_TRUE(enabled("agent_Show"));
    EXPECT_TRUE(action("agent_Show")->isVisible());
    EXPECT_FALSE(action("agent_Hide")->isVisible());
    EXPECT_FALSE(enabled("agent_Animate"));

    run("agent_Show");
    EXPECT_TRUE(MainAssistant->Visible());
    run("agent_center");
    const QRect screen = MainForm->screen()->geometry();
    // The screen's left and top are added because a screen need not start at 0,0. With a left edge
    // of 0, a width of 1920 and a character 100 wide, x is (1920 - 100) / 2 = 910.
    EXPECT_EQ(MainAssistant->Position(),
              QPoint(screen.left() + (screen.width() - MainAssistant->Width()) / 2,
                     screen.top() + (screen.height() - MainAssistant->Height()) / 2));
    run("agent_ShowBulb");
    EXPECT_TRUE(MainAssistant->HintBulb());

    // The hints of menus and buttons are spoken in the balloon.
    action("agent_speakHints")->setChecked(true);
    EXPECT_TRUE(AgentSpeaksHints);
    // The & marks the shortcut letter in a menu text and must not reach the balloon.
    MainForm->AppOnHint("Datei &öffnen");
    EXPECT_TRUE(MainAssistant->BalloonVisible());
    EXPECT_EQ(MainAssistant->BalloonText(), "Datei öffnen");
    EXPECT_FALSE(MainForm->AppOnShowHint());

    run("agent_Release");
    EXPECT_TRUE(MainAssistant.isNull());
    EXPECT_FALSE(UsesAgent);
    EXPECT_FALSE(enabled("agent_Release"));
    EXPECT_TRUE(enabled("agent_Change"));
    EXPECT_FALSE(service()->Visible());
}

TEST_F(AssistantUi, AnimateAndReleaseAtAnyMoment) {
    // Going away (category 32) and coming back (64) after a pause; released before it starts, while
    // it plays, during the pause, or not at all.
    enum class When { Never, AtOnce, WhilePlaying, DuringThePause };
    for (When when : {When::Never, When::AtOnce, When::WhilePlaying, When::DuringThePause}) {
        SCOPED_TRACE(int(when));
        useCharacter("Bruno");
        const QList<int> categories = ActorCategories(MainAssistant->Actor());
        // The position of category 32 in the list, which the replaced Random returns; indexOf
        // gives -1 when it is missing.
        const int away = int(categories.indexOf(32));
        ASSERT_GE(away, 0);
        // Makes the draw predictable: a choice among several gives `away`, a choice among one
        // gives 0.
        MainAssistant->Random = [away](int n) { return n > 1 ? away : 0; };
        // Made after useCharacter, so the start-up animation is not recorded: entry 0 is the going
        // away and entry 1 the coming back.
        TRecorder r(MainAssistant.data());
        run("agent_Animate");
        ASSERT_TRUE(MainAssistant->Running());
        EXPECT_FALSE(MainAssistant->AutoIdle());
        if (when == When::AtOnce)
            run("agent_Release");
        if (when == When::WhilePlaying) {
            spin(100);
            run("agent_Release");
        }
        // Null after the first two kinds of release. In the other two cases the end of this
        // animation begins the pause.
        if (MainAssistant) {
            ASSERT_TRUE(waitFor([] { return !MainAssistant->Running(); }));
        }
        if (when == When::DuringThePause) {
            // Must be shorter than the pause, as 3800 below must be longer; a change of the pause
            // has to keep it between the two.
            spin(500);
            run("agent_Release");
        }
        if (when == When::Never) {
            // Back after the pause: the wake-up plays and idling is on again.
            ASSERT_TRUE(waitFor([&] { return r.started.size() >= 2; }));
            EXPECT_EQ(r.started.at(1), MainAssistant->CurrentRequest());
            EXPECT_TRUE(MainAssistant->AutoIdle());
            run("agent_Release");
        } else {
            spin(3800); // past the pause: nothing may touch the released assistant
        }
        EXPECT_TRUE(MainAssistant.isNull());
        EXPECT_FALSE(UsesAgent);
    }
}

TEST_F(AssistantUi, ACharacterWithoutCategoriesDoesNotAnimate) {
    UsesAgent = true;
    ASSERT_TRUE(service()->Restore(writePlainCharacter(TestEnv::tempDir()), 0, 0));
    service()->Start();
    ASSERT_TRUE(MainAssistant && MainAssistant->Visible());
    int draws = 0;
    // The comma expression counts the draw and returns 0. A count that stays 0 proves the command
    // gave up before choosing anything.
    MainAssistant->Random = [&](int) { return ++draws, 0; };
    run("agent_Animate");
    EXPECT_FALSE(MainAssistant->Running());
    EXPECT_EQ(draws, 0);
    run("agent_Release");
    EXPECT_TRUE(MainAssistant.isNull());
}

TEST_F(AssistantUi, ASettingsLoadThatCannotLoadTheCharacterReleasesIt) {
    UsesAgent = true;
    // SetActorLibrary throws on a file it can't load; Restore reports the failure by its result
    // and leaves no half-made assistant.
    EXPECT_FALSE(service()->Restore(AppDir + "/Agents/Nobody.paf", 0, 0));
    EXPECT_TRUE(MainAssistant.isNull());
    EXPECT_FALSE(UsesAgent);
}

TEST_F(AssistantUi, TheChooserListsCharactersAndPlaysTheirAnimations) {
    TAgentsDialog dlg(agentFile("Lotte"), MainForm);
    QComboBox* box = dlg.AgentBox();
    ASSERT_GE(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "keinen Assistenten verwenden");
    EXPECT_EQ(box->itemText(1), "Bruno");
    EXPECT_EQ(box->itemText(2), "Lotte");
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(dlg.ActorLibrary(), agentFile("Lotte"));
    EXPECT_EQ(dlg.findChild<QLabel*>("ag_Name")->text(), "Lotte");
    EXPECT_EQ(dlg.findChild<QLabel*>("ag_language")->text(), "Deutsch");
    EXPECT_EQ(dlg.AnimBox()->count(), dlg.Assistant()->AnimationCount());
    // Row 0 of the list is animation 1, so row 2, chosen below, is animation 3.
    EXPECT_EQ(dlg.AnimBox()->item(0)->text(), dlg.Assistant()->AnimationName(1));
    EXPECT_EQ(dlg.windowTitle(), "Assistenten auswählen");
    ASSERT_TRUE(dlg.Assistant()->Window());
    // In the chooser the character sits inside the dialog's panel instead of floating as a window
    // of its own.
    EXPECT_EQ(dlg.Assistant()->Window()->parentWidget(), dlg.findChild<QWidget*>("ag_Pan"));

    auto* play = dlg.findChild<QPushButton*>("Btn_Play");
    auto* stop = dlg.findChild<QPushButton*>("Btn_Stop");
    EXPECT_FALSE(play->isEnabled());
    dlg.AnimBox()->setCurrentRow(2);
    EXPECT_TRUE(play->isEnabled());
    play->click();
    EXPECT_TRUE(dlg.Assistant()->Running());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(play->isEnabled());
    // The character can't be exchanged while one of its animations plays.
    EXPECT_FALSE(box->isEnabled());
    stop->click();
    EXPECT_FALSE(dlg.Assistant()->Running());
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(box->isEnabled());

    // Choosing an entry alone loads nothing; the OK button beside it does.
    box->setCurrentIndex(0);
    EXPECT_EQ(dlg.ActorLibrary(), agentFile("Lotte"));
    dlg.LoadActorClick();
    EXPECT_TRUE(dlg.ActorLibrary().isEmpty());
    EXPECT_EQ(dlg.AnimBox()->count(), 0);
    EXPECT_TRUE(dlg.findChild<QLabel*>("ag_Name")->text().isEmpty());
}

TEST_F(AssistantUi, ChangingTheCharacterAndRestartingKeepsTheChoice) {
    // Answers the chooser with the entry `pick` once it is open.
    auto choose = [](const QString& pick) {
        ASSERT_TRUE(enabled("agent_Change"));
        // Queued before the trigger, because trigger() does not return until the modal dialog
        // closes; the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [pick] {
            auto* dlg = qobject_cast<TAgentsDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            dlg->AgentBox()->setCurrentText(pick);
            dlg->LoadActorClick();
            dlg->accept();
        });
        action("agent_Change")->trigger();
    };

    choose("Bruno");
    ASSERT_TRUE(MainAssistant);
    EXPECT_EQ(MainAssistant->ActorLibrary(), agentFile("Bruno"));
    EXPECT_TRUE(MainAssistant->Visible());
    EXPECT_TRUE(UsesAgent);

    choose("Lotte");
    EXPECT_EQ(MainAssistant->ActorLibrary(), agentFile("Lotte"));
    // An unusual place, so that finding it after the restart can't be a default.
    MainAssistant->MoveTo(123, 77);

    // Saved and read by a new main window: the same character at the same place.
    ASSERT_TRUE(MainForm->SaveSettings(SettingsFile));
    TIniStream saved(SettingsFile);
    EXPECT_EQ(saved.ReadString("Assistent", "Path", ""), agentFile("Lotte"));
    EXPECT_EQ(saved.ReadString("Assistent", "Name", ""), "Lotte");
    EXPECT_TRUE(saved.ReadBool("Assistent", "UsesAgent", false));
    // Deleting the window must take the assistant with it, so the one found later was made from
    // the settings file.
    delete MainForm.data();
    EXPECT_TRUE(MainAssistant.isNull());
    MainForm = new TMainForm;
    MainForm->show();
    MainForm->LoadSettings(SettingsFile);
    ASSERT_TRUE(MainAssistant);
    EXPECT_TRUE(UsesAgent);
    EXPECT_EQ(MainAssistant->ActorLibrary(), agentFile("Lotte"));
    EXPECT_EQ(MainAssistant->Position(), QPoint(123, 77));

    // "No assistant" releases it, and a restart keeps that too.
    choose("keinen Assistenten verwenden");
    EXPECT_TRUE(MainAssistant.isNull());
    EXPECT_FALSE(UsesAgent);
    ASSERT_TRUE(MainForm->SaveSettings(SettingsFile));
    // The default "x" tells an entry saved as empty from a missing one, which would read as "x"
    // and fail.
    EXPECT_TRUE(TIniStream(SettingsFile).ReadString("Assistent", "Path", "x").isEmpty());
    delete MainForm.data();
    MainForm = new TMainForm;
    MainForm->show();
    MainForm->LoadSettings(SettingsFile);
    EXPECT_TRUE(MainAssistant.isNull());
    EXPECT_FALSE(UsesAgent);
}
