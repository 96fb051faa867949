#pragma once
#include "platform/syn/ui/SynMemo.h"

#include <QString>

#include <functional>
#include <memory>

class TIniStream;
class TlvInfoSet;
class TlvMemo;

// Fired when a document's file name changes: the info set and the new name.
using TFNCEvent = std::function<void(TlvInfoSet* sender, const QString& cFile)>;

// What the program knows about a document besides its text: file name, highlighter and parser
// indexes, untitled number, modified flag (in the sense of the owning window) and FTP flag.
class TlvInfoSet {
public:
    explicit TlvInfoSet(TlvMemo* memo = nullptr); // the memo is not kept
    virtual ~TlvInfoSet();

    const QString& FileName() const { return m_fileName; }
    // A different name (exact comparison) is taken and reported through OnFileNameChange; an equal
    // one changes nothing.
    void SetFileName(const QString& value);

    int Highlighter() const { return m_highlighter; }
    void SetHighlighter(int index) { m_highlighter = index; }
    int Parser() const { return m_parser; }
    void SetParser(int index) { m_parser = index; }
    int UntitledIdx() const { return m_untitledIdx; }
    void SetUntitledIdx(int idx) { m_untitledIdx = idx; }
    bool Modified() const { return m_modified; }
    void SetModified(bool m) { m_modified = m; }
    bool UsesFTP() const { return m_usesFtp; }
    void SetUsesFTP(bool f) { m_usesFtp = f; }

    TFNCEvent OnFileNameChange;

    // Copies file name (without firing the event), highlighter, parser, modified and FTP flag; the
    // untitled number and the event stay as they are.
    virtual void Assign(const TlvInfoSet& source);

    // Writes File, HL, Parser and UsesFTP into a section of a project store. A file name holding CR or
    // LF is refused (false, nothing written): it would add lines to the project file.
    bool SaveToIni(const QString& section, TIniStream& store) const;

private:
    QString m_fileName;
    int m_highlighter = 0;
    int m_parser = 0;
    int m_untitledIdx = -1;
    bool m_modified = false;
    bool m_usesFtp = false;
};

// The editor control of every text document window (single editor, project pages, script and console
// windows): the editor base with the document's info set.
class TlvMemo : public TSynMemo {
    Q_OBJECT
public:
    explicit TlvMemo(QWidget* parent = nullptr);
    ~TlvMemo() override;

    TlvInfoSet& InfoSet() { return *m_infoSet; }
    const TlvInfoSet& InfoSet() const { return *m_infoSet; }

private:
    std::unique_ptr<TlvInfoSet> m_infoSet;
};

// Repaints the lines that are visible in the editor's window.
void RepaintVisibleLines(TSynMemo* editor);
// Selects line `line` (1-based) from its first column to behind its last character. False, with the
// selection unchanged, when the line does not exist.
bool SelectEditorLine(TSynMemo* editor, int line);
// Gives the editor the keyboard focus.
void FocusEditor(TSynMemo* editor);
