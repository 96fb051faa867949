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
    for (const KindName& k : kKindNames)
        if (name == QLatin1String(k.name))
            return k.kind;
    return TDocumentKind::None;
}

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

void TlvInfoSet::TakeFormatOf(const QByteArray& bytes) {
    m_encoding = qfCodec::detectEncoding(bytes);
    m_lineBreaks = qfCodec::detectLineBreaks(bytes);
    m_hasNul = std::memchr(bytes.constData(), 0, size_t(bytes.size())) != nullptr;
    m_asciiOnly = std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    m_rewriteConfirmed = false;
}

bool TlvInfoSet::NeedsRewriteConfirmation() const {
    return !m_rewriteConfirmed && (m_hasNul || m_lineBreaks == qfCodec::TLineBreaks::Mixed);
}

void TlvInfoSet::FileWritten() {
    if (m_lineBreaks == qfCodec::TLineBreaks::Mixed)
        m_lineBreaks = qfCodec::TLineBreaks::CrLf;
    // Asked once: the file is now what the program writes, NUL bytes and all.
    if (m_hasNul)
        m_rewriteConfirmed = true;
}

void TlvInfoSet::Assign(const TlvInfoSet& source) {
    if (&source == this)
        return;
    m_fileName = source.m_fileName;
    m_suggestedName = source.m_suggestedName;
    m_kind = source.m_kind;
    m_highlighter = source.m_highlighter;
    m_parser = source.m_parser;
    m_modified = source.m_modified;
    m_usesFtp = source.m_usesFtp;
    m_encoding = source.m_encoding;
    m_lineBreaks = source.m_lineBreaks;
    m_hasNul = source.m_hasNul;
    m_rewriteConfirmed = source.m_rewriteConfirmed;
    m_asciiOnly = source.m_asciiOnly;
    m_diskStamp = source.m_diskStamp;
    m_missing = source.m_missing;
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
