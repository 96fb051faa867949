/*
 * Keeps a document's state in step with its file and tells listeners when it changes. Reading a
 * file's bytes sets its form, which decides whether the first save must be confirmed; a finished
 * save then settles that form. The setters for name, kind, modified flag, encoding and line breaks
 * store first and signal afterwards, and an equal value stays silent, so a listener that sets the
 * same value again causes no loop.
 */
#include "platform/syn/lvDocument.h"

#include "qfUnits/IniStreams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct KindName {
    TDocumentKind kind;
    const char* name;
};
// None has no row, so it gives a null string. A kind added to the enum without a row here would do
// the same, and its name would read back as None.
constexpr std::array<KindName, 6> kKindNames = {{{TDocumentKind::Editor, "editor"},
                                                 {TDocumentKind::Project, "project"},
                                                 {TDocumentKind::Script, "script"},
                                                 {TDocumentKind::Console, "console"},
                                                 {TDocumentKind::Picture, "picture"},
                                                 {TDocumentKind::Browser, "browser"}}};

} // namespace

QString DocumentKindName(TDocumentKind kind) {
    for (const KindName& k : kKindNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return {};
}

TDocumentKind DocumentKindFromName(const QString& name) {
    // The comparison is exact: "editor" is found, "Editor" falls through to None.
    for (const KindName& k : kKindNames)
        if (name == QLatin1String(k.name))
            return k.kind;
    return TDocumentKind::None;
}

TDocument::TDocument(QObject* parent) : QObject(parent) {}

TDocument::~TDocument() = default;

void TDocument::SetFileName(const QString& value) {
    if (value == m_fileName)
        return;
    m_fileName = value;
    // The callback runs before the signal, and both already see the new name through FileName().
    if (OnFileNameChange)
        OnFileNameChange(this, value);
    emit fileNameChanged(value);
}

void TDocument::SetKind(TDocumentKind kind) {
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged(kind);
}

void TDocument::SetModified(bool m) {
    if (m == m_modified)
        return;
    m_modified = m;
    emit modifiedChanged(m);
}

void TDocument::SetEncoding(qfCodec::TTextEncoding e) {
    if (e == m_encoding)
        return;
    m_encoding = e;
    emit encodingChanged(e);
}

void TDocument::SetLineBreaks(qfCodec::TLineBreaks b) {
    if (b == m_lineBreaks)
        return;
    m_lineBreaks = b;
    emit lineBreaksChanged(b);
}

// Both are held as QPointer, so ownership stays with the caller; no signal tells of the change.
void TDocument::SetView(QObject* view, QObject* window) {
    m_view = view;
    m_window = window;
}

void TDocument::TakeFormatOf(const QByteArray& bytes) {
    // These two may signal before the flags below are renewed, so a listener still reads the NUL
    // and ASCII flags of the earlier bytes.
    SetEncoding(qfCodec::detectEncoding(bytes));
    SetLineBreaks(qfCodec::detectLineBreaks(bytes));
    m_hasNul = std::memchr(bytes.constData(), 0, size_t(bytes.size())) != nullptr;
    // The cast matters where char is signed: byte 0xE9 would be -23 and pass as ASCII. Empty input
    // counts as ASCII only, and so does "a", NUL, "b", which also sets the NUL flag.
    m_asciiOnly = std::none_of(bytes.cbegin(), bytes.cend(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    m_rewriteConfirmed = false;
}

bool TDocument::NeedsRewriteConfirmation() const {
    return !m_rewriteConfirmed && (m_hasNul || m_lineBreaks == qfCodec::TLineBreaks::Mixed);
}

void TDocument::FileWritten() {
    // Leaving Mixed is enough to end the question for line breaks; the NUL flag stays set, so that
    // case needs the confirmed flag, which holds until TakeFormatOf clears it.
    if (m_lineBreaks == qfCodec::TLineBreaks::Mixed)
        SetLineBreaks(qfCodec::TLineBreaks::CrLf);
    // Asked once: the file is now what the program writes, NUL bytes and all.
    if (m_hasNul)
        m_rewriteConfirmed = true;
}

// Signals go out midway through the copy: at fileNameChanged the kind and modified flag are still
// the old ones, so a listener can rely only on the value it is handed.
void TDocument::Assign(const TDocument& source) {
    if (&source == this)
        return;
    // The file name without the event; the listeners of the signals hear of every change.
    if (m_fileName != source.m_fileName) {
        m_fileName = source.m_fileName;
        emit fileNameChanged(m_fileName);
    }
    m_suggestedName = source.m_suggestedName;
    SetKind(source.m_kind);
    m_highlighter = source.m_highlighter;
    m_parser = source.m_parser;
    SetModified(source.m_modified);
    m_usesFtp = source.m_usesFtp;
    SetEncoding(source.m_encoding);
    SetLineBreaks(source.m_lineBreaks);
    m_hasNul = source.m_hasNul;
    m_rewriteConfirmed = source.m_rewriteConfirmed;
    m_asciiOnly = source.m_asciiOnly;
    m_diskStamp = source.m_diskStamp;
    m_missing = source.m_missing;
}

bool TDocument::SaveToIni(const QString& section, TIniStream& store) const {
    if (m_fileName.contains(u'\r') || m_fileName.contains(u'\n'))
        return false;
    // The key names are part of the stored format: after renaming one, existing project stores
    // would still hold the value under the old key.
    store.WriteString(section, QStringLiteral("File"), m_fileName);
    store.WriteInteger(section, QStringLiteral("HL"), m_highlighter);
    store.WriteInteger(section, QStringLiteral("Parser"), m_parser);
    store.WriteBool(section, QStringLiteral("UsesFTP"), m_usesFtp);
    return true;
}
