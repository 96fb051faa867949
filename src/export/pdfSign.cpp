/*
 * Turns the name of a sign into the single byte that stands for it. PdfSignChar strips trailing
 * hyphens and asks PdfSignLookup, which scans a fixed table without regard to case. A name not in
 * the table is read as an escaped character, a hexadecimal code or, failing both, as its own first
 * character.
 */
#include "export/pdfSign.h"

#include "export/_StrNum_.h"

#include <algorithm>
#include <array>

namespace {

struct Sign {
    const char* name;
    char ch;
};

// The size must match the list: a larger one would add elements with a null name.
constexpr std::array<Sign, 60> kSigns = {{
    {"Yes", '3'},
    {"BoldYes", '4'},
    {"No", '7'},
    {"BoldNo", '8'},
    {"PenUp", '0'},
    {"PenDown", '.'},
    {"NoPen", '/'},
    {"PenHead1", '1'},
    {"PenHead2", '2'},
    {"WriteDown", '-'},
    {"See", '+'},
    {"BlackSee", '*'},
    {"Telephone", '%'},
    {"PublicPhone", '&'},
    {"Airplane", '('},
    {"Mail", ')'},
    {"OK", ','},
    {"Wrong", '6'},
    {"Wait", '@'},
    {"FirstAid", ':'},
    {"OutlineFirstAid", '9'},
    {"Cutter", '$'},
    {"BlackCutter", '"'},
    {"CutUp", '#'},
    {"CutDown", '!'},
    {"Flower", '`'},
    {"BlackFlower", '_'},
    {"OutlineFlower", 'a'},
    {"bwFlower1", '^'},
    {"bwFlower2", 'c'},
    {"Cross", '='},
    {"ShadowCross", '>'},
    {"OutlineCross", '?'},
    {"Star", 'I'},
    {"BlackStar", 'H'},
    {"ShadowStar", 'P'},
    {"Star4", 'F'},
    {"Star6", 'V'},
    {"Star8", 'X'},
    {"Star12", 'Y'},
    {"CircleInStar", 'L'},
    {"CircleInBlackStar", 'K'},
    {"OutlineStar", 'M'},
    {"OutlineBlackStar", 'N'},
    {"BlackBox", 'n'},
    {"ShadowUpBox", 'p'},
    {"ShadowDownBox", 'o'},
    {"MotionUpBox", 'q'},
    {"MotionDownBox", 'r'},
    {"HalfBox", 'z'},
    {"TallBox", 'y'},
    {"ThinBox", 'x'},
    {"TriUp", 's'},
    {"TriDown", 't'},
    {"BlackCircle", 'l'},
    {"ShadowCircle", 'm'},
    {"HalfCircle", 'w'},
    {"StarInCircle", 'J'},
    {"cStarInCircle", 'b'},
    {"DriveCircle", '\''},
}};

} // namespace

int PdfSignLookup(QByteArrayView name) {
    for (const Sign& s : kSigns)
        if (name.compare(QByteArrayView(s.name), Qt::CaseInsensitive) == 0)
            return static_cast<unsigned char>(s.ch);
    return -1;
}

QByteArray PdfSignChar(QByteArrayView name) {
    // One character is always kept, so "See--" is looked up as "See" while "---" ends as "-" and
    // yields itself.
    while (name.size() > 1 && name.endsWith('-'))
        name.chop(1);
    if (name.isEmpty())
        return {};
    const int c = PdfSignLookup(name);
    if (c >= 0)
        return QByteArray(1, static_cast<char>(c));
    if (name[0] == '\\' && name.size() > 1)
        return QByteArray(1, name[1]);
    // Reads at most two digits, so "#4142" gives 0x41, and "#" alone gives a zero byte. The mask
    // is needed because letters beyond F count as more than 15: "G0" is 16 * 16 = 256, which is
    // cut to 0.
    if (name[0] == '#')
        return QByteArray(1, static_cast<char>(StrNum::Hexadecimal(name.sliced(1).first(
                                                   std::min<qsizetype>(2, name.size() - 1))) &
                                               0xFF));
    return QByteArray(1, name[0]);
}
