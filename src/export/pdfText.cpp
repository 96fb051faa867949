// The per-line loop of the PDF writer: inline commands in angle brackets (bold, italic, font colour
// and size, signs, page breaks, outline entries), HTML character entities, and the assembly of each
// line into content-stream operators.
#include "export/_StrNum_.h"
#include "export/pdfSign.h"
#include "export/pdfWriter.h"
#include "qfUnits/qfCodec.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace {

struct Entity {
    const char* name;
    unsigned char ch;
};

// The clean HTML exporter writes these for the characters of the document; reading them back gives
// the Windows-1252 byte. Two follow what that exporter writes rather than HTML: "&shy;" stands for
// the not sign 0xAC, and the division sign is "&divide" without a semicolon.
constexpr std::array<Entity, 99> kEntities = {{
    {"&amp;", '&'},     {"&lt;", '<'},      {"&gt;", '>'},      {"&quot;", '"'},    {"&trade;", 0x99},
    {"&copy;", 0xA9},   {"&reg;", 0xAE},    {"&Agrave;", 0xC0}, {"&Aacute;", 0xC1}, {"&Acirc;", 0xC2},
    {"&Atilde;", 0xC3}, {"&Auml;", 0xC4},   {"&Aring;", 0xC5},  {"&AElig;", 0xC6},  {"&Ccedil;", 0xC7},
    {"&Egrave;", 0xC8}, {"&Eacute;", 0xC9}, {"&Ecirc;", 0xCA},  {"&Euml;", 0xCB},   {"&Igrave;", 0xCC},
    {"&Iacute;", 0xCD}, {"&Icirc;", 0xCE},  {"&Iuml;", 0xCF},   {"&ETH;", 0xD0},    {"&Ntilde;", 0xD1},
    {"&Ograve;", 0xD2}, {"&Oacute;", 0xD3}, {"&Ocirc;", 0xD4},  {"&Otilde;", 0xD5}, {"&Ouml;", 0xD6},
    {"&Oslash;", 0xD8}, {"&Ugrave;", 0xD9}, {"&Uacute;", 0xDA}, {"&Ucirc;", 0xDB},  {"&Uuml;", 0xDC},
    {"&Yacute;", 0xDD}, {"&THORN;", 0xDE},  {"&szlig;", 0xDF},  {"&agrave;", 0xE0}, {"&aacute;", 0xE1},
    {"&acirc;", 0xE2},  {"&atilde;", 0xE3}, {"&auml;", 0xE4},   {"&aring;", 0xE5},  {"&aelig;", 0xE6},
    {"&ccedil;", 0xE7}, {"&egrave;", 0xE8}, {"&eacute;", 0xE9}, {"&ecirc;", 0xEA},  {"&euml;", 0xEB},
    {"&igrave;", 0xEC}, {"&iacute;", 0xED}, {"&icirc;", 0xEE},  {"&iuml;", 0xEF},   {"&eth;", 0xF0},
    {"&ntilde;", 0xF1}, {"&ograve;", 0xF2}, {"&oacute;", 0xF3}, {"&ocirc;", 0xF4},  {"&otilde;", 0xF5},
    {"&ouml;", 0xF6},   {"&oslash;", 0xF8}, {"&ugrave;", 0xF9}, {"&uacute;", 0xFA}, {"&ucirc;", 0xFB},
    {"&uuml;", 0xFC},   {"&yacute;", 0xFD}, {"&thorn;", 0xFE},  {"&yuml;", 0xFF},   {"&iexcl;", 0xA1},
    {"&cent;", 0xA2},   {"&pound;", 0xA3},  {"&curren;", 0xA4}, {"&yen;", 0xA5},    {"&brvbar;", 0xA6},
    {"&sect;", 0xA7},   {"&uml;", 0xA8},    {"&ordf;", 0xAA},   {"&laquo;", 0xAB},  {"&shy;", 0xAC},
    {"&macr;", 0xAF},   {"&deg;", 0xB0},    {"&plusmn;", 0xB1}, {"&sup2;", 0xB2},   {"&sup3;", 0xB3},
    {"&acute;", 0xB4},  {"&micro;", 0xB5},  {"&middot;", 0xB7}, {"&cedil;", 0xB8},  {"&sup1;", 0xB9},
    {"&ordm;", 0xBA},   {"&raquo;", 0xBB},  {"&frac14;", 0xBC}, {"&frac12;", 0xBD}, {"&frac34;", 0xBE},
    {"&iquest;", 0xBF}, {"&times;", 0xD7},  {"&divide", 0xF7},  {"&euro;", 0x80},
}};

struct NamedColor {
    const char* name;
    int r, g, b;
};

constexpr std::array<NamedColor, 15> kColors = {{
    {"RED", 255, 0, 0},
    {"GREEN", 0, 255, 0},
    {"BLUE", 0, 0, 255},
    {"BLACK", 0, 0, 0},
    {"WHITE", 255, 255, 255},
    {"YELLOW", 255, 255, 0},
    {"CYAN", 0, 255, 255},
    {"GRAY", 128, 128, 128},
    {"BROWN", 128, 0, 0},
    {"LTRED", 255, 64, 64},
    {"LTGREEN", 128, 255, 128},
    {"LTBLUE", 64, 64, 255},
    {"MAGENTA", 255, 0, 255},
    {"ORANGE", 255, 128, 0},
    {"TEAL", 0, 127, 127},
}};

constexpr int kMaxOutlines = 250;
constexpr int kMaxOutlineTitle = 60;

bool onlyBlanks(QByteArrayView s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// A command in angle brackets starting at `start` (the "<"): its text and the position behind it.
// "<!...->" is the comment form; in the plain form a doubled ">>" stands for a ">" inside the text.
// Without its closing delimiter a command runs to the end of the piece.
void scanCommand(const QByteArray& s, qsizetype start, QByteArray& content, qsizetype& end) {
    const qsizetype n = s.size();
    content.clear();
    if (start + 1 < n && s[start + 1] == '!') {
        const qsizetype close = s.indexOf("->", start + 2);
        if (close < 0) {
            content = s.mid(start + 2);
            end = n;
        } else {
            content = s.mid(start + 2, close - start - 2);
            end = close + 2;
        }
        return;
    }
    qsizetype j = start + 1;
    for (;;) {
        const qsizetype gt = s.indexOf('>', j);
        if (gt < 0) {
            content.append(s.constData() + j, n - j);
            end = n;
            return;
        }
        content.append(s.constData() + j, gt - j);
        if (gt + 1 < n && s[gt + 1] == '>') {
            content += '>';
            j = gt + 2;
            continue;
        }
        end = gt + 1;
        return;
    }
}

// The first command of a piece: "<<" is an escaped "<", not a command.
bool firstCommand(const QByteArray& s, qsizetype& start, qsizetype& end, QByteArray& content) {
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != '<')
            continue;
        if (i + 1 < n && s[i + 1] == '<') {
            ++i;
            continue;
        }
        start = i;
        scanCommand(s, i, content, end);
        return true;
    }
    return false;
}

bool startsWithNoCase(QByteArrayView s, QByteArrayView prefix) {
    return s.size() >= prefix.size() && s.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The value of `name` in a command's text: found without regard to case after a blank, then blanks,
// tabs and "=" skipped; a quoted value runs to the closing quote, any other to the next blank or tab.
QByteArray attribute(QByteArrayView command, QByteArrayView name) {
    // Searched as in " " + command, so the name also matches at the very start of the command.
    const qsizetype n = command.size();
    const qsizetype len = name.size();
    qsizetype pos = -1;
    for (qsizetype i = 0; i + len <= n; ++i) {
        if ((i == 0 || command[i - 1] == ' ') &&
            command.sliced(i, len).compare(name, Qt::CaseInsensitive) == 0) {
            pos = i;
            break;
        }
    }
    if (pos < 0)
        return {};
    qsizetype p = pos + len;
    while (p < n && (command[p] == ' ' || command[p] == '\t'))
        ++p;
    while (p < n && command[p] == '=')
        ++p;
    while (p < n && (command[p] == ' ' || command[p] == '\t'))
        ++p;
    if (p < n && command[p] == '"') {
        const qsizetype close = command.indexOf('"', p + 1);
        return (close < 0 ? command.sliced(p + 1) : command.sliced(p + 1, close - p - 1)).toByteArray();
    }
    qsizetype q = p;
    while (q < n && command[q] != ' ' && command[q] != '\t')
        ++q;
    return command.sliced(p, q - p).toByteArray();
}

QByteArray unquoteTrim(QByteArray v) {
    if (v.startsWith('"'))
        v.remove(0, 1);
    if (v.endsWith('"'))
        v.chop(1);
    return v.trimmed();
}

inline bool isSpecial(char c) {
    switch (c) {
    case '\r':
    case '\n':
    case '\t':
    case '\f':
    case '<':
    case '(':
    case ')':
    case '\\':
        return true;
    default:
        return false;
    }
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The length of an entity ("&name;", "&#n;") starting at `at`, or 1 where none starts there.
qsizetype entityLength(const QByteArray& s, qsizetype at) {
    const qsizetype limit = std::min(s.size(), at + 10);
    for (qsizetype k = at + 1; k < limit; ++k) {
        const char c = s[k];
        if (c == ';')
            return k > at + 1 ? k - at + 1 : 1;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#'))
            return 1;
    }
    return 1;
}

} // namespace

QByteArray TPdfWriter::replaceEntities(const QByteArray& text) {
    if (!text.contains('&'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] == '&') {
            // Only the names sharing the letter after "&" are compared.
            static const std::array<QList<int>, 128> kByLetter = [] {
                std::array<QList<int>, 128> t;
                for (int k = 0; k < static_cast<int>(kEntities.size()); ++k)
                    t[static_cast<unsigned char>(kEntities[k].name[1])].append(k);
                return t;
            }();
            const QByteArrayView rest = QByteArrayView(text).sliced(i);
            bool matched = false;
            const auto letter = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0u;
            for (int k : kByLetter[letter < 128 ? letter : 0]) {
                const Entity& e = kEntities[k];
                const QByteArrayView name(e.name);
                if (rest.startsWith(name)) {
                    out += static_cast<char>(e.ch);
                    i += name.size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
            out += text[i++];
            continue;
        }
        qsizetype amp = text.indexOf('&', i);
        if (amp < 0)
            amp = n;
        out.append(text.constData() + i, amp - i);
        i = amp;
    }
    return out;
}

void TPdfWriter::setSize(qint64 size) {
    // Sizes outside 1..1000 points make no sense on a page and would overflow the old 16-bit value.
    m_fontSize = static_cast<int>(std::clamp<qint64>(size, 1, 1000));
    m_leading = PdfLeading(m_fontSize);
}

void TPdfWriter::applyColor(QByteArray value) {
    value = unquoteTrim(std::move(value));
    if (value.size() == 7 && value[0] == '#' && std::all_of(value.begin() + 1, value.end(), isHex)) {
        m_color = {StrNum::Hexadecimal(value.mid(1, 2)), StrNum::Hexadecimal(value.mid(3, 2)),
                   StrNum::Hexadecimal(value.mid(5, 2))};
        return;
    }
    const QByteArray upper = value.toUpper();
    for (const NamedColor& c : kColors)
        if (upper == c.name) {
            m_color = {c.r, c.g, c.b};
            return;
        }
}

void TPdfWriter::applySize(QByteArray value) {
    value = unquoteTrim(std::move(value));
    if (value.isEmpty())
        return;
    const qint64 size = m_fontSize;
    auto percentOf = [size](qint64 n) {
        return StrNum::RoundEven(static_cast<double>(size) * static_cast<double>(n) / 100.0);
    };
    if (value[0] == '+' || value[0] == '-') {
        const QByteArray rest = value.mid(1);
        qint64 amount;
        if (rest.isEmpty())
            amount = 1;
        else if (rest.endsWith('%')) {
            const qint64 n = StrNum::WholeNumber(rest.chopped(1));
            amount = n == 0 ? 0 : percentOf(n);
        } else
            amount = StrNum::WholeNumber(rest);
        setSize(value[0] == '+' ? size + amount : size - amount);
    } else if (value.endsWith('%')) {
        const qint64 n = StrNum::WholeNumber(value.chopped(1));
        if (n != 0)
            setSize(percentOf(n));
    } else {
        setSize(StrNum::WholeNumber(value));
    }
}

QByteArray TPdfWriter::fontCommand(QByteArrayView command) {
    m_colorStack.append(m_color);
    m_sizeStack.append(m_fontSize);
    applyColor(attribute(command, "COLOR"));
    applySize(attribute(command, "POINTSIZE"));
    return PdfColorOperator() + ' ' + PdfFontOperator() + ' ' + StrNum::Decimal(m_leading) + " TL";
}

QByteArray TPdfWriter::endFontCommand() {
    QByteArray ops;
    if (!m_sizeStack.isEmpty()) {
        setSize(m_sizeStack.takeLast());
        ops = PdfFontOperator() + ' ' + StrNum::Decimal(m_leading) + " TL";
    }
    ops += ' ';
    if (!m_colorStack.isEmpty()) {
        m_color = m_colorStack.takeLast();
        ops += PdfColorOperator();
    }
    return ops;
}

QByteArray TPdfWriter::signOperators(QByteArrayView name) {
    const QByteArray ch = PdfSignChar(name);
    if (ch.isEmpty() || m_signFontNumber == 0)
        return {};
    QByteArray ops = "/F" + StrNum::Decimal(m_signFontNumber) + ' ' + StrNum::Decimal(m_fontSize) + " Tf (";
    const auto c = static_cast<unsigned char>(ch[0]);
    if (c == '(' || c == ')' || c == '\\') {
        ops += '\\';
        ops += ch;
    } else if (c < 0x20) {
        // Control characters go in octal: a raw CR would end the content line (and read as LF).
        ops += '\\' + QByteArray::number(c, 8).rightJustified(3, '0');
    } else {
        ops += ch;
    }
    ops += ") Tj " + PdfFontOperator();
    return ops;
}

bool TPdfWriter::commandOperators(QByteArrayView command, QByteArray& ops) {
    const QByteArray upper = command.toByteArray().toUpper();
    auto style = [&](int delta, bool add) {
        m_style = add ? (m_style | delta) : (m_style - delta);
        ops = PdfFontOperator();
        return true;
    };
    if (upper == "B")
        return style(1, true);
    if (upper == "I")
        return style(2, true);
    if (upper == "BI" || upper == "IB")
        return style(3, true);
    if (upper == "/B")
        return style(1, false);
    if (upper == "/I")
        return style(2, false);
    if (upper == "/BI" || upper == "/IB")
        return style(3, false);
    if (upper.startsWith("S.")) {
        ops = signOperators(command.sliced(2));
        return true;
    }
    if (upper.startsWith("FONT")) {
        ops = fontCommand(command);
        return true;
    }
    if (upper == "/FONT") {
        ops = endFontCommand();
        return true;
    }
    return false;
}

QByteArray TPdfWriter::convert(const QByteArray& piece, qsizetype& restStart, bool& formFeed) {
    // The line is collected as alternating pieces: escaped text for a string, then the operators of
    // a command, then text again, and so on. Strings are only put together in assemble(), so nothing
    // the text holds (a "(" at its end, a backslash before a command) can leave one open.
    QList<QByteArray> parts(1);
    parts.back().reserve(piece.size() + 16);
    restStart = -1;
    formFeed = false;
    const qsizetype n = piece.size();
    QByteArray command, ops;
    // Wrapping: characters of a monospaced font are 0.6 em wide. A line breaks before the character
    // that would cross the frame's right edge, but only after one character of its own, so a frame
    // narrower than a character still makes progress.
    const int frames = std::max(1, settings.framesPerPage);
    const double frameWidth = double(settings.paperWidth - m_left - m_right) / frames;
    const bool wrap = settings.wrapLines && frameWidth > 0;
    qsizetype shown = 0;
    m_lineWidth = 0;
    if (m_continues) {
        parts.back() += kPdfContinuationMark;
        m_lineWidth = 0.6 * m_fontSize;
        m_continues = false;
    }
    // True (and the rest marked as a continuation) when a character of width `w` no longer fits.
    const auto breaksBefore = [&](double w, qsizetype at) {
        if (!wrap || shown == 0 || m_lineWidth + w <= frameWidth + 0.01)
            return false;
        restStart = at;
        m_continues = true;
        return true;
    };
    for (qsizetype i = 0; i < n;) {
        QByteArray& out = parts.back();
        const char c = piece[i];
        switch (c) {
        case '\r':
            restStart = i + 1;
            return assemble(parts);
        case '\n':
            ++i;
            continue;
        case '\t': {
            const double w = 0.6 * m_fontSize * settings.tabWidth;
            if (breaksBefore(w, i))
                return assemble(parts);
            out += StrNum::Repeat(" ", settings.tabWidth);
            m_lineWidth += w;
            ++shown;
            ++i;
            continue;
        }
        case '\f':
            if (settings.formFeedNewPage) {
                restStart = i + 1;
                formFeed = true;
                return assemble(parts);
            }
            ++i;
            continue;
        case '<': {
            if (i + 1 < n && piece[i + 1] == '<') {
                if (breaksBefore(0.6 * m_fontSize, i))
                    return assemble(parts);
                out += '<';
                m_lineWidth += 0.6 * m_fontSize;
                ++shown;
                i += 2;
                continue;
            }
            qsizetype end = 0;
            scanCommand(piece, i, command, end);
            if (commandOperators(command, ops)) {
                parts.append(ops);
                parts.append(QByteArray());
                i = end;
            } else {
                if (breaksBefore(0.6 * m_fontSize, i))
                    return assemble(parts);
                out += '<';
                m_lineWidth += 0.6 * m_fontSize;
                ++shown;
                ++i;
            }
            continue;
        }
        case '(':
        case ')':
        case '\\':
            if (breaksBefore(0.6 * m_fontSize, i))
                return assemble(parts);
            out += '\\';
            out += c;
            m_lineWidth += 0.6 * m_fontSize;
            ++shown;
            ++i;
            continue;
        default: {
            // Plain text goes over in runs up to the next character that needs attention or the
            // frame's edge; an entity is one character.
            const double w = 0.6 * m_fontSize;
            qsizetype j = i;
            while (j < n && !isSpecial(piece[j])) {
                const qsizetype len = m_entities && piece[j] == '&' ? entityLength(piece, j) : 1;
                if (breaksBefore(w, j)) {
                    out.append(piece.constData() + i, j - i);
                    return assemble(parts);
                }
                m_lineWidth += w;
                ++shown;
                j += len;
            }
            out.append(piece.constData() + i, j - i);
            i = j;
        }
        }
    }
    return assemble(parts);
}

QByteArray TPdfWriter::assemble(const QList<QByteArray>& parts) {
    // `parts` alternates text (even indices, already escaped) and operators (odd indices). Each text
    // that shows anything becomes a string with its Tj, the operators stand between them as they are,
    // all separated by one blank; a line that shows a string starts with T*. A line without text and
    // commands is the one-operator form "()'", which moves down a line and shows nothing.
    if (parts.size() == 1 && parts[0].isEmpty())
        return "()'";
    QByteArray t;
    bool first = true;
    bool shows = false;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QByteArray& p = parts[k];
        const bool isText = k % 2 == 0;
        if (isText && p.isEmpty())
            continue;
        if (!first)
            t += ' ';
        first = false;
        if (isText) {
            t.append('(').append(p).append(") Tj");
            shows = true;
        } else {
            t += p;
            shows = shows || p.contains(" Tj");
        }
    }
    if (shows)
        t.prepend("T* ");
    return t;
}

void TPdfWriter::writePiece(QByteArray piece, bool entities) {
    const int textLimit = settings.paperHeight - m_top;
    m_entities = entities;
    m_continues = false;
    bool first = true;
    while (first || !piece.isEmpty()) {
        first = false;
        if (m_frame == 0)
            m_pageStreamStart = PdfStartPage();

        // Only the first command of a piece is looked at for a page break or an outline entry.
        qsizetype start = 0, end = 0;
        QByteArray command;
        if (firstCommand(piece, start, end, command)) {
            if (startsWithNoCase(command, "PAGEBREAK")) {
                const QByteArray rest = piece.left(start) + piece.mid(end);
                piece = onlyBlanks(rest) ? QByteArray("\f") : piece.left(start) + '\f' + piece.mid(end);
            } else if (startsWithNoCase(command, "OUTLINE")) {
                const QByteArray title = attribute(command, "OUTLINE").trimmed().left(kMaxOutlineTitle);
                if (!title.isEmpty() && m_outlines.size() < kMaxOutlines)
                    m_outlines.append({m_pageCount, qfCodec::decode(title)});
                piece = piece.left(start) + piece.mid(end);
                if (onlyBlanks(piece))
                    return;
            }
        }

        qsizetype restStart = -1;
        bool formFeed = false;
        QByteArray text = convert(piece, restStart, formFeed);
        if (entities)
            text = replaceEntities(text);
        PdfWriteLine(text);
        m_fill += m_leading;
        if (m_fill + m_leading > textLimit || formFeed)
            PdfNextFrame(m_pageStreamStart);
        piece = restStart >= 0 ? piece.mid(restStart) : QByteArray();
    }
}

void TPdfWriter::TextToPdf(const QStringList& lines, const QString& fileName, bool entities,
                           const QString& title, QSize paper) {
    PdfResetSettings();
    if (paper.width() >= 72 && paper.height() >= 72) {
        settings.paperWidth = paper.width();
        settings.paperHeight = paper.height();
    }
    settings.title = title.isEmpty() ? QFileInfo(fileName).fileName() : title;
    try {
        PdfBeginDocument(fileName);
        PdfWriteHeader();
        for (const QString& l : lines)
            writePiece(qfCodec::encode(l), entities);
        // A PDF without pages is refused by common viewers; an empty document prints one blank page.
        if (m_pageCount == 0)
            m_pageStreamStart = PdfStartPage();
        if (m_frame != 0)
            PdfEndPage(m_pageStreamStart);
        PdfFinishDocument();
    } catch (...) {
        m_file.reset(); // discard the partial file; an older file of that name stays untouched
        throw;
    }
}

void TextToPdf(const QStringList& lines, const QString& fileName, bool replaceEntities, const QString& title,
               QSize paper) {
    TPdfWriter writer;
    writer.TextToPdf(lines, fileName, replaceEntities, title, paper);
}

QList<QPair<QByteArray, unsigned char>> PdfEntityTable() {
    QList<QPair<QByteArray, unsigned char>> out;
    out.reserve(qsizetype(kEntities.size()));
    for (const Entity& e : kEntities)
        out.append({QByteArray(e.name), e.ch});
    return out;
}
