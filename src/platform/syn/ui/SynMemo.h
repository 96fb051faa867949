#pragma once
#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QColor>
#include <QFlags>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <functional>

class QsciLexer;

// The editor base of every text document: a QsciScintilla that holds Unicode text as UTF-8 with CR LF
// line ends, reads and writes Windows-1252 files, counts lines the way the rest of the program expects
// (an empty text has no line, a trailing line break does not start another) and reports status
// changes synchronously.
//
// Why a status signal of our own: QsciScintilla's cursorPositionChanged and SCN_UPDATEUI are tied to
// painting, so they come late or (without a visible window) never. The property inspector and the
// modified marker need to hear of a change when it happens. TSynMemo therefore checks caret, anchor and
// modified state after every change it can see: document notifications, its own editing and caret API,
// and keyboard, mouse, input-method and drop events. Code that drives the editor with raw SendScintilla
// calls should wrap them in beginUpdate()/endUpdate() so the check runs once at the end.
//
// Typing in a large document: QScintilla turns the position of every text change it passes on into a
// character offset counted from the start of the document, which makes each keystroke cost time in
// proportion to the text before the caret. While a key is handled the memo therefore asks Scintilla
// only for the notices that come before a change, and sends the usual SCN_MODIFIED signal itself
// once the change is done (same type, position, length, text and line count). Every listener sees the
// same signals as before; undo and redo keys are passed on as Scintilla reports them.
class TSynMemo : public QsciScintilla {
    Q_OBJECT
public:
    enum StatusChange {
        scModified = 0x1,  // the modified state changed
        scSelection = 0x2, // the caret or the selection moved
    };
    Q_DECLARE_FLAGS(TSynStatusChanges, StatusChange)

    explicit TSynMemo(QWidget* parent = nullptr);
    ~TSynMemo() override;

    // --- Files (Windows-1252 outside, Unicode inside) ---
    // Replaces the whole text with the file's contents: not undoable, undo history cleared, not
    // modified, caret at the start. False (text unchanged) when the file cannot be read.
    bool loadFromFile(const QString& path, QString* error = nullptr);
    // Writes the text as Windows-1252 with CR LF line ends through QSaveFile (a failed save leaves the
    // old file). Characters the code page lacks become '?'; ask canSaveLossless() first. The modified
    // state is left to the caller.
    bool saveToFile(const QString& path, QString* error = nullptr) const;
    // The same two steps on bytes already in memory (clipboard files, archives, FTP downloads).
    void loadAnsi(const QByteArray& bytes);
    QByteArray saveAnsi(bool* lossless = nullptr) const;
    bool canSaveLossless() const;
    // Replaces the whole buffer with UTF-8 bytes that already have CR LF line ends, as loadAnsi does.
    void loadEditorUtf8(const QByteArray& utf8);
    // Replaces the whole text as a freshly loaded document (a template, an import, the clipboard in a
    // new window): no undo step, the undo history empty, not modified, caret at the start. Line
    // breaks become CR LF.
    void loadText(const QString& text);
    // The same from pieces that `next` hands out one by one until it returns false; `totalSize` is
    // their summed size, so the buffer is allocated once and a large file never needs a second copy.
    void loadEditorPieces(qsizetype totalSize, const std::function<bool(QByteArray& piece)>& next);

    // --- Text (NUL-safe: a NUL character neither ends nor truncates anything) ---
    // These hide the base class's versions, which stop at a NUL.
    QString text() const;         // the whole text
    QString text(int line) const; // line `line` (0-based, as the base class counts) with its line break
    QString selectedText() const { return selText(); }
    QByteArray utf8Text() const; // the buffer as it is, UTF-8 with CR LF
    // Appends `count` bytes of the buffer from byte `from` on to `into` (clipped to the text). Unlike
    // utf8Text() it leaves Scintilla's gap where it is: reading a large document piece by piece
    // costs no moving of the text behind the caret.
    void appendUtf8Range(long from, long count, QByteArray& into) const;
    // Counts the insertions and deletions of text: differs whenever the text may have changed.
    quint64 changeCount() const { return m_changeCount; }
    // Replaces the whole text as one undo step; line breaks become CR LF. Works on a read-only memo.
    void setText(const QString& text) override;
    // Number of lines as the memo counts them (see above); lines are numbered 1..lineCount().
    int lineCount() const;
    // Line n (1-based) without its line break; empty outside 1..lineCount().
    QString lineText(int line) const;
    QString selText() const; // the selected text (NUL-safe)
    bool hasSelection() const;

    // --- Caret and selection in lines and character columns, both 1-based ---
    int caretLine() const;
    int caretColumn() const;
    void setCaret(int line, int column);
    // Selects from (line1, col1) to (line2, col2); the caret ends at the second point.
    void selectRange(int line1, int col1, int line2, int col2);
    bool insertMode() const; // true while typing inserts, false in overwrite mode

    // --- View ---
    int topLine() const;       // first visible document line, 1-based
    int linesInWindow() const; // whole lines that fit in the window

    // --- Line-number gutter ---
    // Shows margin 0 and keeps it wide enough for `minDigits` digits and for every line number of the
    // document, through edits, loading and zooming; 0 hides the margin. A 6-digit line number never
    // gets cut. The margin must show line numbers (setMarginLineNumbers); one hidden later by a width
    // of 0 stays hidden.
    void setLineNumberDigits(int minDigits);
    int lineNumberDigits() const { return m_lineDigits; }

    // --- Modified state ---
    // Modified when the text differs from the last save point or setModified(true) was called.
    bool isModified() const;
    void setModified(bool m) override;

    // --- Update lock: nests; the status check runs once when the outermost lock ends ---
    void beginUpdate();
    void endUpdate();

    // --- Highlighter hook: the memo takes ownership of the lexer; nullptr removes the highlighter ---
    void setHighlighter(QsciLexer* lexer);
    QsciLexer* highlighter() const;
    // Colours the text up to the end of the line holding `to` (-1: all of it) with the highlighter,
    // from the start of the line where the colouring stands; nothing without a highlighter.
    void colourTo(long to);
    // The base class colours the whole text with a highlighter it is given; here without working out
    // fold levels, which nothing here uses.
    void recolor(int start = 0, int end = -1) override;
    // Documents just filled are coloured to their end once their text has stopped coming for a
    // moment (see IdleHold in the source). A caller that knows no more is coming (the end of the
    // start-up, while its window still waits to close) lets that colouring start at once.
    static void TextSettled();

    // Keys the program's main window uses for its own commands (its command table's shortcuts and
    // the function keys of its key handler, set once by the main window before any editor exists)
    // and the case keys the editor never takes. The editor's built-in bindings for them are removed
    // so the main window's actions receive them.
    static QList<QKeyCombination> reservedKeys();
    static void SetCommandKeys(const QList<QKeyCombination>& keys);

    // Replaces bytes `start` to `end` of the buffer with `utf8` (editor bytes: UTF-8 with CR LF) as one
    // undo step, reported like a typed key (see above): one SCN_MODIFIED for the removed text and
    // one for the inserted text, without QScintilla copying and converting both once more. For
    // changes of any size, such as Replace All. Nothing happens on a read-only memo.
    void replaceRange(long start, long end, const QByteArray& utf8);

    // Editing slots of the base class, routed through the status check and kept NUL-safe with CR LF.
    void append(const QString& text) override;
    void insert(const QString& text) override;
    void insertAt(const QString& text, int line, int index) override;
    void replaceSelectedText(const QString& text) override;
    void removeSelectedText() override;
    void clear() override;
    void cut() override;
    void paste() override;
    void undo() override;
    void redo() override;
    void selectAll(bool select = true) override;
    void setSelection(int lineFrom, int indexFrom, int lineTo, int indexTo) override;
    void setCursorPosition(int line, int index) override;

    // The memo's one status handler. The document windows swap it with the parser (the property
    // inspector's handlers) and call it themselves, e.g. when a window is activated; it runs after
    // each change together with the statusChange signal, which is there for anyone else who listens.
    using TStatusChangeEvent = std::function<void(TSynMemo* sender, TSynStatusChanges changes)>;
    TStatusChangeEvent OnStatusChange;

signals:
    void statusChange(TSynMemo::TSynStatusChanges changes);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // RAII form of beginUpdate/endUpdate for the memo's own methods.
    class StatusGuard {
    public:
        explicit StatusGuard(TSynMemo* m) : m_memo(m) { m_memo->beginUpdate(); }
        ~StatusGuard() { m_memo->endUpdate(); }
        StatusGuard(const StatusGuard&) = delete;
        StatusGuard& operator=(const StatusGuard&) = delete;

    private:
        TSynMemo* m_memo;
    };

    // Marks the handling of a key or of typed input (nests).
    class InKey {
    public:
        explicit InKey(TSynMemo* m) : m_memo(m) { ++m_memo->m_inKey; }
        ~InKey() { --m_memo->m_inKey; }
        InKey(const InKey&) = delete;
        InKey& operator=(const InKey&) = delete;

    private:
        TSynMemo* m_memo;
    };

    // Notices of text changes while a key is handled (see above).
    class QuietEdits;
    struct TPendingEdit {
        long pos = 0;
        long length = 0;
        int type = 0; // SC_MOD_INSERTTEXT or SC_MOD_DELETETEXT with the performed bits
        QByteArray text;
        long linesBefore = 0;
    };
    void noteEditAhead(int pos, int type, int length);
    void sendPendingEdit();

    // Long lines of a memo without a highlighter (see SynMemo.cpp).
    void styleWithoutHighlighter(int to);
    void splitPlainRuns(long from, long to);
    void syncTwinStyle();

    void checkStatus();
    bool readFile(const QString& path, QByteArray& utf8, QString* error);
    void replaceBuffer(qsizetype sizeHint, const std::function<void()>& fill);
    void replaceTarget(long start, long end, const QByteArray& utf8);
    long positionOf(int line, int column) const;
    QString rangeText(long start, long end) const;
    void removeReservedKeys();

    void fitLineNumberMargin(bool show = false);

    int m_lineDigits = 0;
    quint64 m_changeCount = 0;
    int m_updateDepth = 0;
    bool m_forcedModified = false;
    bool m_lastModified = false;
    long m_lastCaret = 0;
    long m_lastAnchor = 0;
    QPointer<QsciLexer> m_lexer;
    int m_quietDepth = 0;
    bool m_quiet = false;
    int m_sendingEdit = 0;
    unsigned long m_loudMask = 0;
    bool m_hasPending = false;
    TPendingEdit m_pending;
    // How the next typed change relates to Scintilla's undo steps: the end of the last typed
    // insertion or the place of the last typed deletion (-1: none), and whether the changes of the
    // current key form one step of their own (typing over a selection, overtype).
    long m_typedInsertEnd = -1;
    long m_typedDeletePos = -1;
    bool m_keyGrouped = false;
    int m_keyEdits = 0;
    bool m_twinUsed = false;
    int m_inKey = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSynMemo::TSynStatusChanges)

// Editor colours the user left at their defaults follow the palette of the theme, so a dark theme
// gets a dark current line and readable line numbers.
// The current line: the classic light green on a light paper; on a dark paper (light text) a shade
// of that green mixed into the paper, so the text on it stays readable.
QColor SynDefaultActiveLineColour(const QColor& paper, const QColor& text);
// The line numbers on a gutter of the given colour: the palette's button text when it stands out
// from the gutter, else black or white, whichever contrasts.
QColor SynGutterTextColour(const QColor& gutter, const QPalette& palette);
// `text` on a background of its own (a mark such as the matched brackets'): as it is where it stands
// out from the background, else black or white, whichever contrasts. The light text of a dark theme
// on the light bracket mark would hardly be seen.
QColor SynTextOn(const QColor& text, const QColor& background);
// The highlighters' colours are made for a light paper. On a dark one (a dark theme) a colour that
// would hardly stand out from it keeps its hue and takes the opposite lightness: navy tags become
// light blue, black text white. On a light paper every colour stays as it is.
QColor SynReadableOn(const QColor& colour, const QColor& paper);
// For paper (exports, prints): the colour, darkened on a light paper (lightened on a dark one) just
// enough to reach a contrast ratio of 3:1 against it (as the web's contrast ratio counts).
QColor SynPrintableOn(const QColor& colour, const QColor& paper);
double SynContrastRatio(const QColor& a, const QColor& b);
