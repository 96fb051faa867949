/*
 * Checks words against one open hunspell dictionary and offers suggestions. Opening builds the
 * handle and its encoding in a separate object that is handed over only once it is complete;
 * checking, suggesting and adding then convert each word through that encoding. With no dictionary
 * open every word passes as correct. Words the encoding cannot hold go to m_ignored, which closing
 * the dictionary does not clear.
 */
#include "mainwindow/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.h>

struct TSpellChecker::Impl {
    Hunhandle* h = nullptr;
    QByteArray encoding;
    ~Impl() {
        if (h)
            Hunspell_destroy(h);
    }
    // `ok` turns false when a character has no place in the dictionary's encoding. If Qt does not
    // know the encoding's name, the word goes out as UTF-8 and counts as encoded.
    QByteArray encode(const QString& s, bool* ok) const {
        QStringEncoder enc(encoding.constData());
        if (!enc.isValid()) {
            *ok = true;
            return s.toUtf8();
        }
        QByteArray b = enc.encode(s);
        *ok = !enc.hasError();
        return b;
    }
    QString decode(const char* s) const {
        QStringDecoder dec(encoding.constData());
        return dec.isValid() ? dec.decode(QByteArray(s)) : QString::fromUtf8(s);
    }
};

TSpellChecker::TSpellChecker() = default;
// Defined here because destroying the owned Impl needs its full type.
TSpellChecker::~TSpellChecker() = default;

bool TSpellChecker::OpenDictionary(const QString& affPath, const QString& dicPath) {
    // Closing comes first, so a failed open leaves no dictionary rather than the previous one.
    CloseDictionary();
    // hunspell reads the files itself and does not report a missing one; check first.
    if (!QFileInfo(affPath).isFile() || !QFileInfo(dicPath).isFile())
        return false;
    auto impl = std::make_unique<Impl>();
    impl->h = Hunspell_create(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    if (!impl->h)
        return false;
    const char* enc = Hunspell_get_dic_encoding(impl->h);
    impl->encoding = enc && *enc ? QByteArray(enc) : QByteArray("UTF-8");
    // hunspell names Latin-1 "ISO8859-1"; the codec registry wants the dash.
    if (impl->encoding.startsWith("ISO8859-"))
        impl->encoding.insert(3, '-');
    // WORDCHARS of the affix file, in its encoding: hunspell's own tokenizer reads words with them.
    m_wordChars.clear();
    QFile aff(affPath);
    if (aff.open(QIODevice::ReadOnly)) {
        QStringDecoder dec(impl->encoding.constData());
        while (!aff.atEnd()) {
            const QByteArray line = aff.readLine(64 * 1024).trimmed();
            // Byte 9 follows the nine letters of the keyword and must be a blank, so a longer
            // keyword with the same start is not taken. For "WORDCHARS 012" the value starts at
            // byte 10 and gives "012".
            if (!line.startsWith("WORDCHARS") || line.size() < 10 ||
                (line.at(9) != ' ' && line.at(9) != '\t'))
                continue;
            const QByteArray chars = line.mid(10).trimmed().split(' ').value(0).split('\t').value(0);
            m_wordChars = dec.isValid() ? dec.decode(chars) : QString::fromUtf8(chars);
            break;
        }
    }
    d = std::move(impl);
    m_name = QFileInfo(dicPath).completeBaseName();
    return true;
}

// The first folder whose pair of files opens wins. An empty folder list leaves the current
// dictionary open, while a failed attempt has already closed it.
bool TSpellChecker::OpenLanguage(const QStringList& folders, const QString& language) {
    for (const QString& f : folders) {
        const QDir dir(f);
        if (OpenDictionary(dir.filePath(language + ".aff"), dir.filePath(language + ".dic")))
            return true;
    }
    return false;
}

void TSpellChecker::CloseDictionary() {
    d.reset();
    m_name.clear();
    m_wordChars.clear();
}

bool TSpellChecker::IsOpen() const {
    return d && d->h;
}

bool TSpellChecker::Check(const QString& word) const {
    // The ignored words are looked up before encoding, since those that cannot be encoded would
    // otherwise fail below.
    if (!IsOpen() || word.isEmpty() || m_ignored.contains(word))
        return true;
    bool ok = false;
    const QByteArray w = d->encode(word, &ok);
    if (!ok)
        return false; // a character the dictionary's code page lacks cannot be a known word
    return Hunspell_spell(d->h, w.constData()) != 0;
}

QStringList TSpellChecker::Suggest(const QString& word) const {
    QStringList out;
    if (!IsOpen() || word.isEmpty())
        return out;
    bool ok = false;
    const QByteArray w = d->encode(word, &ok);
    if (!ok)
        return out;
    char** list = nullptr;
    const int n = Hunspell_suggest(d->h, &list, w.constData());
    // A word the dictionary reads with its full stop ("Fehlren." at a sentence's end) is offered
    // words without it; a suggestion takes the word's place, so it keeps the stops the word had.
    qsizetype stops = 0;
    // "Fehlren." gives one stop and the tail ".", so "Fehler" becomes "Fehler." and a suggestion
    // already ending in a stop is unchanged. Without stops the tail is empty, which every string
    // ends with.
    while (stops < word.size() && word.at(word.size() - 1 - stops) == QLatin1Char('.'))
        ++stops;
    const QString tail = word.right(stops);
    for (int i = 0; i < n; ++i) {
        QString s = d->decode(list[i]);
        if (!s.endsWith(tail))
            s += tail;
        // Two suggestions can become equal once the tail is added, so the test runs on the
        // finished text.
        if (!out.contains(s))
            out << s;
    }
    if (list)
        Hunspell_free_list(d->h, &list, n);
    return out;
}

// Hunspell keeps an added word only in the open handle, so it is gone after closing; the
// dictionary file is not changed.
void TSpellChecker::AddWord(const QString& word) {
    if (!IsOpen() || word.isEmpty())
        return;
    bool ok = false;
    const QByteArray w = d->encode(word, &ok);
    if (ok)
        Hunspell_add(d->h, w.constData());
    else
        m_ignored << word;
}

bool TSpellChecker::ShouldCheck(const QString& word) const {
    if (word.isEmpty())
        return false;
    if ((Options & soIgnoreSingleChars) && word.size() == 1)
        return false;
    // One digit anywhere is enough to skip the word, as in "A4".
    if (Options & soIgnoreWordsWithNumbers)
        for (QChar c : word)
            if (c.isDigit())
                return false;
    return true;
}

// Apostrophe, backtick and acute accent count as parts of a word. Being static, this test does not
// see the open dictionary's own m_wordChars.
bool TSpellChecker::IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'\'' || c == u'`' || c == QChar(0x00B4);
}
