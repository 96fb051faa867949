/*
 * Keeps one character object in MainAssistant and drives it from menu commands and from a service
 * for the shell. ConnectAssistantActions wires both to a command host; CreateAssistant builds the
 * object, FreeAssistant destroys it, and LorvinAgentChange then brings the commands into line. The
 * flag UsesAgent is separate from the pointer: the object can exist while the flag is off, and
 * then the show, hide, animate and center handlers do nothing. The character may disappear during
 * a call or a wait, so the code tests the pointer again at such points.
 */
#include "tools/assistant/ui/MainFormAssistant.h"

#include "platform/commands/ShellServices.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "tools/assistant/ActorFile.h"
#include "tools/assistant/ui/AgentsDlg.h"
#include "tools/assistant/ui/Assistant.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

// A QPointer turns null by itself when its object is destroyed, but it does not own the object:
// FreeAssistant does the delete.
QPointer<TAssistant> MainAssistant;

namespace {

// The category that sends the character away for a while, and the one that brings it back.
constexpr int kLeaveCategory = 32;
constexpr int kReturnCategory = 64;
constexpr int kAwayMs = 3325;

// Keyed by the host's address, which a later host may get again; ConnectAssistantActions therefore
// erases the entry first.
std::map<const LorvinCommands::TCommandHost*, bool>& usableCache() {
    static std::map<const LorvinCommands::TCommandHost*, bool> cache;
    return cache;
}

// CreateAssistant sets an empty library, so the object can exist before a character is chosen.
// Code that needs a character asks here instead of testing the pointer alone.
bool loaded() {
    return MainAssistant && !MainAssistant->ActorLibrary().isEmpty();
}

bool shown() {
    return loaded() && MainAssistant->Visible();
}

// Holds a reference to the host that it is registered with, so the host must outlive it.
class TAssistantService : public LorvinCommands::IAssistant {
public:
    explicit TAssistantService(LorvinCommands::TCommandHost& host) : m_host(host) {}

    void Start() override {
        if (loaded())
            MainAssistant->Show(false);
    }
    bool Visible() const override { return UsesAgent && shown(); }
    void Speak(const QString& text, int ms) override {
        if (shown())
            MainAssistant->Speak(text, ms);
    }
    bool Unload() override { return FreeAssistant(m_host); }

    // True means that the file was set without an exception. The character is neither shown here
    // nor is UsesAgent switched on. An assistant that already existed is reused, and is released
    // as well if loading fails.
    bool Restore(const QString& actorFile, int stageLeft, int stageTop) override {
        if (!CreateAssistant(m_host))
            return false;
        try {
            MainAssistant->StageLeft = stageLeft;
            MainAssistant->StageTop = stageTop;
            MainAssistant->MoveTo(stageLeft, stageTop);
            MainAssistant->SetActorLibrary(actorFile);
            return true;
        } catch (...) {
            ReportCurrentException(QStringLiteral("Agent konnte nicht geladen werden."), nullptr, false);
            if (!FreeAssistant(m_host))
                LogError(QStringLiteral("Agent konnte nicht geladen werden ... -> entladen ...\r\n"
                                        "Der Versuch den Agenten zu entladen scheiterte."),
                         true, false);
            return false;
        }
    }
    QString ActorFile() const override { return loaded() ? MainAssistant->ActorLibrary() : QString(); }
    QString ActorName() const override { return loaded() ? MainAssistant->Name() : QString(); }
    // Without a loaded character both arguments keep their values, so the caller must initialise
    // them.
    void StagePosition(int& left, int& top) const override {
        if (!loaded())
            return;
        left = MainAssistant->Position().x();
        top = MainAssistant->Position().y();
    }

private:
    LorvinCommands::TCommandHost& m_host;
};

} // namespace

// A refusal is cached like a consent: CanUseAgents is not asked again for this host until
// ConnectAssistantActions erases the entry.
bool AssistantUsable(LorvinCommands::TCommandHost& host) {
    auto& cache = usableCache();
    auto it = cache.find(&host);
    if (it == cache.end())
        it = cache.emplace(&host, CanUseAgents(SettingsStore.get(), AgentsFolder())).first;
    return it->second;
}

bool CreateAssistant(LorvinCommands::TCommandHost& host) {
    if (MainAssistant)
        return true;
    if (!AssistantUsable(host)) {
        LogError(QStringLiteral("Assistent cannot be used on this system."), true, false);
        return false;
    }
    // Owns the object until it is fully set up, so an exception on the way destroys it and
    // MainAssistant never points to a half-configured one.
    std::unique_ptr<TAssistant> a;
    try {
        QWidget* window = host.Window();
        a = std::make_unique<TAssistant>(window);
        a->setObjectName(QStringLiteral("LorAgent"));
        // Done before the signals are connected, so this first change does not reach
        // LorvinAgentChange.
        a->SetActorLibrary(QString());
        LorvinCommands::TCommandHost* h = &host;
        QObject::connect(a.get(), &TAssistant::Changed, a.get(), [h] { LorvinAgentChange(*h); });
        QObject::connect(a.get(), &TAssistant::Shown, a.get(), [h] { LorvinAgentChange(*h); });
        QObject::connect(a.get(), &TAssistant::Hidden, a.get(), [h] { LorvinAgentChange(*h); });
        a->Mute = true;
        a->PopupMenu = host.Menu("AssistantPopup");
        a->Speed = 80;
        // Places the character near the window's upper right corner: a frame at left 100, top 40
        // and 1000 wide gives 100 + 1000 - 175 = 925 and 40 + 50 = 90.
        const QRect frame = window ? window->frameGeometry() : QRect();
        a->StageLeft = frame.left() + frame.width() - 175;
        a->StageTop = frame.top() + 50;
        a->MoveTo(a->StageLeft, a->StageTop);
        a->MaxIdleTime = 60000;
        a->MinIdleTime = 15000;
        a->SetAutoIdle(true);
        // Must come before the update, because LorvinAgentChange reads the state through
        // MainAssistant.
        MainAssistant = a.release();
        LorvinAgentChange(host);
        return true;
    } catch (...) {
        a.reset();
        MainAssistant = nullptr;
        ReportCurrentException(QStringLiteral("Error Creating Actor."), nullptr, false);
        return false;
    }
}

// The steps before the delete may throw; that only changes the result to false. With no object
// there is nothing to do but clear the flag, and the commands are not updated.
bool FreeAssistant(LorvinCommands::TCommandHost& host) {
    UsesAgent = false;
    if (!MainAssistant)
        return true;
    bool ok = true;
    QPointer<TAssistant> a = MainAssistant;
    try {
        // The main window's pop-up menu is no longer the character's.
        a->PopupMenu = nullptr;
        a->CloseBalloon();
        a->SetAutoIdle(false);
        a->ClearQueue();
        if (a) {
            a->CloseBalloon();
            // Hiding at once ends the playing request, so nothing is left to wait for.
            a->Hide(true);
        }
        if (a)
            a->SetActorLibrary(QString());
    } catch (...) {
        ok = false;
    }
    // Outside the try block, so a failed step does not keep the object alive. Deleting null is
    // harmless if it has gone already.
    delete a.data();
    MainAssistant = nullptr;
    UsesAgent = false;
    LorvinAgentChange(host);
    return ok;
}

// Loaded and visible offers Hide, loaded and hidden offers Show, and with no character neither is
// offered.
void LorvinAgentChange(LorvinCommands::TCommandHost& host) {
    const bool isLoaded = loaded();
    const bool isVisible = shown();
    // Enabling follows the table's rules from the assistant facts; which of Show and Hide is offered
    // at all is this feature's business.
    if (QAction* hide = host.Action("agent_Hide"))
        hide->setVisible(isVisible);
    if (QAction* show = host.Action("agent_Show"))
        show->setVisible(isLoaded && !isVisible);
    host.UpdateCommands();
}

void AgentShowExecute(LorvinCommands::TCommandHost& host) {
    if (!UsesAgent || !MainAssistant)
        return;
    try {
        MainAssistant->Show(false);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error Showing Agent."), nullptr, false);
    }
    // Also runs after a failure, so the menu shows the state that was really reached.
    LorvinAgentChange(host);
}

void AgentHideExecute(LorvinCommands::TCommandHost& host) {
    if (!UsesAgent || !MainAssistant)
        return;
    try {
        MainAssistant->Hide(false);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error Hiding Agent."), nullptr, false);
    }
    LorvinAgentChange(host);
}

// Plays a random category. If it is the leaving one, a chain follows: the end of that request, a
// pause of kAwayMs, the return animation, and then the former idle setting.
void AgentAnimateExecute(LorvinCommands::TCommandHost&) {
    if (!UsesAgent || !MainAssistant)
        return;
    TAssistant* a = MainAssistant;
    a->ClearQueue();
    // Clearing the queue may have released the assistant, so the global is tested before the plain
    // pointer is used again.
    if (!MainAssistant || a->AnimationCount() == 0)
        return;
    // Only categories the character has are drawn, so the choice ends even for a character whose
    // animations have none (then nothing plays).
    const int category = ChooseAnimateCategory(a->Actor(), a->Random);
    if (category < 0)
        return;
    const int request = a->PlayCategory(category);
    if (category != kLeaveCategory || request == 0)
        return;
    // The character goes away: no idling until it is back. The return is a continuation, not a wait,
    // and every step checks that the assistant still exists (it may be released meanwhile).
    const bool autoIdle = a->AutoIdle();
    // The former value travels through both lambdas, so a character that did not idle before does
    // not start to afterwards.
    a->SetAutoIdle(false);
    QPointer<TAssistant> guard(a);
    // The lambda has to cut its own connection, whose handle exists only after connect returns.
    // Sharing the handle lets the lambda see the value assigned later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(a, &TAssistant::PlayStop, a, [guard, connection, request, autoIdle](int id) {
            // Other requests may end first; the connection waits for the one that took the
            // character away.
            if (id != request)
                return;
            QObject::disconnect(*connection);
            if (!guard)
                return;
            guard->ClearQueue();
            // The assistant is the timer's context object, so its destruction also cancels the
            // pending return.
            QTimer::singleShot(kAwayMs, guard.data(), [guard, autoIdle] {
                if (!guard)
                    return;
                guard->PlayCategory(kReturnCategory);
                guard->SetAutoIdle(autoIdle);
            });
        });
}

// When docked, the target is in the site's own coordinates, otherwise in desktop coordinates. An
// area 1920 wide from 0 and a character 128 wide give (1920 - 128) / 2 = 896; an area of 100 and a
// character of 125 give -25 / 2 = -12.
void AgentCenterExecute(LorvinCommands::TCommandHost& host) {
    if (!UsesAgent || !MainAssistant)
        return;
    TAssistant* a = MainAssistant;
    QRect area;
    if (QWidget* site = a->DockSite()) {
        area = site->contentsRect();
    } else {
        const QScreen* screen = host.Window() && host.Window()->screen() ? host.Window()->screen()
                                                                         : QGuiApplication::primaryScreen();
        if (screen)
            area = screen->geometry();
    }
    // Integer division halves towards zero, also for a character larger than the area.
    a->MoveTo(area.left() + (area.width() - a->Width()) / 2, area.top() + (area.height() - a->Height()) / 2);
}

void AgentChangeExecute(LorvinCommands::TCommandHost& host) {
    if (!MainAssistant && !CreateAssistant(host))
        return;
    QWidget* window = host.Window();
    if (SplashWindowExists || !window || !window->isVisible())
        return;
    // The chooser is modal: the main window takes no input while it is open.
    auto dialog = std::make_unique<TAgentsDialog>(MainAssistant->ActorLibrary(), window);
    QPointer<TAgentsDialog> guard(dialog.get());
    const int result = dialog->exec();
    // The dialog runs its own event loop, in which the assistant may have been released, hence the
    // new test.
    if (guard && result == QDialog::Accepted && MainAssistant) {
        const QString chosen = dialog->ActorLibrary();
        // The same path in different letter case is no change and does not reload the character.
        if (chosen.compare(MainAssistant->ActorLibrary(), Qt::CaseInsensitive) != 0) {
            try {
                // The old character vanishes at once, so the library is not exchanged while it is
                // on screen.
                MainAssistant->Hide(true);
                MainAssistant->SetActorLibrary(chosen);
                MainAssistant->Show(false);
            } catch (...) {
                ReportCurrentException(QStringLiteral("Error changing Agent. Exception."), nullptr, false);
            }
        }
    }
    // On when a character is loaded, whether just chosen or kept after a cancel. If there is none,
    // the object made for the chooser is released below.
    UsesAgent = loaded();
    if (guard)
        dialog->hide();
    dialog.reset();
    if (!UsesAgent)
        AgentReleaseExecute(host);
    LorvinAgentChange(host);
}

void AgentReleaseExecute(LorvinCommands::TCommandHost& host) {
    try {
        if (!FreeAssistant(host))
            LogError(QStringLiteral("Agent konnte nicht manuell freigegeben werden."), true, false);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Fehler beim manuellen Freigeben des Assistenten."), nullptr,
                               false);
    }
}

// The lambdas keep the host's address, so the host must outlive these connections. The final
// update comes last because it relies on the facts provided here.
void ConnectAssistantActions(LorvinCommands::TCommandHost& host) {
    using LorvinCommands::TFact;
    LorvinCommands::TCommandHost* h = &host;
    usableCache().erase(&host);
    host.ProvideFact(TFact::AssistantAvailable, [h] { return AssistantUsable(*h); });
    // This fact and the next read the one global character, so every connected host gets the same
    // answer.
    host.ProvideFact(TFact::AssistantLoaded, [] { return loaded(); });
    host.ProvideFact(TFact::AssistantVisible, [] { return shown(); });

    host.Connect("agent_Show", [h] { AgentShowExecute(*h); });
    host.Connect("agent_Hide", [h] { AgentHideExecute(*h); });
    host.Connect("agent_Animate", [h] { AgentAnimateExecute(*h); });
    host.Connect("agent_center", [h] { AgentCenterExecute(*h); });
    // Works without a character, unlike the bulb command below, which needs one to pass the
    // setting to.
    host.Connect("agent_speakHints", [h] {
        if (QAction* a = h->Action("agent_speakHints"))
            AgentSpeaksHints = a->isChecked();
    });
    host.Connect("agent_ShowBulb", [h] {
        if (!UsesAgent || !MainAssistant)
            return;
        if (QAction* a = h->Action("agent_ShowBulb"))
            MainAssistant->SetHintBulb(a->isChecked());
    });
    host.Connect("agent_Change", [h] { AgentChangeExecute(*h); });
    host.Connect("agent_Release", [h] { AgentReleaseExecute(*h); });
    host.ConnectPopup("mm_Agent", [h] { LorvinAgentChange(*h); });
    host.ConnectPopup("AssistantPopup", [h] { LorvinAgentChange(*h); });
    host.Services().Provide<LorvinCommands::IAssistant>(std::make_shared<TAssistantService>(host));
    LorvinAgentChange(host);
}
