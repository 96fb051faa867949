#pragma once
#include "platform/syn/lvDocument.h"
#include "platform/syn/ui/SynMemo.h"

#include <QString>

#include <memory>

class QFile;

// The editor control of every text document window (single editor, project pages, script and console
// windows): the editor base with the document's info set.
class TlvMemo : public TSynMemo {
    Q_OBJECT
public:
    explicit TlvMemo(QWidget* parent = nullptr);
    ~TlvMemo() override;

    TlvInfoSet& InfoSet() { return *m_infoSet; }
    const TlvInfoSet& InfoSet() const { return *m_infoSet; }

    // --- Files as documents (these hide the editor base's Windows-1252 / CR LF forms) ---
    // Reads the file, takes its form into the info set (encoding, line breaks, NUL bytes) and shows
    // its text: not undoable, not modified, caret at the start. False (text and info set unchanged)
    // when the file cannot be read.
    // `editorText`, where given, receives the text as handed to the editor (UTF-8, CR LF), shared
    // rather than copied out of the editor again. A file is read in pieces, twice (once to learn its
    // form, once into the editor), so that opening it needs little more memory than the editor's own
    // copy (and the one given back, where asked for).
    bool loadFromFile(const QString& path, QString* error = nullptr, QByteArray* editorText = nullptr);
    // The same for a file's bytes already in memory (an import): the text is no undo step, the
    // document is unmodified and saves back to exactly these bytes. False, with memo and info set
    // unchanged, when memory runs out.
    bool loadFromBytes(const QByteArray& bytes, QString* error = nullptr, QByteArray* editorText = nullptr);
    // The bytes the document's file gets: the text in the document's encoding and line breaks, made
    // in one pass over the editor's buffer. For Windows-1252, characters the code page lacks become
    // '?' and `lossless` turns false.
    QByteArray documentBytes(bool* lossless = nullptr) const;
    // Writes the bytes of documentBytes() as one safe write (see qfCodec::writeFileStream), converted a
    // segment at a time while they are written, so that no copy of the whole file is made. Characters
    // the encoding lacks become '?': ask canSaveLossless() first. The modified state and the info set
    // are left to the caller.
    bool saveToFile(const QString& path, QString* error = nullptr) const;
    // The same with the whole report of the write (the stamp of the file as written, a refusal for want
    // of a backup copy).
    bool saveToFile(const QString& path, qfCodec::TWriteReport& report) const;
    // Whether the document's encoding holds every character of the text.
    bool canSaveLossless() const;

private:
    bool loadFilePieces(QFile& f, QString* error, QByteArray* editorText);
    std::unique_ptr<TlvInfoSet> m_infoSet;
};

// Before a document is written in its encoding (a save, an upload): where the encoding cannot hold
// every character of the text, the user is asked, and UTF-8 is offered for any document: Yes turns the
// document into UTF-8, No writes "?" in place of those characters, Cancel (false) writes nothing.
// `name` is the file name the question shows. True at once when nothing would be lost.
bool ConfirmLosslessEncoding(TlvMemo* memo, const QString& name);
// Whether the editor's text is ASCII only (no byte above 127 in its buffer).
bool MemoTextIsAscii(const TSynMemo* editor);

// Whether the editor's text holds anything but white space. Reads the buffer in place up to the first
// such character, so a large document costs nothing when it starts with text.
bool MemoTextNotBlank(const TSynMemo* editor);
// The number of characters of the document's longest line (line breaks not counted) when it has more
// than `atLeast`, else 0. Only lines with more bytes than `atLeast` are measured; the others are
// passed over a window of `atLeast` bytes at a time.
long LongestLineCharacters(TSynMemo* editor, long atLeast);
// Repaints the lines that are visible in the editor's window.
void RepaintVisibleLines(TSynMemo* editor);
// Selects line `line` (1-based) from its first column to behind its last character. False, with the
// selection unchanged, when the line does not exist.
bool SelectEditorLine(TSynMemo* editor, int line);
// Gives the editor the keyboard focus.
void FocusEditor(TSynMemo* editor);
