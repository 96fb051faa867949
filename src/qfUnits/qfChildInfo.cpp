/*
 * Keeps a project's file paths and text fields in an in-memory INI stream. The setters compare the
 * new value with what the getter returns before they write, and raise the modified flag only on a
 * difference. Text fields pass through EncodeComment on the way in and DecodeComment on the way
 * out, so a multi-line text occupies one INI line.
 */
#include "qfUnits/qfChildInfo.h"

namespace {
const QString kFiles = QStringLiteral("Files");
const QString kComment = QStringLiteral("Comment");

bool hasLineBreak(const QString& s) {
    return s.contains(u'\r') || s.contains(u'\n');
}
} // namespace

TqfChildInfo::TqfChildInfo(QObject* owner) : QObject(owner) {}

TqfChildInfo::~TqfChildInfo() = default;

bool TqfChildInfo::SetFileName(const QString& key, const QString& path) {
    if (hasLineBreak(path))
        return false;
    // The comparison has to come before WriteString, which would make both sides equal.
    if (path != GetFileName(key))
        m_modified = true;
    m_infoStream.WriteString(kFiles, key, path);
    return true;
}

QString TqfChildInfo::GetFileName(const QString& key) const {
    return m_infoStream.ReadString(kFiles, key, QString());
}

QString TqfChildInfo::EncodeComment(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += QStringLiteral("%n");
            // CR LF is one break and gives one marker: "a\r\nb" becomes "a%nb", not "a%n%nb".
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("%n");
        } else {
            out += c;
        }
    }
    return out;
}

QString TqfChildInfo::DecodeComment(const QString& stored) {
    QString out = stored;
    out.replace(QStringLiteral("%n"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    return out;
}

void TqfChildInfo::SetComment(const QString& key, const QString& text) {
    const QString stored = EncodeComment(text);
    // Compared in the form it reads back: "a\nb" and a stored "a%nb" are the same text.
    if (DecodeComment(stored) != GetComment(key))
        m_modified = true;
    m_infoStream.WriteString(kComment, key, stored);
}

QString TqfChildInfo::GetComment(const QString& key) const {
    return DecodeComment(m_infoStream.ReadString(kComment, key, QString()));
}

bool TqfChildInfo::RemoveSection(const QString& key) {
    // Looked up before the deletion, since the entry is gone afterwards and the result would be
    // false.
    const bool had = m_infoStream.ValueExists(kFiles, key);
    m_infoStream.DeleteKey(kFiles, key);
    m_infoStream.EraseSection(key);
    m_modified = true;
    return had;
}
