#pragma once
// The program's process-wide values and test seams, saved and put back around a test.
//
//     TProgramState state;            // snapshot; message boxes recorded, nothing else shown
//     state.boxes.answers = {IDYES};  // the next box says Yes, the rest their default button
//     ...                             // at the end of the scope everything is as before
//
// One object of it lives in every test that changes a global (folders, stores, flags) or a seam
// (message boxes, the program-wide services - error log's window side, path probes, deletion
// removal, dialog runs -, the error-log folder probe, key file, page-number source). The widget side
// (choosers, the document writer, the main window's statics) adds to it in MainWindowUi.h.
#include "ServiceStubs.h"
#include "mainwindow/DeletionJobs.h"
#include "mainwindow/ProjectFiles.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfSecrets.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

// Every message box as it was asked; answered from the front of `answers`, then as its default button
// would. Install() puts it behind ShowMessageBox.
struct TMessageBoxRecorder {
    struct TBox {
        QString text;
        unsigned flags = 0;
        QString caption;
    };
    QList<TBox> boxes;
    QList<int> answers;

    void Install() { InstallInto(boxes, answers); }
    // The same for lists the test keeps itself; both must outlive the provider.
    static void InstallInto(QList<TBox>& boxes, QList<int>& answers) {
        SetMessageBoxProvider(
            [&boxes, &answers](const QString& text, const QString& caption, unsigned flags) {
                boxes.append({text, flags, caption});
                return answers.isEmpty() ? DefaultMessageBoxAnswer(flags) : answers.takeFirst();
            });
    }
    QStringList Texts() const {
        QStringList t;
        for (const TBox& b : boxes)
            t << b.text;
        return t;
    }
};
using TBox = TMessageBoxRecorder::TBox;

class TProgramState {
public:
    TProgramState() {
        m_strings = {AppName,      AppVersion,     AppCompany,       AppAuthor,
                     AppInternet,  AppSupport,     AppDir,           DataDir,
                     TagDir,       LangDir,        LangPath,         TemplatesDir,
                     SettingsFile, DeleteJobsFile, DefaultBgPicture, CurrentLanguage};
        m_settings = std::move(SettingsStore);
        m_language = std::move(LanguageStore);
        m_pending = PendingPaths;
        m_deletions = DeletionJobs;
        m_flags = {StartingUp, ForceDebug, UsesAgent, AgentSpeaksHints, SplashWindowExists};
        m_maxErrors = MaxErrors;
        m_protectedDir = ShellDeleteProtectedDir();
        m_keyFile = qfSecrets::KeyFile();

        m_boxProvider = SetMessageBoxProvider({});
        boxes.Install();
        m_services = LorvinCommands::ProgramServices();
        // A rescue or a restart question of the error log never closes anything in a test.
        ProvideErrorLogShell([this] { return closeEditorsAnswer; }, [this] { ++closeRequests; });
        m_logProbe = SetErrorLogFolderProbe({});
        WithdrawService<IPathProbes>();
        WithdrawService<IDeletionRemover>();
        m_pageNumbers = TProjectModel::SetPageNumberSource({});
        ResetErrorCount();
    }
    ~TProgramState() {
        TProjectModel::SetPageNumberSource(std::move(m_pageNumbers));
        SetErrorLogFolderProbe(std::move(m_logProbe));
        LorvinCommands::ProgramServices() = m_services;
        SetMessageBoxProvider(std::move(m_boxProvider));
        ResetErrorCount();

        qfSecrets::SetKeyFile(m_keyFile);
        SetShellDeleteProtectedDir(m_protectedDir);
        MaxErrors = m_maxErrors;
        StartingUp = m_flags[0];
        ForceDebug = m_flags[1];
        UsesAgent = m_flags[2];
        AgentSpeaksHints = m_flags[3];
        SplashWindowExists = m_flags[4];
        DeletionJobs = m_deletions;
        PendingPaths = m_pending;
        LanguageStore = std::move(m_language);
        SettingsStore = std::move(m_settings);
        QString* targets[] = {&AppName,      &AppVersion,     &AppCompany,       &AppAuthor,
                              &AppInternet,  &AppSupport,     &AppDir,           &DataDir,
                              &TagDir,       &LangDir,        &LangPath,         &TemplatesDir,
                              &SettingsFile, &DeleteJobsFile, &DefaultBgPicture, &CurrentLanguage};
        for (size_t i = 0; i < std::size(targets); ++i)
            *targets[i] = m_strings[qsizetype(i)];
    }
    TProgramState(const TProgramState&) = delete;
    TProgramState& operator=(const TProgramState&) = delete;

    // The folders of a program below `root`: program folder, language folder, data folder, settings
    // file and key file; empty stores; start-up over.
    void UseFolders(const QString& appDir, const QString& dataDir) {
        AppDir = appDir;
        DataDir = dataDir;
        LangDir = AppDir + "/Language";
        LangPath = LangDir + '/';
        TagDir = AppDir + "/Data/Tags";
        TemplatesDir = DataDir + "/Templates";
        SettingsFile = DataDir + "/settings.ini";
        DeleteJobsFile = DataDir + "/DeleteJobs.dat";
        DefaultBgPicture = AppDir + "/Lorvin.png";
        qfSecrets::SetKeyFile(DataDir + "/secrets.key");
        SetShellDeleteProtectedDir(AppDir);
    }

    TMessageBoxRecorder boxes;
    // What the error log's window side answers and how often it was asked to close the program.
    bool closeEditorsAnswer = false;
    int closeRequests = 0;

private:
    QStringList m_strings;
    std::unique_ptr<TIniStream> m_settings, m_language;
    QStringList m_pending, m_deletions;
    std::array<bool, 5> m_flags{};
    int m_maxErrors = 20;
    QString m_protectedDir, m_keyFile;
    TMessageBoxProvider m_boxProvider;
    LorvinCommands::TServices m_services;
    TFolderProbe m_logProbe;
    std::function<int()> m_pageNumbers;
};
