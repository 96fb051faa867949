#pragma once
#include "mainwindow/SpellChecker.h"
#include "mainwindow/SynScannerThread.h"
#include "mainwindow/UntitledNumbers.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class TSynAttributeScheme;
class TSynCompletionProposal;
class TSynMemo;
class TlvMemo;

// The data module: the program's shared, window-independent editing components. Created at start
// before the main window, it lives until the program ends.
//
// Components are children with the names the rest of the program looks up (without regard to case):
// the highlighter components "Syn" + key + "Syn" (attribute schemes, SynAttributes.h), the six
// completion proposals "SynComProp*", the spell checker, plus the untitled-number allocator and the
// PHP variable scanner.
class TDMLorvin : public QObject {
    Q_OBJECT

public:
    explicit TDMLorvin(QObject* parent = nullptr);
    ~TDMLorvin() override;

    // The component of that name (compared without case), or null.
    QObject* FindComponent(const QString& name) const;
    // The highlighter component for a highlighter index; an index outside 0..14 is set to 0, and 0
    // (or a missing component) gives null.
    TSynAttributeScheme* HighlighterComponent(int& index) const;
    // Every highlighter component, in component order (the colour page walks them).
    const QList<TSynAttributeScheme*>& Highlighters() const { return m_schemes; }
    // Gives an editor the highlighter of an index (0: none); false when the component is missing.
    bool ApplyHighlighter(TSynMemo* memo, int index) const;
    TSynCompletionProposal* Proposal(const QString& name) const;

    // --- Untitled documents ---
    // Names an editor: an empty file name makes it untitled ("Unbenannt" + lowest free number); the
    // info set takes the name; with `setCaption` the document window (or, for an editor on a tab page,
    // that tab) shows the name without its folder.
    void NameMemo(TlvMemo* memo, const QString& fileName, bool setCaption);
    // Takes the lowest free number for the editor, stores it in its info set and sets `fileName` to
    // prefix + number. Untitled documents and console windows share the pool.
    void NameUntitledMemo(TlvMemo* memo, const QString& prefix, QString& fileName);
    int AllocUntitledNumber() { return m_untitled.Alloc(); }
    void FreeUntitledNumber(int n) { m_untitled.Free(n); }
    // Frees the editor's number and sets its untitled index to -1.
    void ReleaseUntitledNumber(TlvMemo* memo);
    const TUntitledNumbers& UntitledNumbers() const { return m_untitled; }

    // --- Completion lists ---
    // Reads a list file (Windows-1252, one entry a line). A missing or unreadable file gives an empty
    // list (the program starts without it) and is logged, or reported through `error` when given.
    static QStringList LoadCompletionList(const QString& path, QString* error = nullptr);
    const QStringList& BasePHPItems() const { return m_basePHPItems; }
    const QStringList& BasePHPInserts() const { return m_basePHPInserts; }
    const QStringList& LastScanResult() const { return m_lastScanResult; }

    // --- PHP variable scanner ---
    TSynScannerThread* Scanner() const { return m_scanner.get(); }
    // Whether PHP variables are scanned ([CompletionProposal] ScanPHP, applied by the completion
    // settings).
    bool ScanPHP = true;
    // Binds the scanner to an editor and asks for a pass (the PHP parser choice does this).
    void ScanEditor(TSynMemo* memo);
    // The same with the editor's text at hand (just loaded): it is shared with the scanner, not copied.
    void ScanEditorText(TSynMemo* memo, const QByteArray& utf8);
    // The PHP list closed: a new pass when scanning is on and the program is not ending.
    void SynComPropPHPClose();
    // Merges a scan result into the PHP lists (queued from the scanner thread).
    void ScannerFinished(const TScanResults& results);
    void ScannerProgress(int percent) { Q_UNUSED(percent); }

    // --- Spell checker ---
    TSpellChecker& SpellChecker() { return *m_spell; }
    // The prompt that asks about one word (the spell-check dialog sets it). Answers: 0 Change,
    // 1 Ignore, 2 Ignore all, 3 Add, 4 Abort; `corrected` is the prompt's suggestion text.
    enum TSpellAnswer { saChange = 0, saIgnore, saIgnoreAll, saAdd, saAbort };
    std::function<int(const QString& word, const QStringList& suggestions, QString& corrected)> SpellPrompt;
    // Maps the prompt's answer to the checker's action; `corrected` set for a change.
    int SpellCheckerCheckWord(const QString& word, const QStringList& suggestions, QString& corrected);
    void SpellCheckerDone();

    bool Alive() const { return m_alive; }

private:
    void createProposals();

    QList<TSynAttributeScheme*> m_schemes;
    TUntitledNumbers m_untitled;
    bool m_alive = false;
    std::unique_ptr<TSynScannerThread> m_scanner;
    QPointer<TSynMemo> m_scanEditor;
    QStringList m_basePHPItems;
    QStringList m_basePHPInserts;
    QStringList m_lastScanResult;
    std::unique_ptr<TSpellChecker> m_spell;
};

extern QPointer<TDMLorvin> DMLorvin;

// Shows the memo's caption (the name NameMemo gave it, without folder) on its document window or
// project tab, followed by " *" while the memo is modified.
void UpdateMemoCaption(TlvMemo* memo);
