#pragma once
#include "qfUnits/qfChildInfo.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// The data of one project and its file (".lvp"), without any window.
//
// A project file is INI text: [Files] maps each page's editor name ("SynMemo" + number) to the path
// the page was added with, [Comment] holds the project's text fields and FTP connection data, and one
// section per page (named like its [Files] key) holds File, HL, Parser and UsesFTP of that page's
// document. Everything else in the file is kept as it stands and written back.
//
// The project window owns one TProjectModel beside its pages. Opening a project runs
//   ReadProjectFile -> BeginLoad -> for each entry: add a page, PageHighlighter/PageParser,
//   EntryDone -> EndLoad
// and saving is one call to Save with the window's pages. While a load runs (the window adds pages
// and lets events through between them) IsLoading() is true and the window must not close.

namespace ProjectKeys {
inline const QString Files = QStringLiteral("Files");
inline const QString Comment = QStringLiteral("Comment");
// Per-page section.
inline const QString File = QStringLiteral("File");
inline const QString HL = QStringLiteral("HL");
inline const QString Parser = QStringLiteral("Parser");
inline const QString UsesFTP = QStringLiteral("UsesFTP");
// [Comment] fields.
inline const QString Created = QStringLiteral("Created");
inline const QString ProjectFilename = QStringLiteral("ProjectFilename");
inline const QString Name = QStringLiteral("Name");
inline const QString Autor = QStringLiteral("Autor");
inline const QString CommentText = QStringLiteral("Comment");
inline const QString FTP_Server = QStringLiteral("FTP_Server");
inline const QString FTP_Username = QStringLiteral("FTP_Username");
inline const QString FTP_Password = QStringLiteral("FTP_Password");
inline const QString FTP_ProxyServer = QStringLiteral("FTP_ProxyServer");
inline const QString FTP_ProxyUsername = QStringLiteral("FTP_ProxyUsername");
inline const QString FTP_ProxyPassword = QStringLiteral("FTP_ProxyPassword");
inline const QString FTP_Port = QStringLiteral("FTP_Port");
inline const QString FTP_ProxyPort = QStringLiteral("FTP_ProxyPort");
inline const QString FTP_UsesProxy = QStringLiteral("FTP_UsesProxy");
inline const QString FTP_Anonym = QStringLiteral("FTP_Anonym");
inline const QString FTP_PassiveMode = QStringLiteral("FTP_PassiveMode");
} // namespace ProjectKeys

// One [Files] entry: the page's key (its editor's name) and the path it was added with (empty for a
// page that was added as a new, untitled document).
struct TProjectEntry {
    QString Key;
    QString Path;
    bool operator==(const TProjectEntry&) const = default;
};

// What the window writes for one page when the project is saved: its editor's name and the values of
// the editor's info set.
struct TProjectPage {
    QString Key;
    QString File;
    int HL = 0;
    int Parser = 0;
    bool UsesFTP = false;
};

// The project's FTP connection data, passwords in the clear (they are sealed only in the stored text).
class QWidget;
struct TProjectFtpData;

// The FTP connection dialog as a service (provided by the FTP feature): edits a project's FTP data
// in place and answers whether it was closed with OK.
class IProjectFtpEditor {
public:
    virtual ~IProjectFtpEditor() = default;
    virtual bool Edit(QWidget* parent, TProjectFtpData& data) = 0;
};

struct TProjectFtpData {
    QString Server, Username, Password;
    QString ProxyServer, ProxyUsername, ProxyPassword;
    int Port = 0;
    int ProxyPort = 0;
    bool UsesProxy = false;
    bool Anonym = false;
    bool PassiveMode = false;
    bool operator==(const TProjectFtpData&) const = default;
};

// Most lines a project comment may have.
inline constexpr int MaxProjectCommentLines = 5;

class TProjectModel {
public:
    TProjectModel();
    ~TProjectModel();
    TProjectModel(const TProjectModel&) = delete;
    TProjectModel& operator=(const TProjectModel&) = delete;

    // The in-memory project text with its modified flag.
    TqfChildInfo& ProjectInfo() { return m_info; }
    const TqfChildInfo& ProjectInfo() const { return m_info; }
    bool Modified() const { return m_info.Modified(); }
    void SetModified(bool modified) { m_info.SetModified(modified); }

    // Path of the project file; empty until the project has been opened from or saved to a file.
    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& path) { m_fileName = path; }

    // A new project: Created (date and time in the system's format) and ProjectFilename (the untitled
    // project name until the first save).
    void InitNew(const QString& projectFilename, const QDateTime& now = QDateTime::currentDateTime());

    // ---- Opening ------------------------------------------------------------------------------------
    // Reads a project file into `store`. False when the file cannot be read or holds no [Files] section
    // (then it is no project file); `error` names the reason.
    static bool ReadProjectFile(const QString& path, TIniStream& store, QString* error = nullptr);
    // Starts loading a read file: its whole text becomes the project text, [Files] is emptied (each page
    // that is added enters itself again under a newly drawn key) and the entries are returned in file
    // order. Paths written on Windows ("\" separators, drive letter) come back with "/" separators.
    QList<TProjectEntry> BeginLoad(const TIniStream& file, const QString& path);
    // Highlighter and parser stored for an entry; nothing when the key is missing or not a number
    // (then the page keeps its automatic choice).
    std::optional<int> PageHighlighter(const QString& entryKey) const;
    std::optional<int> PageParser(const QString& entryKey) const;
    // An entry has been dealt with. `added`: a page shows it now (under its new key), so the old
    // section goes. Otherwise (the file was open elsewhere and the user chose not to open it again)
    // the entry stays in the project under its old key with its section, so it is not lost at the
    // next save.
    void EntryDone(const TProjectEntry& entry, bool added);
    // Ends the load: the project counts as unmodified.
    void EndLoad();
    bool IsLoading() const { return m_loading; }

    // ---- Pages --------------------------------------------------------------------------------------
    static QString EditorName(int number); // "SynMemo" + number: the [Files] key and section name
    static QString SheetName(int number);  // "Page" + number
    // Draws a page number (positive, below 2^31) whose key is not used in the project text, not
    // reserved by a running load and not reported as used by `inUse` (the window's own check for its
    // "Page"/"SynMemo" components).
    int DrawPageNumber(const std::function<bool(int)>& inUse = {}) const;
    // Replaces the random source of DrawPageNumber (tests); an empty function restores it.
    static std::function<int()> SetPageNumberSource(std::function<int()> source); // returns the old one

    // A page was added with `path`: its [Files] entry is written and the project is modified. False
    // (nothing changes) for a path holding a line break.
    bool AddPage(const QString& key, const QString& path);
    // The page's document now has another name (saved under a new name): the entry follows it, so the
    // page opens with that file next time. False for a path holding a line break.
    bool RenamePage(const QString& key, const QString& path);
    // Removes a page's entry and section; true when it had a path. The project is modified.
    bool RemovePage(const QString& key);
    // The [Files] entries in order. After a load these can include entries that have no page (see
    // EntryDone).
    QList<TProjectEntry> Entries() const;
    QString PagePath(const QString& key) const { return m_info.GetFileName(key); }

    // ---- Text fields of [Comment] (line breaks as CR LF) --------------------------------------------
    QString Name() const { return m_info.GetComment(ProjectKeys::Name); }
    QString Author() const { return m_info.GetComment(ProjectKeys::Autor); }
    QString Comment() const { return m_info.GetComment(ProjectKeys::CommentText); }
    QString Created() const { return m_info.GetComment(ProjectKeys::Created); }
    QString ProjectFilename() const { return m_info.GetComment(ProjectKeys::ProjectFilename); }
    void SetName(const QString& name) { m_info.SetComment(ProjectKeys::Name, name); }
    void SetAuthor(const QString& author) { m_info.SetComment(ProjectKeys::Autor, author); }
    // Keeps the first MaxProjectCommentLines lines.
    void SetComment(const QString& comment);
    static QString LimitLines(const QString& text, int maxLines);

    // ---- FTP connection data ------------------------------------------------------------------------
    // Reads the eleven values. A flag is set only by "1"; a port that is not a decimal number reads as
    // 0. A password that cannot be opened (sealed under another user's key, damaged) reads as empty
    // and is reported in `error`.
    TProjectFtpData ReadFtp(QString* error = nullptr) const;
    // Writes the eleven values; passwords are stored sealed. A password equal to the one read keeps its
    // stored text (no new seal, no modification). False when a password could not be sealed; it is
    // then kept in memory only and left out of the file at saving (see Save).
    bool WriteFtp(const TProjectFtpData& data, QString* error = nullptr);

    // ---- Saving -------------------------------------------------------------------------------------
    // Writes the project to `path`: ProjectFilename, each page's section (File, HL, Parser, UsesFTP),
    // passwords still in the clear sealed; then the file, and the project counts as unmodified and
    // FileName() is `path`. The documents themselves are not saved. False when the file could not be
    // written (the old file stays as it was, the project stays modified). A password that cannot be
    // sealed is left out of the written file and reported in `warning`; the save itself succeeds.
    bool Save(const QString& path, const QList<TProjectPage>& pages, QString* error = nullptr,
              QString* warning = nullptr);

private:
    bool sealStoredPassword(const QString& key, QString* error);

    TqfChildInfo m_info;
    QString m_fileName;
    bool m_loading = false;
    // Old keys of entries a running load has not dealt with yet (case-folded): new pages must not
    // take them, or finishing those entries would remove the new page's data.
    QSet<QString> m_pendingKeys;
};

// Ends a running load when it goes out of scope, so an exception in the window's loop cannot leave
// the project marked as loading (a window that could then never be closed). Must not outlive the model.
class TProjectLoadScope {
public:
    explicit TProjectLoadScope(TProjectModel& model) : m_model(model) {}
    ~TProjectLoadScope() {
        if (m_model.IsLoading())
            m_model.EndLoad();
    }
    TProjectLoadScope(const TProjectLoadScope&) = delete;
    TProjectLoadScope& operator=(const TProjectLoadScope&) = delete;

private:
    TProjectModel& m_model;
};

// Normalises a path stored by the Windows version ("C:\Web\a.html" -> "/Web/a.html").
QString NormaliseStoredProjectPath(const QString& path);
// The file a page path of a project means: a relative one is relative to the project file's folder
// (never to the program's current folder).
QString ResolveProjectPagePath(const QString& stored, const QString& projectFile);
