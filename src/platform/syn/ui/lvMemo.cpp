#include "platform/syn/ui/lvMemo.h"

#include "qfUnits/IniStreams.h"

TlvInfoSet::TlvInfoSet(TlvMemo* memo) {
    Q_UNUSED(memo);
}

TlvInfoSet::~TlvInfoSet() = default;

void TlvInfoSet::SetFileName(const QString& value) {
    if (value == m_fileName)
        return;
    m_fileName = value;
    if (OnFileNameChange)
        OnFileNameChange(this, value);
}

void TlvInfoSet::Assign(const TlvInfoSet& source) {
    if (&source == this)
        return;
    m_fileName = source.m_fileName;
    m_highlighter = source.m_highlighter;
    m_parser = source.m_parser;
    m_modified = source.m_modified;
    m_usesFtp = source.m_usesFtp;
}

bool TlvInfoSet::SaveToIni(const QString& section, TIniStream& store) const {
    if (m_fileName.contains(u'\r') || m_fileName.contains(u'\n'))
        return false;
    store.WriteString(section, QStringLiteral("File"), m_fileName);
    store.WriteInteger(section, QStringLiteral("HL"), m_highlighter);
    store.WriteInteger(section, QStringLiteral("Parser"), m_parser);
    store.WriteBool(section, QStringLiteral("UsesFTP"), m_usesFtp);
    return true;
}

TlvMemo::TlvMemo(QWidget* parent) : TSynMemo(parent), m_infoSet(std::make_unique<TlvInfoSet>(this)) {}

TlvMemo::~TlvMemo() = default;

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
