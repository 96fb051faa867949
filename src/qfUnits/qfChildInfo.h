#pragma once
#include "qfUnits/IniStreams.h"

#include <QObject>
#include <QString>

// The data of one project window: an in-memory INI text from which the project file is written.
//  [Files]    editor name of a project page = path of its file
//  [Comment]  the project's text fields, each line break stored as "%n"
//  [<editor name>]  per-file values written by the project window (TlvInfoSet::SaveToIni)
// The project window loads and saves InfoStream() and asks before closing while Modified() is set.
class TqfChildInfo : public QObject {
    Q_OBJECT
public:
    explicit TqfChildInfo(QObject* owner = nullptr);
    ~TqfChildInfo() override;

    TIniStream& InfoStream() { return m_infoStream; }
    const TIniStream& InfoStream() const { return m_infoStream; }

    bool Modified() const { return m_modified; }
    void SetModified(bool m) { m_modified = m; }
    // Kept for the owner; the project data themselves do not use it.
    bool UsesFtp() const { return m_usesFtp; }
    void SetUsesFtp(bool f) { m_usesFtp = f; }

    // Stores the path of a page's file. A path holding CR or LF is refused (false, nothing changes):
    // it could not be read back as one value and would add lines to the project file.
    bool SetFileName(const QString& key, const QString& path);
    QString GetFileName(const QString& key) const;

    // Stores a text field; every line break (CR LF, LF or CR) becomes "%n", so the value stays on one
    // line. Modified is set only when the stored text changes.
    void SetComment(const QString& key, const QString& text);
    // The field with every "%n" (or "%N") turned into CR LF.
    QString GetComment(const QString& key) const;

    // Removes a page's file entry and its section; true when the page had a path. Marks the project
    // modified in either case.
    bool RemoveSection(const QString& key);

    // The stored form of a text field and back.
    static QString EncodeComment(const QString& text);
    static QString DecodeComment(const QString& stored);

private:
    TIniStream m_infoStream;
    bool m_modified = false;
    bool m_usesFtp = false;
};
