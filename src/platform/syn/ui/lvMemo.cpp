#include "platform/syn/ui/lvMemo.h"

#include "platform/syn/SynText.h"
#include "qfUnits/qfCodec.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <new>

TlvMemo::TlvMemo(QWidget* parent) : TSynMemo(parent), m_infoSet(std::make_unique<TDocument>()) {
    // The document's modified flag follows the editor's, so code that walks documents can read it
    // without the widget.
    connect(this, &TSynMemo::statusChange, this, [this](TSynMemo::TSynStatusChanges c) {
        if (c & TSynMemo::scModified)
            m_infoSet->SetModified(isModified());
    });
}

TlvMemo::~TlvMemo() = default;

bool TlvMemo::loadFromFile(const QString& path, QString* error, QByteArray* editorText) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    try {
        // The whole file first: whether it is UTF-8 is known only at its end. A read error leaves the
        // memo and the info set as they were.
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            if (error)
                *error = f.errorString();
            return false;
        }
        return loadFromBytes(bytes, error, editorText);
    } catch (const std::bad_alloc&) {
        // A file larger than the memory can hold: report it instead of ending the program.
        if (error)
            *error = QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu laden.");
        return false;
    }
}

bool TlvMemo::loadFromBytes(const QByteArray& bytes, QString* error, QByteArray* editorText) {
    try {
        TlvInfoSet form;
        form.TakeFormatOf(bytes);
        const QByteArray utf8 = SynText::fileToEditorUtf8(bytes, form.Encoding());
        loadEditorUtf8(utf8);
        if (editorText)
            *editorText = utf8;
        m_infoSet->SetEncoding(form.Encoding());
        m_infoSet->SetLineBreaks(form.LineBreaks());
        m_infoSet->SetHasNulBytes(form.HasNulBytes());
        m_infoSet->SetRewriteConfirmed(false);
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("Nicht genügend Arbeitsspeicher, um die Datei zu laden.");
        return false;
    }
    return true;
}

QByteArray TlvMemo::documentBytes(bool* lossless) const {
    const long len = SendScintilla(SCI_GETLENGTH);
    const char* p = len > 0 ? static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER)) : "";
    return SynText::editorUtf8ToFile(p, len > 0 ? len : 0, m_infoSet->Encoding(), m_infoSet->WritesLf(),
                                     lossless);
}

bool TlvMemo::saveToFile(const QString& path, QString* error) const {
    return qfCodec::writeFileBytes(path, documentBytes(), error);
}

bool TlvMemo::canSaveLossless() const {
    if (m_infoSet->Encoding() != qfCodec::TTextEncoding::Windows1252)
        return true;
    const long len = SendScintilla(SCI_GETLENGTH);
    if (len <= 0)
        return true;
    const char* p = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return SynText::editorUtf8FitsWindows1252(p, len);
}

bool MemoTextNotBlank(const TSynMemo* editor) {
    if (!editor)
        return false;
    const long len = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (len <= 0)
        return false;
    const auto* s = static_cast<const unsigned char*>(
        editor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    const auto* end = s + len;
    while (s < end) {
        const unsigned char c = *s;
        if (c < 0x80) {
            if (c != ' ' && (c < '\t' || c > '\r'))
                return true;
            ++s;
            continue;
        }
        // One UTF-8 sequence: white space beyond ASCII (no-break space, ideographic space, ...).
        const int n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (end - s < n)
            return true;
        const QString ch = QString::fromUtf8(reinterpret_cast<const char*>(s), n);
        if (ch.isEmpty() || !ch.at(0).isSpace())
            return true;
        s += n;
    }
    return false;
}

void RepaintVisibleLines(TSynMemo* editor) {
    if (!editor)
        return;
    // Every visible line lies inside the viewport; one update covers top line .. top + lines in window.
    editor->viewport()->update();
}

bool SelectEditorLine(TSynMemo* editor, int line) {
    if (!editor || line < 1 || line > editor->lineCount())
        return false;
    const unsigned long l = static_cast<unsigned long>(line - 1);
    const long start = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, l);
    const long end = editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, l);
    editor->beginUpdate();
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), end);
    editor->endUpdate();
    return true;
}

void FocusEditor(TSynMemo* editor) {
    if (editor)
        editor->setFocus(Qt::OtherFocusReason);
}

long LongestLineCharacters(TSynMemo* editor, long atLeast) {
    if (!editor)
        return 0;
    const long len = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* d = reinterpret_cast<const char*>(editor->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (!d || len <= 0)
        return 0;
    long longest = 0;
    long start = 0;
    while (start <= len) {
        const void* nl = start < len ? std::memchr(d + start, '\n', size_t(len - start)) : nullptr;
        const long end = nl ? long(static_cast<const char*>(nl) - d) : len;
        long stop = end;
        if (stop > start && d[stop - 1] == '\r')
            --stop;
        if (stop - start > atLeast && stop - start > longest)
            longest = std::max(longest, long(editor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS,
                                                                   static_cast<unsigned long>(start), stop)));
        if (!nl)
            break;
        start = end + 1;
    }
    return longest > atLeast ? longest : 0;
}
