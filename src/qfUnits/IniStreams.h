#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QIODevice;

// Errors the store hands to its callers. Missing sections, keys and files are never errors; these are
// the two failures callers are expected to catch: a file that cannot be written and a stored number
// that cannot be converted.
class EIniError : public std::runtime_error {
public:
    explicit EIniError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A file could not be created or written (the old file, if any, is left as it was).
class EIniFCreateError : public EIniError {
public:
    using EIniError::EIniError;
};

// A stored text is not a number (ReadFloat, ReadFloatEx, ReadDate).
class EIniConvertError : public EIniError {
public:
    using EIniError::EIniError;
};

// The text of a store, one entry per line. Callers may read it freely and change it directly (clear it,
// replace its text, edit single lines); every change goes through a member that advances `revision()`,
// and no member hands out a writable reference, so the store always notices a direct change and never
// works on a stale copy of a section.
class TIniLines {
public:
    TIniLines() : m_revision(nextRevision()) {}
    TIniLines(const QStringList& lines) : m_lines(lines), m_revision(nextRevision()) {}
    TIniLines(const TIniLines& other) : m_lines(other.m_lines), m_revision(nextRevision()) {}
    TIniLines& operator=(const TIniLines& other);
    TIniLines& operator=(const QStringList& lines);

    // Reading.
    qsizetype count() const { return m_lines.size(); }
    qsizetype size() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QString& at(qsizetype i) const { return m_lines.at(i); }
    const QString& operator[](qsizetype i) const { return m_lines.at(i); }
    const QString& first() const { return m_lines.first(); }
    const QString& last() const { return m_lines.last(); }
    qsizetype indexOf(const QString& line, qsizetype from = 0) const { return m_lines.indexOf(line, from); }
    const QStringList& list() const { return m_lines; }
    operator const QStringList&() const { return m_lines; }
    QStringList::const_iterator begin() const { return m_lines.cbegin(); }
    QStringList::const_iterator end() const { return m_lines.cend(); }
    // Every line followed by CR LF, as the lines are written to a file.
    QString text() const;

    // Changing (each advances the revision).
    void clear();
    void setText(const QString& text); // splits at CR LF, LF or CR
    void append(const QString& line);
    void append(const QStringList& lines);
    void insert(qsizetype i, const QString& line);
    void replace(qsizetype i, const QString& line);
    void removeAt(qsizetype i);
    void remove(qsizetype i, qsizetype n);
    TIniLines& operator<<(const QString& line) {
        append(line);
        return *this;
    }

    // Changes on every change. Revisions are unique across all line lists of the process, so a copy
    // taken at revision r is current exactly while revision() == r, also for a copied or assigned list.
    quint64 revision() const { return m_revision; }

private:
    static quint64 nextRevision();
    void changed() { m_revision = nextRevision(); }

    QStringList m_lines;
    quint64 m_revision;
};

// The store for every INI-format text of the program: the whole text in memory as lines; comments,
// blank lines and the order of everything not touched are kept, and edits change single lines in
// place, so a file written back differs from the one read only in the lines that were changed.
// Section and key names are compared without regard to case. Used from the UI thread only.
class TIniStream {
public:
    TIniStream();                                 // Create: empty store
    explicit TIniStream(const QString& FileName); // CreateFromFile
    static std::unique_ptr<TIniStream> Create();
    static std::unique_ptr<TIniStream> CreateFromFile(const QString& FileName);
    ~TIniStream();

    TIniLines Lines;

    // A header line: longer than one character, "[" first and "]" last.
    static bool IsSectionLine(const QString& line);

    // Files and streams. Every written line, the last included, ends in CR LF; the text is Windows-1252.
    // LoadFromFile keeps the lines when the file does not exist, cannot be read or is far larger than
    // any INI text (over 64 MiB), and returns false then; LoadFromStream likewise for such a stream.
    // SaveToFile writes through a temporary file; a failure raises EIniFCreateError and leaves the old file
    // as it was.
    bool LoadFromFile(const QString& FileName);
    void SaveToFile(const QString& FileName) const;
    bool LoadFromStream(QIODevice& Stream);
    void SaveToStream(QIODevice& Stream) const;

    // Queries.
    int SectionStart(const QString& Section) const;
    int SectionEnd(const QString& Section) const;
    int SectionCount() const;
    bool SectionExists(const QString& Section) const;
    bool KeyExists(const QString& Section, const QString& Key) const;
    bool ValueExists(const QString& Section, const QString& Key) const;

    // Listings; each empties Strings first.
    void ReadSections(QStringList& Strings) const;
    void ReadSection(const QString& Section, QStringList& Strings) const;
    void ReadSectionEx(const QString& Section, QStringList& Strings) const;
    void ReadSectionComments(const QString& Section, QStringList& Strings) const;
    void ReadSectionValues(const QString& Section, QStringList& Strings) const;
    void ReadSectionValuesEx(const QString& Section, QStringList& Strings) const;
    void ReadSectionValuesOnly(const QString& Section, QStringList& Strings) const;

    // Edits.
    void EraseSection(const QString& Section);
    void EraseSectionContent(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Key);

    // Plain text values. A line break in the value is stored as two TABs (the multi-line form), so a
    // value can never add lines of its own to the text. A key that could not be read back as itself
    // (one holding "=", or beginning with "[" or ";") is refused: every writer then changes nothing and
    // returns false. Names that users make (favourites, signatures) may reach the store as keys.
    QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
    bool WriteString(const QString& Section, const QString& Key, const QString& Value);

    // Typed values.
    bool ReadBool(const QString& Section, const QString& Key, bool Default) const;
    bool WriteBool(const QString& Section, const QString& Key, bool Value);
    int ReadInteger(const QString& Section, const QString& Key, int Default) const;
    bool WriteInteger(const QString& Section, const QString& Key, int Value);
    qint64 ReadInt64(const QString& Section, const QString& Key, qint64 Default) const;
    bool WriteInt64(const QString& Section, const QString& Key, qint64 Value);
    // Floats are written in one fixed form ("." as decimal point, shortest text that reads back exactly);
    // reading takes "." or "," as the decimal point and raises EIniConvertError on other text.
    double ReadFloat(const QString& Section, const QString& Key, double Default) const;
    double ReadFloatEx(const QString& Section, const QString& Key, double Default) const;
    bool WriteFloat(const QString& Section, const QString& Key, double Value);
    // A date-time is stored as its day number (day 0 is 30 December 1899) with the time as fraction.
    QDateTime ReadDate(const QString& Section, const QString& Key, const QDateTime& Default) const;
    bool WriteDate(const QString& Section, const QString& Key, const QDateTime& Value);

    // Multi-line values: each line followed by two TABs. A null Strings does nothing and returns false
    // (Write) or returns false (Read); ReadStrings also returns false, leaving Strings as it is, when the key
    // is missing.
    bool WriteStrings(const QString& Section, const QString& Key, const QStringList* Strings);
    bool WriteStrings(const QString& Section, const QString& Key, const QStringList& Strings);
    bool ReadStrings(const QString& Section, const QString& Key, QStringList* Strings) const;
    bool ReadStrings(const QString& Section, const QString& Key, QStringList& Strings) const;

    // Rebuilds the whole text: sections (optionally sorted), keys (optionally sorted), blank lines,
    // comments and surrounding blanks dropped as asked, sections separated by one empty line unless
    // NoBlankBetweenSections.
    void Tidy(bool SortSections, bool SortKeys, bool DropBlankLines, bool DropComments, bool TrimLines,
              bool NoBlankBetweenSections);

    // Helpers shared with callers that parse stored numbers the same way as the store.
    static QString FloatToText(double Value);
    // Accepts "." or "," as the decimal point, an optional exponent and surrounding blanks; never drops
    // separators. Returns false for any other text.
    static bool TextToFloat(const QString& Text, double& Value);
    static double StrToFloatTolerant(const QString& Text); // raises EIniConvertError
    static double DateTimeToDays(const QDateTime& Value);
    static bool DaysToDateTime(double Days, QDateTime& Value);

private:
    // The cached section: header index and number of lines (header included, trailing blank lines
    // excluded), taken at a revision of Lines under a name (case respected).
    struct SectionCache {
        QString name;
        bool taken = false;
        qsizetype header = -1;
        qsizetype count = 0;
        quint64 revision = 0;
    };
    const SectionCache& section(const QString& Section) const;
    void dropCache() const;
    qsizetype findSection(const QString& Section) const;
    qsizetype keyLine(const SectionCache& c, const QString& Key) const;
    qsizetype sectionLimit(qsizetype header) const; // index of the next header or count()
    void readLines(const QByteArray& bytes);

    mutable SectionCache m_cache;

    // Header positions by case-folded name, built when several sections are looked up in a text that
    // does not change in between (reading settings), valid for one revision of Lines.
    mutable QHash<QString, qsizetype> m_headerIndex;
    mutable quint64 m_indexRevision = 0;
    mutable bool m_indexValid = false;
    mutable quint64 m_lookupRevision = 0;
    mutable int m_lookupsAtRevision = 0;
};

// Reads a shared file that is about to be changed and written back (read-modify-write). True when the
// file was read whole, or does not exist (the write then makes it). False, with the reason, when it
// exists but cannot be read whole (unreadable, too large): the caller must not write it then, or
// everything it could not read would be lost.
bool LoadIniForRewrite(TIniStream& ini, const QString& path, QString* why = nullptr);
