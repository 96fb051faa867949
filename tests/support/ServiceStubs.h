#pragma once
// Answers a test provides in place of the program-wide services (LorvinCommands::ProgramServices()),
// made from functions so a test writes them where it uses them:
//
//     ProvidePathProbe(TPathQuestion::FolderWritable, [](const QString&) { return std::optional<bool>(false);
//     });
//     ...
//     WithdrawService<IPathProbes>();
//
// TProgramState puts the whole set back at the end of its scope.
#include "mainwindow/DeletionJobs.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/Services.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/ui/qfDialogRun.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

template <class T> void WithdrawService() {
    LorvinCommands::ProgramServices().Withdraw<T>();
}

// A path probe that answers one question with `answer`; an empty answer, and the other questions, go
// to the file system.
enum class TPathQuestion { FolderWritable, FileInUse, FolderReadable };
inline void ProvidePathProbe(TPathQuestion question,
                             std::function<std::optional<bool>(const QString& path)> answer) {
    struct TProbe final : IPathProbes {
        TPathQuestion question = TPathQuestion::FolderWritable;
        std::function<std::optional<bool>(const QString&)> answer;
        std::optional<bool> ask(TPathQuestion q, const QString& path) {
            return q == question ? answer(path) : std::nullopt;
        }
        std::optional<bool> FolderWritable(const QString& folder) override {
            return ask(TPathQuestion::FolderWritable, folder);
        }
        std::optional<bool> FileInUse(const QString& fileName) override {
            return ask(TPathQuestion::FileInUse, fileName);
        }
        std::optional<bool> FolderReadable(const QString& folder) override {
            return ask(TPathQuestion::FolderReadable, folder);
        }
    };
    auto probe = std::make_shared<TProbe>();
    probe->question = question;
    probe->answer = std::move(answer);
    LorvinCommands::ProgramServices().Provide<IPathProbes>(probe);
}

// The removal of the deletion jobs.
inline void ProvideDeletionRemover(std::function<bool(const QString& path)> remove) {
    struct TRemover final : IDeletionRemover {
        std::function<bool(const QString&)> remove;
        bool Remove(const QString& path) override { return remove(path); }
    };
    auto remover = std::make_shared<TRemover>();
    remover->remove = std::move(remove);
    LorvinCommands::ProgramServices().Provide<IDeletionRemover>(remover);
}

// The error log's window side.
inline void ProvideErrorLogShell(std::function<bool()> closeUnchangedEditors,
                                 std::function<void()> closeApplication) {
    struct TShell final : IErrorLogShell {
        std::function<bool()> closeEditors;
        std::function<void()> closeApp;
        bool CloseUnchangedEditors() override { return closeEditors(); }
        void CloseApplication() override { closeApp(); }
    };
    auto shell = std::make_shared<TShell>();
    shell->closeEditors = std::move(closeUnchangedEditors);
    shell->closeApp = std::move(closeApplication);
    LorvinCommands::ProgramServices().Provide<IErrorLogShell>(shell);
}

// The modal run of the dialogs of type D: `answer` fills in the dialog and gives its result; empty,
// the dialogs are shown again.
template <class D> void AnswerDialogs(std::function<int(D*)> answer) {
    struct TRun final : IDialogRun<D> {
        std::function<int(D*)> answer;
        int Exec(D& dialog) override { return answer(&dialog); }
    };
    if (!answer) {
        WithdrawService<IDialogRun<D>>();
        return;
    }
    auto run = std::make_shared<TRun>();
    run->answer = std::move(answer);
    LorvinCommands::ProgramServices().Provide<IDialogRun<D>>(run);
}
