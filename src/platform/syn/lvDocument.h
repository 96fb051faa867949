#pragma once
#include "qfUnits/qfCodec.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TIniStream;
class TDocument;
class TlvMemo;
// The document's name as the editor windows have always called it.
using TlvInfoSet = TDocument;

// What a document window shows. The name of each kind ("editor", "project", ...) is what the windows
// carry in their "DocumentKind" property.
enum class TDocumentKind { None, Editor, Project, Script, Console, Picture, Browser };
QString DocumentKindName(TDocumentKind kind);
// The kind of a name; an unknown or empty name is None.
TDocumentKind DocumentKindFromName(const QString& name);

// Fired when a document's file name changes: the info set and the new name.
using TFNCEvent = std::function<void(TlvInfoSet* sender, const QString& cFile)>;

// A document apart from the widget that shows it: file name, kind, how its file was read
// (encoding, line breaks, NUL bytes) and is to be written back, highlighter and parser indexes,
// untitled number, the name an import suggests, modified flag (kept in step with the editor by
// TlvMemo) and FTP flag. Commands that act on documents (Save All, the close query) read it without
// activating the document's window; features hear of its changes through the signals.
class TDocument : public QObject {
    Q_OBJECT
public:
    explicit TDocument(QObject* parent = nullptr);
    ~TDocument() override;

    const QString& FileName() const { return m_fileName; }
    // A different name (exact comparison) is taken and reported through OnFileNameChange; an equal
    // one changes nothing.
    void SetFileName(const QString& value);

    TDocumentKind Kind() const { return m_kind; }
    void SetKind(TDocumentKind kind);
    int Highlighter() const { return m_highlighter; }
    void SetHighlighter(int index) { m_highlighter = index; }
    int Parser() const { return m_parser; }
    void SetParser(int index) { m_parser = index; }
    int UntitledIdx() const { return m_untitledIdx; }
    void SetUntitledIdx(int idx) { m_untitledIdx = idx; }
    bool Modified() const { return m_modified; }
    void SetModified(bool m);
    bool UsesFTP() const { return m_usesFtp; }
    void SetUsesFTP(bool f) { m_usesFtp = f; }
    // The name an untitled document brought from an import is proposed under when first saved.
    const QString& SuggestedName() const { return m_suggestedName; }
    void SetSuggestedName(const QString& name) { m_suggestedName = name; }

    // ---- The file's form ----
    // A new document: UTF-8 without byte-order mark, written with LF, no NUL bytes.
    qfCodec::TTextEncoding Encoding() const { return m_encoding; }
    void SetEncoding(qfCodec::TTextEncoding e);
    qfCodec::TLineBreaks LineBreaks() const { return m_lineBreaks; }
    void SetLineBreaks(qfCodec::TLineBreaks b);
    // A file of ASCII bytes only: its encoding is not settled by its bytes (it is valid in both), so
    // the encoding its text declares may still decide it.
    bool AsciiOnly() const { return m_asciiOnly; }
    void SetAsciiOnly(bool a) { m_asciiOnly = a; }
    // The file as it was read or last written (to tell whether another program changed it since).
    const qfCodec::TFileStamp& DiskStamp() const { return m_diskStamp; }
    void SetDiskStamp(const qfCodec::TFileStamp& s) { m_diskStamp = s; }
    // A page of a project whose file was not found when it was opened.
    bool Missing() const { return m_missing; }
    void SetMissing(bool m) { m_missing = m; }
    bool HasNulBytes() const { return m_hasNul; }
    void SetHasNulBytes(bool n) { m_hasNul = n; }
    // Takes the form found in a file's bytes (encoding, line breaks, NUL bytes); the question about
    // rewriting such a file is asked anew.
    void TakeFormatOf(const QByteArray& bytes);
    // Whether the next save writes the lines with LF (all-LF files, new ones, files without a line
    // break) rather than CR LF.
    bool WritesLf() const { return qfCodec::writesLf(m_lineBreaks); }
    // A file that held NUL bytes or mixed (or lone CR) line breaks: the first save may change bytes the
    // user did not edit, so it is asked about once.
    bool NeedsRewriteConfirmation() const;
    void SetRewriteConfirmed(bool c) { m_rewriteConfirmed = c; }
    // After a successful save the file holds what the document writes: its breaks are now uniform.
    void FileWritten();

    TFNCEvent OnFileNameChange;

    // ---- Where it is shown ----
    // The widget that shows the document (the editor of a text document, else its window) and the
    // document window it sits in; null once they are gone. Set when the window reports the document
    // to the document list.
    QObject* View() const { return m_view; }
    QObject* Window() const { return m_window; }
    void SetView(QObject* view, QObject* window);

    // Copies file name (without firing the event), kind, highlighter, parser, modified and FTP flag,
    // suggested name and the file's form; the untitled number and the event stay as they are.
    virtual void Assign(const TDocument& source);

    // Writes File, HL, Parser and UsesFTP into a section of a project store. A file name holding CR or
    // LF is refused (false, nothing written): it would add lines to the project file.
    bool SaveToIni(const QString& section, TIniStream& store) const;

signals:
    void fileNameChanged(const QString& fileName);
    void kindChanged(TDocumentKind kind);
    void encodingChanged(qfCodec::TTextEncoding encoding);
    void lineBreaksChanged(qfCodec::TLineBreaks lineBreaks);
    void modifiedChanged(bool modified);

private:
    QPointer<QObject> m_view;
    QPointer<QObject> m_window;
    QString m_fileName;
    QString m_suggestedName;
    TDocumentKind m_kind = TDocumentKind::Editor;
    int m_highlighter = 0;
    int m_parser = 0;
    int m_untitledIdx = -1;
    bool m_modified = false;
    bool m_usesFtp = false;
    qfCodec::TTextEncoding m_encoding = qfCodec::TTextEncoding::Utf8;
    qfCodec::TLineBreaks m_lineBreaks = qfCodec::TLineBreaks::None;
    bool m_hasNul = false;
    bool m_rewriteConfirmed = false;
    bool m_asciiOnly = false;
    bool m_missing = false;
    qfCodec::TFileStamp m_diskStamp;
};
