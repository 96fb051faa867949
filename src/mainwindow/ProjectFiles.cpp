#include "mainwindow/ProjectFiles.h"

#include <QDir>
#include <QFileInfo>

#include "qfUnits/qfSecrets.h"

#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <climits>

namespace {

using namespace ProjectKeys;

std::function<int()>& pageNumberSource() {
    static std::function<int()> source;
    return source;
}

int drawRandom() {
    if (const auto& source = pageNumberSource())
        return source();
    return int(QRandomGenerator::system()->bounded(1, INT_MAX));
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n');
}

// A [Files] key that names one of the project's own sections. A damaged or hand-made file could list
// such a key; removing "its" section after loading would then wipe the project's comment.
bool isReservedSection(const QString& key) {
    return key.compare(Files, Qt::CaseInsensitive) == 0 || key.compare(Comment, Qt::CaseInsensitive) == 0;
}

// A stored flag is set only by "1".
bool readFlag(const TqfChildInfo& info, const QString& key) {
    return info.GetComment(key) == QLatin1String("1");
}

// A port is the stored text behind a "0", so an empty or missing value gives 0. Anything that is not
// a plain decimal number also gives 0 instead of stopping the caller.
int readPort(const TqfChildInfo& info, const QString& key) {
    bool ok = false;
    const int v = (QLatin1Char('0') + info.GetComment(key)).toInt(&ok, 10);
    return ok ? v : 0;
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<int> readPageInteger(const TIniStream& store, const QString& section, const QString& key) {
    if (section.isEmpty() || isReservedSection(section))
        return std::nullopt;
    // Two different defaults tell a stored number from a missing or unreadable one.
    const int a = store.ReadInteger(section, key, 0);
    const int b = store.ReadInteger(section, key, 1);
    if (a != b)
        return std::nullopt;
    return a;
}

} // namespace

QString NormaliseStoredProjectPath(const QString& path) {
    if (!path.contains(u'\\') && !(path.size() >= 2 && path[1] == u':' && path[0].isLetter()))
        return path;
    QString p = path;
    p.replace(u'\\', u'/');
    if (p.size() >= 2 && p[1] == u':' && p[0].isLetter())
        p.remove(0, 2);
    return p;
}

QString ResolveProjectPagePath(const QString& stored, const QString& projectFile) {
    if (stored.isEmpty() || QDir::isAbsolutePath(stored))
        return stored;
    return QDir::cleanPath(QFileInfo(projectFile).absolutePath() + u'/' + stored);
}

TProjectModel::TProjectModel() = default;
TProjectModel::~TProjectModel() = default;

void TProjectModel::InitNew(const QString& projectFilename, const QDateTime& now) {
    const QLocale locale = QLocale::system();
    const QString created = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                            locale.toString(now.time(), QStringLiteral("HH:mm:ss"));
    m_info.SetComment(ProjectKeys::Created, created);
    m_info.SetComment(ProjectKeys::ProjectFilename, projectFilename);
}

// ---- Opening ----------------------------------------------------------------------------------------

bool TProjectModel::ReadProjectFile(const QString& path, TIniStream& store, QString* error) {
    store.Lines.clear();
    if (!store.LoadFromFile(path)) {
        if (error)
            *error = QFileInfo::exists(path)
                         ? QStringLiteral("The project file %1 cannot be read.").arg(path)
                         : QStringLiteral("The project file %1 does not exist.").arg(path);
        return false;
    }
    if (!store.SectionExists(Files)) {
        if (error)
            *error = QStringLiteral("The file %1 holds no project information.").arg(path);
        return false;
    }
    return true;
}

QList<TProjectEntry> TProjectModel::BeginLoad(const TIniStream& file, const QString& path) {
    QList<TProjectEntry> entries;
    QStringList lines;
    file.ReadSectionValuesEx(Files, lines);
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        entries.append({line.left(eq), NormaliseStoredProjectPath(line.mid(eq + 1))});
    }
    m_loading = true;
    m_fileName = path;
    TIniStream& store = m_info.InfoStream();
    store.Lines = file.Lines;
    // The entries go, the header stays where it is: the pages enter themselves there again, so the
    // layout of the file does not change from one save to the next.
    QStringList body;
    store.ReadSectionValues(Files, body);
    const QString header = QLatin1Char('[') + Files + QLatin1Char(']');
    for (qsizetype i = 0; i < store.Lines.count(); ++i) {
        if (store.Lines[i].compare(header, Qt::CaseInsensitive) == 0) {
            store.Lines.remove(i + 1, body.size());
            break;
        }
    }
    m_pendingKeys.clear();
    for (const TProjectEntry& e : entries)
        m_pendingKeys.insert(e.Key.toCaseFolded());
    return entries;
}

std::optional<int> TProjectModel::PageHighlighter(const QString& entryKey) const {
    return readPageInteger(m_info.InfoStream(), entryKey, ProjectKeys::HL);
}

std::optional<int> TProjectModel::PageParser(const QString& entryKey) const {
    return readPageInteger(m_info.InfoStream(), entryKey, ProjectKeys::Parser);
}

void TProjectModel::EntryDone(const TProjectEntry& entry, bool added) {
    m_pendingKeys.remove(entry.Key.toCaseFolded());
    if (added) {
        if (!isReservedSection(entry.Key))
            m_info.RemoveSection(entry.Key);
        return;
    }
    // Kept under its old key; DrawPageNumber sees the key in the text and never hands it out.
    if (!isReservedSection(entry.Key))
        m_info.InfoStream().WriteString(Files, entry.Key, entry.Path);
}

void TProjectModel::EndLoad() {
    m_loading = false;
    m_pendingKeys.clear();
    m_info.SetModified(false);
}

// ---- Pages ------------------------------------------------------------------------------------------

QString TProjectModel::EditorName(int number) {
    return QStringLiteral("SynMemo") + QString::number(number);
}

QString TProjectModel::SheetName(int number) {
    return QStringLiteral("Page") + QString::number(number);
}

std::function<int()> TProjectModel::SetPageNumberSource(std::function<int()> source) {
    return std::exchange(pageNumberSource(), std::move(source));
}

int TProjectModel::DrawPageNumber(const std::function<bool(int)>& inUse) const {
    const TIniStream& store = m_info.InfoStream();
    const auto taken = [&](int n) {
        if (n <= 0)
            return true;
        const QString key = EditorName(n);
        return (inUse && inUse(n)) || m_pendingKeys.contains(key.toCaseFolded()) ||
               store.SectionExists(key) || store.KeyExists(Files, key);
    };
    // Random numbers practically never collide; the bound only matters for a source that keeps
    // repeating itself, and then the first free number is taken.
    for (int tries = 0; tries < 1000; ++tries) {
        const int n = drawRandom();
        if (!taken(n))
            return n;
    }
    for (int n = 1; n < INT_MAX; ++n)
        if (!taken(n))
            return n;
    return INT_MAX;
}

bool TProjectModel::AddPage(const QString& key, const QString& path) {
    if (!m_info.SetFileName(key, path))
        return false;
    m_info.SetModified(true);
    return true;
}

bool TProjectModel::RenamePage(const QString& key, const QString& path) {
    return m_info.SetFileName(key, path);
}

bool TProjectModel::RemovePage(const QString& key) {
    return m_info.RemoveSection(key);
}

QList<TProjectEntry> TProjectModel::Entries() const {
    QList<TProjectEntry> entries;
    QStringList lines;
    m_info.InfoStream().ReadSectionValuesEx(Files, lines);
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            entries.append({line.left(eq), line.mid(eq + 1)});
    }
    return entries;
}

// ---- Text fields ------------------------------------------------------------------------------------

QString TProjectModel::LimitLines(const QString& text, int maxLines) {
    qsizetype pos = 0;
    for (int line = 1; line <= maxLines; ++line) {
        qsizetype br = pos;
        while (br < text.size() && text[br] != u'\r' && text[br] != u'\n')
            ++br;
        if (br >= text.size())
            return text;
        if (line == maxLines)
            return text.left(br);
        pos = br + ((text[br] == u'\r' && br + 1 < text.size() && text[br + 1] == u'\n') ? 2 : 1);
    }
    return text;
}

void TProjectModel::SetComment(const QString& comment) {
    m_info.SetComment(ProjectKeys::CommentText, LimitLines(comment, MaxProjectCommentLines));
}

// ---- FTP --------------------------------------------------------------------------------------------

TProjectFtpData TProjectModel::ReadFtp(QString* error) const {
    TProjectFtpData d;
    d.Server = m_info.GetComment(FTP_Server);
    d.Username = m_info.GetComment(FTP_Username);
    d.ProxyServer = m_info.GetComment(FTP_ProxyServer);
    d.ProxyUsername = m_info.GetComment(FTP_ProxyUsername);
    d.Port = readPort(m_info, FTP_Port);
    d.ProxyPort = readPort(m_info, FTP_ProxyPort);
    d.UsesProxy = readFlag(m_info, FTP_UsesProxy);
    d.Anonym = readFlag(m_info, FTP_Anonym);
    d.PassiveMode = readFlag(m_info, FTP_PassiveMode);
    QString e1, e2;
    if (!qfSecrets::Unprotect(m_info.GetComment(FTP_Password), d.Password, &e1))
        e1 = QStringLiteral("FTP password: ") + e1;
    else
        e1.clear();
    if (!qfSecrets::Unprotect(m_info.GetComment(FTP_ProxyPassword), d.ProxyPassword, &e2))
        e2 = QStringLiteral("FTP proxy password: ") + e2;
    else
        e2.clear();
    if (error)
        *error = e1.isEmpty() ? e2 : (e2.isEmpty() ? e1 : e1 + QLatin1Char('\n') + e2);
    return d;
}

bool TProjectModel::WriteFtp(const TProjectFtpData& data, QString* error) {
    m_info.SetComment(FTP_Server, data.Server);
    m_info.SetComment(FTP_Username, data.Username);
    m_info.SetComment(FTP_ProxyServer, data.ProxyServer);
    m_info.SetComment(FTP_ProxyUsername, data.ProxyUsername);
    m_info.SetComment(FTP_Port, QString::number(data.Port));
    m_info.SetComment(FTP_ProxyPort, QString::number(data.ProxyPort));
    m_info.SetComment(FTP_UsesProxy, flagText(data.UsesProxy));
    m_info.SetComment(FTP_Anonym, flagText(data.Anonym));
    m_info.SetComment(FTP_PassiveMode, flagText(data.PassiveMode));

    bool ok = true;
    const TProjectFtpData current = ReadFtp();
    const auto writePassword = [&](const QString& key, const QString& clear, const QString& old) {
        // Re-sealing an unchanged password would change the text (fresh nonce) and mark the project
        // modified for nothing; a value this user cannot open is also kept rather than overwritten.
        if (clear == old)
            return;
        QString sealed, why;
        if (qfSecrets::Protect(clear, sealed, &why)) {
            m_info.SetComment(key, sealed);
        } else {
            // Kept in memory only; Save leaves it out of the file.
            m_info.SetComment(key, clear);
            ok = false;
            if (error)
                *error = why;
        }
    };
    writePassword(FTP_Password, data.Password, current.Password);
    writePassword(FTP_ProxyPassword, data.ProxyPassword, current.ProxyPassword);
    return ok;
}

bool TProjectModel::sealStoredPassword(const QString& key, QString* error) {
    const QString stored = m_info.GetComment(key);
    if (stored.isEmpty() || qfSecrets::IsProtected(stored))
        return true;
    QString sealed;
    if (!qfSecrets::Protect(stored, sealed, error))
        return false;
    // Same password, new form: not a change of the project.
    const bool wasModified = m_info.Modified();
    m_info.SetComment(key, sealed);
    m_info.SetModified(wasModified);
    return true;
}

// ---- Saving -----------------------------------------------------------------------------------------

bool TProjectModel::Save(const QString& path, const QList<TProjectPage>& pages, QString* error,
                         QString* warning) {
    TIniStream& store = m_info.InfoStream();
    const QString oldProjectFilename =
        store.ReadString(ProjectKeys::Comment, ProjectKeys::ProjectFilename, QString());
    const bool hadProjectFilename = store.KeyExists(ProjectKeys::Comment, ProjectKeys::ProjectFilename);
    m_info.SetComment(ProjectKeys::ProjectFilename, path);

    for (const TProjectPage& page : pages) {
        if (page.Key.isEmpty() || isReservedSection(page.Key) || hasLineBreak(page.File))
            continue;
        store.WriteString(page.Key, ProjectKeys::File, page.File);
        store.WriteInteger(page.Key, ProjectKeys::HL, page.HL);
        store.WriteInteger(page.Key, ProjectKeys::Parser, page.Parser);
        store.WriteBool(page.Key, ProjectKeys::UsesFTP, page.UsesFTP);
    }
    // A project whose pages were all removed still is a project file when it is opened again.
    if (!store.SectionExists(Files)) {
        if (!store.Lines.isEmpty() && !store.Lines.last().isEmpty())
            store.Lines.append(QString());
        store.Lines.append(QLatin1Char('[') + Files + QLatin1Char(']'));
    }

    // Passwords that are still in the clear (read from an older file, or not sealable before) are
    // sealed now; one that cannot be sealed is left out of the file, never written in the clear.
    QStringList unsealed;
    QString why;
    for (const QString& key : {FTP_Password, FTP_ProxyPassword}) {
        if (!sealStoredPassword(key, &why))
            unsealed << key;
    }
    QList<QPair<QString, QString>> heldBack;
    for (const QString& key : unsealed) {
        heldBack.append({key, store.ReadString(ProjectKeys::Comment, key, QString())});
        store.WriteString(ProjectKeys::Comment, key, QString());
    }

    bool saved = true;
    try {
        store.SaveToFile(path);
    } catch (const EIniError& e) {
        saved = false;
        if (error)
            *error = e.message();
    }
    for (const auto& [key, value] : heldBack)
        store.WriteString(ProjectKeys::Comment, key, value);

    if (!saved) {
        if (hadProjectFilename)
            store.WriteString(ProjectKeys::Comment, ProjectKeys::ProjectFilename, oldProjectFilename);
        else
            store.DeleteKey(ProjectKeys::Comment, ProjectKeys::ProjectFilename);
        return false;
    }
    if (!unsealed.isEmpty() && warning)
        *warning =
            QStringLiteral("The project's FTP passwords could not be protected and were not saved: ") + why;
    m_fileName = path;
    m_info.SetModified(!unsealed.isEmpty());
    return true;
}
