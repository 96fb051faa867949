// The standard units scripts rely on: system and string routines, mathematics, date functions,
// exceptions and the classes unit (TStringList, TFileStream, TMemoryStream).
#include "PascalScript.h"
#include "psCompiler.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ps {

namespace {

using Ctx = CallContext;

// The string argument where it lies (valid for the call; copy it before changing the arguments).
const std::string& S(Ctx& c, int i) {
    return strOf(c.arg(i));
}
void retS(Ctx& c, const std::string& s) {
    c.result() = Value::ofStr(s);
}
// Raises a script exception by class name. The name is plain text here, so it has to match one of
// the exception classes that registerSystemUnits declares further down, such as EConvertError or
// EStringListError.
[[noreturn]] void raise(const std::string& cls, const std::string& msg) {
    throw ScriptRaise{cls, msg};
}

// Changes only the 26 ASCII letters and leaves other bytes as they are, so the result has the same
// length as the input. StringReplace depends on that when it uses positions found in an
// upper-cased copy to cut the original text.
std::string upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 32);
    return s;
}
std::string lowerS(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch + 32);
    return s;
}

// Reads a whole string as a decimal or hexadecimal integer. Leading blanks and one sign are
// accepted, but anything left over after the digits, even a blank, makes it fail. On failure out
// is not written, so callers must test the result before they use the value.
bool parseInt(const std::string& in, int64_t& out) {
    size_t i = 0, n = in.size();
    while (i < n && (in[i] == ' ' || in[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < n && (in[i] == '+' || in[i] == '-'))
        neg = in[i++] == '-';
    uint64_t v = 0;
    bool any = false;
    // Hexadecimal is announced by $, x or 0x, so "$1F", "x1F" and "0x1F" all give 31. The sign
    // comes before the prefix: "-$10" gives -16. A lone "0" followed by something else stays on
    // the decimal path.
    if (i < n && (in[i] == '$' || in[i] == 'x' || in[i] == 'X' ||
                  (in[i] == '0' && i + 1 < n && (in[i + 1] == 'x' || in[i + 1] == 'X')))) {
        i += in[i] == '0' ? 2 : 1;
        for (; i < n && std::isxdigit(static_cast<unsigned char>(in[i])); ++i) {
            // Setting bit 32 folds A-F onto a-f, so 'F' becomes 'f' and yields 15. The isxdigit
            // test in the loop guarantees that no other letters get here.
            const int d =
                std::isdigit(static_cast<unsigned char>(in[i])) ? in[i] - '0' : (in[i] | 32) - 'a' + 10;
            // Multiplying by 16 must not push bits out at the top. Sixteen F digits still pass,
            // because after fifteen of them v equals exactly UINT64_MAX >> 4; a seventeenth is
            // refused.
            if (v > (UINT64_MAX >> 4))
                return false;
            v = v * 16 + uint64_t(d);
            any = true;
        }
    } else {
        for (; i < n && std::isdigit(static_cast<unsigned char>(in[i])); ++i) {
            // Leaves room for the largest possible next digit, so v * 10 + 9 cannot wrap around.
            // The exact signed limit is checked once after the loop.
            if (v > (UINT64_MAX - 9) / 10)
                return false;
            v = v * 10 + uint64_t(in[i] - '0');
            any = true;
        }
        // The negative range reaches one further than the positive one: "-9223372036854775808" is
        // accepted, while the same digits without the sign are refused.
        if (v > uint64_t(INT64_MAX) + (neg ? 1 : 0))
            return false;
    }
    // any rejects input with no digits, such as "", "-" or "$"; the position test rejects trailing
    // text such as "12a".
    if (!any || i != n)
        return false;
    // The negation is done on the unsigned value, because negating the lowest 64-bit integer as a
    // signed number would overflow.
    out = neg ? int64_t(0 - v) : int64_t(v);
    return true;
}

// Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 prints as 0.3. Format's
// %g and VarToStr use this routine too, so a change here shows in all of them.
std::string floatToStr(double d) {
    if (std::isnan(d))
        return "Nan";
    if (std::isinf(d))
        return d > 0 ? "+Inf" : "-Inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s = buf;
    const size_t e = s.find('e');
    if (e != std::string::npos) {
        // 1.5e-05 -> 1.5E-5, the class library's form
        std::string mant = s.substr(0, e);
        std::string ex = s.substr(e + 1);
        const bool neg = !ex.empty() && ex[0] == '-';
        if (!ex.empty() && (ex[0] == '-' || ex[0] == '+'))
            ex.erase(0, 1);
        // Strips the zero padding printf puts into exponents but keeps at least one digit. With
        // the plus sign dropped as well, 1e+20 comes out as 1E20.
        while (ex.size() > 1 && ex[0] == '0')
            ex.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + ex;
    }
    return s;
}

// Groups the digits before the decimal point in threes and passes the fraction through unchanged:
// "-1234567.50" becomes "-1,234,567.50".
std::string withThousands(const std::string& digits) {
    std::string intPart = digits, rest;
    const size_t dot = digits.find('.');
    if (dot != std::string::npos) {
        intPart = digits.substr(0, dot);
        rest = digits.substr(dot);
    }
    std::string sign;
    // The sign is taken off before counting, since it would otherwise count as a digit and
    // "-123456" would turn into "-,123,456".
    if (!intPart.empty() && intPart[0] == '-') {
        sign = "-";
        intPart.erase(0, 1);
    }
    std::string out;
    for (size_t i = 0; i < intPart.size(); ++i) {
        // A comma goes where the number of digits still to come is a multiple of three. For
        // "1234567" that is before index 1 (six left) and index 4 (three left); the test of i
        // keeps one from leading the number.
        if (i && (intPart.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(intPart[i]);
    }
    return sign + out + rest;
}

// Format with the class library's directives: %[index:][-][width][.prec]type, type one of
// d u x s f e g n m p; "%%" is a percent sign. Placeholders are filled in one pass.
std::string formatStr(const std::string& fmt, const ArrObj* args) {
    std::string out;
    size_t argi = 0;
    // A null args means an empty argument list, so a format without placeholders still works and
    // the first placeholder raises.
    const size_t nargs = args ? args->items.size() : 0;
    auto bad = [&]() {
        raise("EConvertError", "Format '" + fmt + "' invalid or incompatible with argument");
    };
    for (size_t i = 0; i < fmt.size(); ++i) {
        const char ch = fmt[i];
        if (ch != '%') {
            out.push_back(ch);
            continue;
        }
        if (++i >= fmt.size())
            bad();
        if (fmt[i] == '%') {
            out.push_back('%');
            continue;
        }
        // Reads an optional number at i and moves i past it. It sets v to 0 even when no digits
        // are there, which is why a bare dot as in "%.f" means precision 0 and not the default.
        auto number = [&](int& v) {
            bool any = false;
            v = 0;
            if (i < fmt.size() && fmt[i] == '*') {
                if (argi >= nargs || args->items[argi].t != VT::Int)
                    bad();
                v = int(args->items[argi++].i);
                ++i;
                return true;
            }
            while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) {
                // Capping at every step keeps v * 10 + 9 within int however many digits follow,
                // and limits the padding a literal width can ask for to 4096 characters.
                v = std::min(v * 10 + (fmt[i] - '0'), 4096);
                ++i;
                any = true;
            }
            return any;
        };
        // A number here may be an argument index or a width, and only the colon after it tells
        // which. For "%10d" the 10 is read, no colon follows, and i goes back so that the width is
        // parsed again below.
        int v = 0;
        size_t save = i;
        if (number(v) && i < fmt.size() && fmt[i] == ':') {
            // An index also moves the point from which later placeholders continue: after "%1:s" a
            // plain "%s" takes argument 2, not argument 0.
            argi = size_t(v);
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        // A precision of -1 stands for none given, which differs from 0: "%f" prints two decimals,
        // "%.0f" prints none.
        int width = 0, prec = -1;
        number(width);
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            number(prec);
        }
        if (i >= fmt.size())
            bad();
        // Directives are accepted in either case, so "%D" works like "%d".
        const char type = char(std::tolower(static_cast<unsigned char>(fmt[i])));
        if (argi >= nargs)
            bad();
        const Value& a = args->items[argi++];
        std::string s;
        char buf[512];
        switch (type) {
        case 'd':
        case 'u': {
            if (a.t != VT::Int)
                bad();
            int64_t x = a.i;
            // A negative number is shown as its unsigned 32-bit pattern, so -1 prints as
            // 4294967295.
            if (type == 'u' && x < 0)
                x = int64_t(uint32_t(x));
            s = std::to_string(x);
            if (prec > 0) {
                // The sign is set aside so the zeros go between it and the digits: "%.3d" with -5
                // gives "-005". Numbers already long enough are left alone.
                const bool neg = x < 0;
                std::string dg = neg ? s.substr(1) : s;
                if (int(dg.size()) < prec)
                    dg = std::string(size_t(prec) - dg.size(), '0') + dg;
                s = (neg ? "-" : "") + dg;
            }
            break;
        }
        case 'x': {
            if (a.t != VT::Int)
                bad();
            std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(a.i));
            s = buf;
            if (prec > 0 && int(s.size()) < prec)
                s = std::string(size_t(prec) - s.size(), '0') + s;
            break;
        }
        case 's':
            if (a.t == VT::Str)
                s = strOf(a);
            else if (a.t == VT::Empty)
                s.clear();
            else
                bad();
            // For strings the precision is a maximum length in bytes: "%.3s" with "Monday" gives
            // "Mon".
            if (prec >= 0 && int(s.size()) > prec)
                s.resize(size_t(prec));
            break;
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            double x;
            if (a.t == VT::Float)
                x = a.d;
            else
                bad();
            if (type == 'e') {
                // For %e the precision counts significant digits, one of which stands before the
                // point, so one less is passed on. "%.3e" with 1500.0 prints 1.50E+003, and
                // without a precision 15 significant digits appear.
                std::snprintf(buf, sizeof buf, "%.*E", prec < 0 ? 14 : std::max(0, prec - 1), x);
                std::string r = buf;
                const size_t e = r.find('E');
                if (e != std::string::npos) {
                    // Skips the E and the sign, then pads the exponent to at least three digits:
                    // 1.50E+03 becomes 1.50E+003. Infinity and NaN print without an E and so skip
                    // this step.
                    std::string ex = r.substr(e + 2);
                    if (ex.size() < 3)
                        ex = std::string(3 - ex.size(), '0') + ex;
                    r = r.substr(0, e + 2) + ex;
                }
                s = r;
            } else if (type == 'g') {
                s = floatToStr(x);
            } else {
                // At most 18 decimals are printed. The largest double has 309 digits before the
                // point, so even that with sign, point and decimals fits into buf.
                std::snprintf(buf, sizeof buf, "%.*f", prec < 0 ? 2 : std::min(prec, 18), x);
                s = buf;
                if (type == 'n' || type == 'm')
                    s = withThousands(s);
            }
            break;
        }
        case 'p': {
            if (a.t != VT::Int)
                bad();
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(a.i));
            s = buf;
            break;
        }
        default:
            bad();
        }
        // The width is a minimum: shorter text is padded with blanks on the left, or on the right
        // after a '-', and longer text is kept whole.
        if (int(s.size()) < width) {
            if (left)
                s.append(size_t(width) - s.size(), ' ');
            else
                s.insert(0, size_t(width) - s.size(), ' ');
        }
        out += s;
    }
    return out;
}

// ---- dates: days since 30 December 1899, time as the fraction of a day
const QDate kEpoch(1899, 12, 30);
// Noon on 1 January 1900 becomes 2.5: two days after the epoch plus half a day. The date and the
// time must come from the same QDateTime, or a call around midnight could combine two different
// days.
double fromDateTime(const QDateTime& dt) {
    const double days = double(kEpoch.daysTo(dt.date()));
    const double ms = double(dt.time().msecsSinceStartOfDay());
    return days + ms / 86400000.0;
}
QDate toDate(double dt) {
    return kEpoch.addDays(qint64(std::floor(dt)));
}
QTime toTime(double dt) {
    double frac = std::fabs(dt - std::trunc(dt));
    // A time such as 12:34:56 has no exact binary fraction, so the product may land slightly under
    // the whole millisecond. Rounding brings it back, where cutting off could show the second
    // before.
    int ms = int(std::llround(frac * 86400000.0));
    // A fraction just below 1 can round up to a full day. QTime would wrap that round to 00:00 of
    // the same date, so it is held at 23:59:59.999.
    if (ms >= 86400000)
        ms = 86399999;
    return QTime(0, 0).addMSecs(ms);
}

// Walks the format once and replaces each run of a known letter by a field of dt, the run length
// choosing the form: "d" gives 5, "dd" 05, "ddd" the short and "dddd" the long day name. Names are
// German, and characters that mean nothing here are copied.
std::string formatDateTime(const std::string& fmt, double dt) {
    const QDate d = toDate(dt);
    const QTime t = toTime(dt);
    static const char* shortDays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    static const char* longDays[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                     "Donnerstag", "Freitag", "Samstag"};
    static const char* shortMonths[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    // The umlaut in the third name is written as the single byte E4, so the result holds one byte
    // for that letter and not a UTF-8 sequence.
    static const char* longMonths[] = {"Januar", "Februar", "M\xe4rz",   "April",   "Mai",      "Juni",
                                       "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    std::string out;
    char buf[32];
    // Letters are matched in this lower-case copy, while quoted and literal text is taken from fmt
    // so that it keeps its case. Both have the same length, so i is valid in either.
    const std::string l = lowerS(fmt);
    // Decides what "m" means: right after an hour field, with only blanks or colons between, it
    // stands for minutes, otherwise for the month. "hh:mm" therefore gives minutes and "dd.mm" a
    // month.
    bool lastWasHour = false;
    for (size_t i = 0; i < fmt.size();) {
        auto run = [&](char c) {
            size_t n = 0;
            while (i + n < l.size() && l[i + n] == c)
                ++n;
            return n;
        };
        const char c = l[i];
        // Text in single or double quotes is copied without being read as fields. A quote that is
        // not closed runs to the end of the format.
        if (fmt[i] == '"' || fmt[i] == '\'') {
            const char q = fmt[i++];
            while (i < fmt.size() && fmt[i] != q)
                out.push_back(fmt[i++]);
            if (i < fmt.size())
                ++i;
            continue;
        }
        if (c == 'y') {
            const size_t n = run('y');
            // One or two letters give the last two digits of the year, three or more give at least
            // four digits: 2005 prints as 05 or 2005.
            std::snprintf(buf, sizeof buf, n <= 2 ? "%02d" : "%04d", n <= 2 ? d.year() % 100 : d.year());
            out += buf;
            i += n;
        } else if (c == 'm') {
            const size_t n = run('m');
            // Three or more letters still mean a month name even after an hour, because minutes
            // have no such form.
            if (lastWasHour && n <= 2) {
                std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", t.minute());
                out += buf;
            } else if (n >= 4)
                out += longMonths[d.month() - 1];
            else if (n == 3)
                out += shortMonths[d.month() - 1];
            else {
                std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", d.month());
                out += buf;
            }
            i += n;
            lastWasHour = false;
        } else if (c == 'd') {
            const size_t n = run('d');
            // Qt counts Monday as 1 and Sunday as 7, whereas the tables start with Sunday; the
            // remainder by 7 moves Sunday to index 0 and leaves the other days where they are.
            if (n >= 4)
                out += longDays[d.dayOfWeek() % 7];
            else if (n == 3)
                out += shortDays[d.dayOfWeek() % 7];
            else {
                std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", d.day());
                out += buf;
            }
            i += n;
        } else if (c == 'h') {
            const size_t n = run('h');
            std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.hour());
            out += buf;
            i += n;
            // The continue below is needed: 'h' is neither a blank nor a colon, so the test at the
            // end of the loop would clear the flag at once.
            lastWasHour = true;
            continue;
        } else if (c == 'n') {
            const size_t n = run('n');
            std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.minute());
            out += buf;
            i += n;
        } else if (c == 's') {
            const size_t n = run('s');
            std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.second());
            out += buf;
            i += n;
        } else if (c == 'z') {
            const size_t n = run('z');
            std::snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", t.msec());
            out += buf;
            i += n;
        } else if (c == ':' || c == '/') {
            // The slash stands for the date separator and is written as a dot, so "dd/mm/yyyy"
            // gives the same text as "dd.mm.yyyy".
            out.push_back(c == ':' ? ':' : '.');
            ++i;
        } else {
            out.push_back(fmt[i]);
            ++i;
        }
        // Any field or literal other than a blank or a colon ends the link to the hour, so in
        // "hh.mm" the second field is read as the month.
        if (c != ' ' && c != ':')
            lastWasHour = false;
    }
    return out;
}

// ---- classes
ObjBox* box(Ctx& c, int i = 0) {
    // Two cases are told apart. A nil reference has no box at all, while a freed object still has
    // its box but an empty obj, because Free drops just the native part. Other variables that
    // refer to the same object thus get an exception and not a dangling pointer.
    Value& v = c.arg(i);
    if (v.t != VT::Obj || !v.h)
        raise("EAccessViolation", "Access violation (nil object)");
    auto* b = static_cast<ObjBox*>(v.h);
    if (!b->obj)
        raise("EAccessViolation", "Access violation (object already freed)");
    return b;
}
// The native part of object argument i, checked for its type at run time. In methods and
// properties argument 0 is the object itself, and further object parameters are fetched by passing
// i. The pointer belongs to the box, so it must not be kept beyond the call.
template <class T> T* self(Ctx& c, int i = 0) {
    T* t = dynamic_cast<T*>(box(c, i)->obj.get());
    if (!t)
        raise("EInvalidCast", "Invalid class typecast");
    return t;
}
// The native part is owned from its creation on, so a constructor that raises leaks nothing.
void retObj(Ctx& c, const ClassInfo* cls, std::unique_ptr<NativeObject> o) {
    auto* b = new ObjBox;
    b->cls = cls;
    b->obj = std::move(o);
    c.result() = Value::ofHeap(b, VT::Obj);
}

// The native part of TStringList. While sorted is set, add relies on items being in the order of
// less, since it finds its place by binary search. Equal strings are kept, not dropped.
struct StringListObj : NativeObject {
    std::vector<std::string> items;
    bool sorted = false;
    void checkIndex(int64_t i) const {
        if (i < 0 || uint64_t(i) >= items.size())
            raise("EStringListError", "List index out of bounds (" + std::to_string(i) + ")");
    }
    // Sorted lists order their items without regard to case, as Sort does.
    static bool less(const std::string& a, const std::string& b) { return upper(a) < upper(b); }
    // Where s is or would go in a sorted list.
    bool find(const std::string& s, int64_t& at) const {
        // The binary search gives correct answers only for items in the order of less. It stops at
        // the first item that is not less than s, which may be a different string, hence the
        // separate test for equality.
        auto it = std::lower_bound(items.begin(), items.end(), s, less);
        at = it - items.begin();
        return it != items.end() && upper(*it) == upper(s);
    }
    // Returns the index the string ended up at: the end for a plain list, the place found for a
    // sorted one. Adding "b" to a sorted "a", "c" returns 1.
    int64_t add(const std::string& s) {
        if (sorted) {
            auto it = std::lower_bound(items.begin(), items.end(), s, less);
            const int64_t at = it - items.begin();
            items.insert(it, s);
            return at;
        }
        items.push_back(s);
        return int64_t(items.size() - 1);
    }
    // Each item is closed by CR LF, the last one included, so a list of two items ends with a line
    // break and an empty list gives an empty string.
    std::string text() const {
        std::string t;
        for (auto& s : items)
            t += s + "\r\n";
        return t;
    }
    // Replaces the items by the lines of t. Lines go through add, so a sorted list stays in order
    // whatever the order in the text. A break at the very end produces no extra empty item, which
    // fits what text() writes, while an empty line in the middle is kept.
    void setText(const std::string& t) {
        items.clear();
        size_t i = 0;
        while (i < t.size()) {
            size_t j = i;
            while (j < t.size() && t[j] != '\r' && t[j] != '\n')
                ++j;
            add(t.substr(i, j - i));
            // CR, LF and the pair CR LF each count as one line break, so "a\r\nb" gives two items
            // and "a\n\nb" three, the middle one empty.
            if (j < t.size() && t[j] == '\r')
                ++j;
            if (j < t.size() && t[j] == '\n')
                ++j;
            i = j;
        }
    }
};

// The common base of the stream objects. Stream methods fetch the device through dev() and work on
// it alone, so they behave alike for files and memory; only setting Size has to know which kind it
// has.
struct StreamObj : NativeObject {
    virtual QIODevice& dev() = 0;
    int64_t size() { return dev().size(); }
};
// Holds the file by value, so it is closed when the script calls Free and the native part is
// destroyed.
struct FileStreamObj : StreamObj {
    QFile f;
    QIODevice& dev() override { return f; }
};
struct MemoryStreamObj : StreamObj {
    QByteArray data;
    // buf works directly on data, so data must be declared first: it is then built before the
    // buffer that points to it and destroyed after it. Code that resizes data itself has to put
    // the position of buf right afterwards.
    QBuffer buf{&data};
    MemoryStreamObj() { buf.open(QIODevice::ReadWrite); }
    QIODevice& dev() override { return buf; }
};

// Reads the complete file as bytes without converting line ends or encoding. TStringList and
// TMemoryStream both load through it, so a file that cannot be opened raises the same EFOpenError
// in either.
std::string readFileBytes(const std::string& name) {
    QFile f(QFile::decodeName(QByteArray::fromStdString(name)));
    if (!f.open(QIODevice::ReadOnly))
        raise("EFOpenError", "Cannot open file \"" + name + "\"");
    return f.readAll().toStdString();
}
// Replaces the contents of an existing file or creates a new one; the bytes are written as they
// are, with no text translation.
void writeFileBytes(const std::string& name, const std::string& data) {
    QFile f(QFile::decodeName(QByteArray::fromStdString(name)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raise("EFCreateError", "Cannot create file \"" + name + "\"");
    f.write(data.data(), qint64(data.size()));
}

} // namespace

// Ties each Pascal declaration to the handler that carries it out. Handlers find their arguments
// by position: in plain routines and constructors the first parameter is argument 0, in methods
// and properties argument 0 is the object and parameters start at 1. A property setter gets the
// new value last, after any index. Changing a declaration therefore means checking the numbers in
// its handler.
void registerSystemUnits(Compiler& c) {
    auto F = [&](const char* decl, std::function<void(Ctx&)> fn) { c.addHost(decl, std::move(fn)); };

    // ---- strings and conversions
    F("function IntToStr(Value: Int64): String", [](Ctx& x) { retS(x, std::to_string(x.toInt(0))); });
    F("function StrToInt(const S: String): Integer", [](Ctx& x) {
        int64_t v;
        // parseInt works in 64 bits, so the 32-bit range is checked here: "3000000000" parses but
        // raises, while StrToInt64 accepts it. v has no value until parseInt succeeds, which makes
        // the order of the tests matter.
        if (!parseInt(S(x, 0), v) || v < INT32_MIN || v > INT32_MAX)
            raise("EConvertError", "'" + S(x, 0) + "' is not a valid integer value");
        x.setResult(v);
    });
    F("function StrToIntDef(const S: String; Default: Integer): Integer", [](Ctx& x) {
        int64_t v;
        // Text that does not parse and numbers outside 32 bits both give the default.
        x.setResult(parseInt(S(x, 0), v) && v >= INT32_MIN && v <= INT32_MAX ? v : x.toInt(1));
    });
    F("function StrToInt64(const S: String): Int64", [](Ctx& x) {
        int64_t v;
        if (!parseInt(S(x, 0), v))
            raise("EConvertError", "'" + S(x, 0) + "' is not a valid integer value");
        x.setResult(v);
    });
    F("function StrToInt64Def(const S: String; Default: Int64): Int64", [](Ctx& x) {
        int64_t v;
        x.setResult(parseInt(S(x, 0), v) ? v : x.toInt(1));
    });
    F("function FloatToStr(Value: Extended): String", [](Ctx& x) { retS(x, floatToStr(x.toFloat(0))); });
    F("function StrToFloat(const S: String): Extended", [](Ctx& x) {
        const std::string s = S(x, 0);
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        // strtod leaves end at the first character it could not use, so anything but the
        // terminator there means extra text. The empty string needs its own test, because there
        // end already points at the terminator.
        if (s.empty() || *end)
            raise("EConvertError", "\"" + s + "\" is an invalid float");
        x.setResultFloat(v);
    });
    F("function StrToFloatDef(const S: String; Default: Extended): Extended", [](Ctx& x) {
        const std::string s = S(x, 0);
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        x.setResultFloat(s.empty() || *end ? x.toFloat(1) : v);
    });
    F("function IntToHex(Value: Int64; Digits: Integer): String", [](Ctx& x) {
        char buf[32];
        // a negative 32-bit value shows as its 32-bit pattern, as the Integer overload does
        const int64_t v = x.toInt(0);
        const unsigned long long u = (v < 0 && v >= INT32_MIN) ? static_cast<unsigned long long>(uint32_t(v))
                                                               : static_cast<unsigned long long>(v);
        std::snprintf(buf, sizeof buf, "%llX", u);
        std::string s = buf;
        // Digits is a minimum, capped at 64: IntToHex(255, 4) gives 00FF, and a value that needs
        // more digits is shown in full.
        const int64_t digits = std::min<int64_t>(x.toInt(1), 64);
        if (int64_t(s.size()) < digits)
            s = std::string(size_t(digits) - s.size(), '0') + s;
        retS(x, s);
    });
    F("function Format(const Fmt: String; const Args: array of const): String", [](Ctx& x) {
        const Value& a = x.arg(1);
        retS(x, formatStr(S(x, 0), a.t == VT::Arr ? static_cast<ArrObj*>(a.h) : nullptr));
    });
    F("function Copy(S: String; Index: Integer; Count: Integer = MaxInt): String", [](Ctx& x) {
        const std::string& s = S(x, 0);
        // Positions count from 1. An index below 1 is moved to 1 without shortening the count, so
        // Copy('Hello', 0, 3) gives 'Hel'. The count is cut to what is left, so Copy('Hello', 4)
        // with its default of MaxInt gives 'lo'.
        int64_t i = x.toInt(1), n = x.toInt(2);
        if (i < 1)
            i = 1;
        if (i > int64_t(s.size()) || n <= 0)
            return retS(x, "");
        retS(x, s.substr(size_t(i - 1), size_t(std::min<int64_t>(n, int64_t(s.size()) - i + 1))));
    });
    F("function Pos(SubStr, S: String): Integer", [](Ctx& x) {
        const std::string &sub = S(x, 0), &s = S(x, 1);
        // find reports an empty pattern at offset 0, which would come out as position 1; here an
        // empty pattern counts as not found.
        if (sub.empty())
            return x.setResult(0);
        const size_t p = s.find(sub);
        x.setResult(p == std::string::npos ? 0 : int64_t(p) + 1);
    });
    F("procedure Delete(var S: String; Index, Count: Integer)", [](Ctx& x) {
        std::string s = S(x, 0);
        const int64_t i = x.toInt(1), n = x.toInt(2);
        // An index outside the string or a count below 1 leaves the variable untouched. The string
        // is changed in a copy and then stored back through the var argument.
        if (i < 1 || i > int64_t(s.size()) || n <= 0)
            return;
        s.erase(size_t(i - 1), size_t(std::min<int64_t>(n, int64_t(s.size()) - i + 1)));
        x.arg(0) = Value::ofStr(s);
    });
    F("procedure Insert(Source: String; var S: String; Index: Integer)", [](Ctx& x) {
        std::string s = S(x, 1);
        int64_t i = x.toInt(2);
        // The index is brought into 1 to length + 1, so a position past the end appends: inserting
        // 'x' into 'abc' at 10 gives 'abcx'.
        if (i < 1)
            i = 1;
        if (i > int64_t(s.size()) + 1)
            i = int64_t(s.size()) + 1;
        s.insert(size_t(i - 1), S(x, 0));
        x.arg(1) = Value::ofStr(s);
    });
    F("function UpperCase(const S: String): String", [](Ctx& x) { retS(x, upper(S(x, 0))); });
    F("function LowerCase(const S: String): String", [](Ctx& x) { retS(x, lowerS(S(x, 0))); });
    // Goes through a Qt string, so letters beyond ASCII change case as well, unlike UpperCase,
    // which works on single bytes and leaves them alone.
    F("function AnsiUpperCase(const S: String): String",
      [](Ctx& x) { x.setResult(x.toString(0).toUpper()); });
    F("function AnsiLowerCase(const S: String): String",
      [](Ctx& x) { x.setResult(x.toString(0).toLower()); });
    F("function Trim(const S: String): String", [](Ctx& x) {
        const std::string s = S(x, 0);
        size_t a = 0, b = s.size();
        // Control characters such as tabs and line breaks count as blanks too. The cast matters:
        // where char is signed, a byte above 127 is negative and would be trimmed as if it were a
        // blank.
        while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
            ++a;
        while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
            --b;
        retS(x, s.substr(a, b - a));
    });
    F("function TrimLeft(const S: String): String", [](Ctx& x) {
        const std::string s = S(x, 0);
        size_t a = 0;
        while (a < s.size() && static_cast<unsigned char>(s[a]) <= ' ')
            ++a;
        retS(x, s.substr(a));
    });
    F("function TrimRight(const S: String): String", [](Ctx& x) {
        const std::string s = S(x, 0);
        size_t b = s.size();
        while (b > 0 && static_cast<unsigned char>(s[b - 1]) <= ' ')
            --b;
        retS(x, s.substr(0, b));
    });
    F("function StringOfChar(Ch: Char; Count: Integer): String", [](Ctx& x) {
        const int64_t n = x.toInt(1);
        // A count above 2^28 (268435456) raises a script exception before any memory is requested;
        // a negative count gives an empty string.
        if (n > (int64_t(1) << 28))
            raise("EOutOfMemory", "Out of memory");
        retS(x, std::string(size_t(std::max<int64_t>(0, n)), char(x.toInt(0))));
    });
    F("function QuotedStr(const S: String): String", [](Ctx& x) {
        std::string r = "'";
        // Doubles each quote inside the text, so it's becomes 'it''s', the form of a Pascal string
        // literal.
        for (char ch : S(x, 0)) {
            r.push_back(ch);
            if (ch == '\'')
                r.push_back('\'');
        }
        retS(x, r + "'");
    });
    F("function CompareStr(const S1, S2: String): Integer", [](Ctx& x) {
        const int r = S(x, 0).compare(S(x, 1));
        x.setResult(r < 0 ? -1 : r > 0 ? 1 : 0);
    });
    F("function CompareText(const S1, S2: String): Integer", [](Ctx& x) {
        const int r = upper(S(x, 0)).compare(upper(S(x, 1)));
        x.setResult(r < 0 ? -1 : r > 0 ? 1 : 0);
    });
    F("function SameText(const S1, S2: String): Boolean",
      [](Ctx& x) { x.setResultBool(upper(S(x, 0)) == upper(S(x, 1))); });
    c.addTypeDecl("TReplaceFlags", "set of (rfReplaceAll, rfIgnoreCase)");
    F("function StringReplace(const S, OldPattern, NewPattern: String; Flags: TReplaceFlags): String",
      [](Ctx& x) {
          const std::string s = S(x, 0), oldP = S(x, 1), newP = S(x, 2);
          const Value& fl = x.arg(3);
          // A flag set is a bit mask in the order of its declaration: rfReplaceAll is bit 0,
          // rfIgnoreCase bit 1. Reordering the names in TReplaceFlags would change what the tests
          // below mean. A set without storage counts as empty.
          const uint64_t bits = fl.t == VT::Set && fl.h ? static_cast<SetObj*>(fl.h)->bits[0] : 0;
          const bool all = bits & 1, icase = bits & 2;
          // An empty pattern would match at the same place again and again without moving i, so
          // the loop would not end when all matches are replaced.
          if (oldP.empty())
              return retS(x, s);
          // The search runs on upper-cased copies, the output is cut from s, so text outside the
          // matches keeps its case.
          const std::string hay = icase ? upper(s) : s, needle = icase ? upper(oldP) : oldP;
          std::string out;
          size_t i = 0;
          for (;;) {
              const size_t p = hay.find(needle, i);
              if (p == std::string::npos)
                  break;
              out += s.substr(i, p - i) + newP;
              // The search goes on behind the match in the source, so inserted text is not
              // searched again: replacing every 'a' in 'aa' by 'aa' gives 'aaaa' and stops.
              i = p + needle.size();
              if (!all)
                  break;
          }
          retS(x, out + s.substr(i));
      });
    F("function IntToBin(Value: Int64; Digits: Integer): String", [](Ctx& x) {
        std::string s;
        uint64_t v = uint64_t(x.toInt(0));
        // Exactly Digits binary places are produced, from 1 to 64. IntToBin(5, 8) gives 00000101,
        // while IntToBin(5, 2) keeps just the lowest two bits and gives 01.
        const int64_t n = std::clamp<int64_t>(x.toInt(1), 1, 64);
        for (int64_t i = 0; i < n; ++i, v >>= 1)
            s.insert(0, 1, (v & 1) ? '1' : '0');
        retS(x, s);
    });
    F("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): String",
      [](Ctx& x) { retS(x, x.toBool(1) ? (x.toBool(0) ? "True" : "False") : (x.toBool(0) ? "-1" : "0")); });

    // ---- variants
    F("function VarToStr(const V: Variant): String", [](Ctx& x) {
        const Value& v = x.arg(0);
        switch (v.t) {
        case VT::Int:
            return retS(x, std::to_string(v.i));
        case VT::Float:
            return retS(x, floatToStr(v.d));
        case VT::Bool:
            return retS(x, v.i ? "True" : "False");
        case VT::Str:
            return retS(x, strOf(v));
        default:
            return retS(x, "");
        }
    });
    F("function VarIsEmpty(const V: Variant): Boolean",
      [](Ctx& x) { x.setResultBool(x.arg(0).t == VT::Empty); });
    F("function VarIsNull(const V: Variant): Boolean",
      [](Ctx& x) { x.setResultBool(x.arg(0).t == VT::Null); });
    F("function Null: Variant", [](Ctx& x) { x.result().release(), x.result().t = VT::Null; });
    F("function Unassigned: Variant", [](Ctx& x) { x.result() = Value::empty(); });

    // ---- mathematics
    F("function Round(X: Extended): Int64", [](Ctx& x) {
        const double d = x.toFloat(0);
        // The limit lies just under 2^63, beyond which the conversion to a 64-bit integer is
        // undefined. Writing the test as a negation also catches NaN, for which each comparison is
        // false.
        if (!(std::fabs(d) < 9.2e18))
            raise("EInvalidOp", "Invalid floating point operation");
        // Follows the current rounding mode, by default to the nearest with halves going to the
        // even neighbour: 2.5 gives 2 and 3.5 gives 4.
        x.setResult(int64_t(std::nearbyint(d)));
    });
    F("function Trunc(X: Extended): Int64", [](Ctx& x) {
        const double d = x.toFloat(0);
        if (!(std::fabs(d) < 9.2e18))
            raise("EInvalidOp", "Invalid floating point operation");
        x.setResult(int64_t(std::trunc(d)));
    });
    F("function Int(X: Extended): Extended", [](Ctx& x) { x.setResultFloat(std::trunc(x.toFloat(0))); });
    F("function Frac(X: Extended): Extended",
      [](Ctx& x) { x.setResultFloat(x.toFloat(0) - std::trunc(x.toFloat(0))); });
    F("function Sqrt(X: Extended): Extended", [](Ctx& x) {
        if (x.toFloat(0) < 0)
            raise("EInvalidOp", "Invalid floating point operation");
        x.setResultFloat(std::sqrt(x.toFloat(0)));
    });
    F("function Sin(X: Extended): Extended", [](Ctx& x) { x.setResultFloat(std::sin(x.toFloat(0))); });
    F("function Cos(X: Extended): Extended", [](Ctx& x) { x.setResultFloat(std::cos(x.toFloat(0))); });
    F("function ArcTan(X: Extended): Extended", [](Ctx& x) { x.setResultFloat(std::atan(x.toFloat(0))); });
    F("function Ln(X: Extended): Extended", [](Ctx& x) {
        if (x.toFloat(0) <= 0)
            raise("EInvalidOp", "Invalid floating point operation");
        x.setResultFloat(std::log(x.toFloat(0)));
    });
    F("function Exp(X: Extended): Extended", [](Ctx& x) { x.setResultFloat(std::exp(x.toFloat(0))); });
    F("function Pi: Extended", [](Ctx& x) { x.setResultFloat(M_PI); });
    F("function Power(Base, Exponent: Extended): Extended",
      [](Ctx& x) { x.setResultFloat(std::pow(x.toFloat(0), x.toFloat(1))); });
    F("function Max(A, B: Int64): Int64", [](Ctx& x) { x.setResult(std::max(x.toInt(0), x.toInt(1))); });
    F("function Min(A, B: Int64): Int64", [](Ctx& x) { x.setResult(std::min(x.toInt(0), x.toInt(1))); });
    F("function Random(Range: Integer): Integer", [](Ctx& x) {
        const int64_t r = x.toInt(0);
        // The upper bound is excluded, so Random(6) gives 0 to 5; zero or a negative range gives
        // 0.
        x.setResult(r <= 0 ? 0 : int64_t(QRandomGenerator::global()->bounded(quint64(r))));
    });
    // Does nothing, because Random draws from Qt's global generator, which seeds itself.
    F("procedure Randomize", [](Ctx&) {});

    // ---- dates
    F("function Now: TDateTime",
      [](Ctx& x) { x.setResultFloat(fromDateTime(QDateTime::currentDateTime())); });
    F("function Date: TDateTime",
      [](Ctx& x) { x.setResultFloat(double(kEpoch.daysTo(QDate::currentDate()))); });
    F("function Time: TDateTime",
      [](Ctx& x) { x.setResultFloat(double(QTime::currentTime().msecsSinceStartOfDay()) / 86400000.0); });
    F("function EncodeDate(Year, Month, Day: Word): TDateTime", [](Ctx& x) {
        const QDate d(int(x.toInt(0)), int(x.toInt(1)), int(x.toInt(2)));
        // QDate does the calendar check, so 31 February raises where plain arithmetic would roll
        // over into March.
        if (!d.isValid())
            raise("EConvertError", "Invalid argument to date encode");
        x.setResultFloat(double(kEpoch.daysTo(d)));
    });
    F("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", [](Ctx& x) {
        const QTime t(int(x.toInt(0)), int(x.toInt(1)), int(x.toInt(2)), int(x.toInt(3)));
        if (!t.isValid())
            raise("EConvertError", "Invalid argument to time encode");
        x.setResultFloat(double(t.msecsSinceStartOfDay()) / 86400000.0);
    });
    F("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word)", [](Ctx& x) {
        const QDate d = toDate(x.toFloat(0));
        x.setVar(1, d.year());
        x.setVar(2, d.month());
        x.setVar(3, d.day());
    });
    F("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word)", [](Ctx& x) {
        const QTime t = toTime(x.toFloat(0));
        x.setVar(1, t.hour());
        x.setVar(2, t.minute());
        x.setVar(3, t.second());
        x.setVar(4, t.msec());
    });
    // Qt's week runs from Monday 1 to Sunday 7, the script's from Sunday 1 to Saturday 7: Sunday
    // goes 7 to 0 to 1, Monday 1 to 2.
    F("function DayOfWeek(const DateTime: TDateTime): Word",
      [](Ctx& x) { x.setResult(toDate(x.toFloat(0)).dayOfWeek() % 7 + 1); });
    F("function IsLeapYear(Year: Word): Boolean",
      [](Ctx& x) { x.setResultBool(QDate::isLeapYear(int(x.toInt(0)))); });
    F("function DaysInMonth(const DateTime: TDateTime): Word",
      [](Ctx& x) { x.setResult(toDate(x.toFloat(0)).daysInMonth()); });
    F("function IncMonth(const DateTime: TDateTime; NumberOfMonths: Integer): TDateTime", [](Ctx& x) {
        const double dt = x.toFloat(0);
        // A day the target month lacks becomes its last day: 31 January plus one month is 28 or 29
        // February. The time of day is split off and added back, as the month step works on the
        // date alone.
        const QDate d = toDate(dt).addMonths(int(x.toInt(1)));
        x.setResultFloat(double(kEpoch.daysTo(d)) + (dt - std::floor(dt)));
    });
    F("function FormatDateTime(const Format: String; DateTime: TDateTime): String",
      [](Ctx& x) { retS(x, formatDateTime(S(x, 0), x.toFloat(1))); });
    F("function DateToStr(const DateTime: TDateTime): String",
      [](Ctx& x) { retS(x, formatDateTime("dd.mm.yyyy", x.toFloat(0))); });
    F("function TimeToStr(const DateTime: TDateTime): String",
      [](Ctx& x) { retS(x, formatDateTime("hh:nn:ss", x.toFloat(0))); });
    F("function DateTimeToStr(const DateTime: TDateTime): String",
      [](Ctx& x) { retS(x, formatDateTime("dd.mm.yyyy hh:nn:ss", x.toFloat(0))); });
    F("function StrToDate(const S: String): TDateTime", [](Ctx& x) {
        // The day and month may have one digit, but the year needs four, as in 1.2.2024.
        const QDate d = QDate::fromString(x.toString(0), QStringLiteral("d.M.yyyy"));
        if (!d.isValid())
            raise("EConvertError", "\"" + S(x, 0) + "\" is not a valid date");
        x.setResultFloat(double(kEpoch.daysTo(d)));
    });

    // ---- classes
    ClassInfo* tobject = c.addClass("TObject", nullptr, nullptr);
    c.addMethod(tobject, "procedure Free", [](Ctx& x) {
        Value& v = x.arg(0);
        // Calling Free on nil does nothing, and so does a second Free. The box itself stays alive
        // for other references; destroying the native part is what closes files and releases
        // memory.
        if (v.t == VT::Obj && v.h)
            static_cast<ObjBox*>(v.h)->obj.reset();
    });
    c.addMethod(tobject, "function ClassName: String", [](Ctx& x) {
        Value& v = x.arg(0);
        // The class is stored in the box and not in the native part, so the name can still be read
        // after Free; that is why box() is not used here.
        if (v.t != VT::Obj || !v.h)
            raise("EAccessViolation", "Access violation (nil object)");
        retS(x, static_cast<ObjBox*>(v.h)->cls->name);
    });

    ClassInfo* exc = c.addClass("Exception", tobject, nullptr);
    c.addProperty(
        exc, "property Message: String", [](Ctx& x) { retS(x, self<ExceptionData>(x)->message); },
        [](Ctx& x) { self<ExceptionData>(x)->message = S(x, 1); });
    // Constructors are registered for every exception class separately, because the handler must
    // give the new object its own class and not the parent's. k is captured by value since the
    // handler runs long after this function has returned.
    auto exceptionCtors = [&](ClassInfo* k) {
        c.addConstructor(k, "constructor Create(const Msg: String)", [k](Ctx& x) {
            auto d = std::make_unique<ExceptionData>();
            d->message = S(x, 0);
            retObj(x, k, std::move(d));
        });
        c.addConstructor(
            k, "constructor CreateFmt(const Msg: String; const Args: array of const)", [k](Ctx& x) {
                auto d = std::make_unique<ExceptionData>();
                const Value& a = x.arg(1);
                d->message = formatStr(S(x, 0), a.t == VT::Arr ? static_cast<ArrObj*>(a.h) : nullptr);
                retObj(x, k, std::move(d));
            });
    };
    // Declares an exception class with its parent and returns it, so that further classes can be
    // derived from it. Parents must come first.
    auto sub = [&](const char* name, ClassInfo* parent) {
        ClassInfo* k = c.addClass(name, parent, nullptr);
        exceptionCtors(k);
        return k;
    };
    exceptionCtors(exc);
    ClassInfo* eext = sub("EExternal", exc);
    ClassInfo* eint = sub("EIntError", eext);
    sub("EDivByZero", eint);
    sub("ERangeError", eint);
    sub("EIntOverflow", eint);
    ClassInfo* emath = sub("EMathError", eext);
    sub("EZeroDivide", emath);
    sub("EInvalidOp", emath);
    sub("EOverflow", emath);
    sub("EAccessViolation", eext);
    sub("EStackOverflow", eext);
    sub("EInvalidCast", exc);
    sub("EConvertError", exc);
    sub("EVariantError", exc);
    sub("EOutOfMemory", exc);
    sub("EAbort", exc);
    ClassInfo* elist = sub("EListError", exc);
    sub("EStringListError", elist);
    ClassInfo* estream = sub("EStreamError", exc);
    sub("EFOpenError", estream);
    sub("EFCreateError", estream);
    sub("EReadError", estream);
    sub("EWriteError", estream);

    // TStream and its two descendants
    ClassInfo* tstream = c.addClass("TStream", tobject, nullptr);
    // The constructor of TFileStream reads just the high byte and the lowest two bits of a mode,
    // so the sharing constants can be combined with the others but do not affect how the file is
    // opened.
    c.addConst("fmCreate", "Word", Value::ofInt(0xFF00));
    c.addConst("fmOpenRead", "Word", Value::ofInt(0));
    c.addConst("fmOpenWrite", "Word", Value::ofInt(1));
    c.addConst("fmOpenReadWrite", "Word", Value::ofInt(2));
    c.addConst("fmShareCompat", "Word", Value::ofInt(0));
    c.addConst("fmShareExclusive", "Word", Value::ofInt(0x10));
    c.addConst("fmShareDenyWrite", "Word", Value::ofInt(0x20));
    c.addConst("fmShareDenyRead", "Word", Value::ofInt(0x30));
    c.addConst("fmShareDenyNone", "Word", Value::ofInt(0x40));
    c.addConst("soFromBeginning", "Word", Value::ofInt(0));
    c.addConst("soFromCurrent", "Word", Value::ofInt(1));
    c.addConst("soFromEnd", "Word", Value::ofInt(2));
    c.addMethod(tstream, "function Read(var Buffer: String; Count: LongInt): LongInt", [](Ctx& x) {
        QIODevice& d = self<StreamObj>(x)->dev();
        // At most 2^28 bytes are read per call. The result is the number of bytes obtained, which
        // is less than Count near the end of the stream and 0 at the end; Buffer then holds just
        // those bytes.
        const int64_t n = std::clamp<int64_t>(x.toInt(2), 0, int64_t(1) << 28);
        QByteArray b = d.read(n);
        x.setVarBytes(1, b);
        x.setResult(b.size());
    });
    c.addMethod(tstream, "function Write(const Buffer: String; Count: LongInt): LongInt", [](Ctx& x) {
        QIODevice& d = self<StreamObj>(x)->dev();
        const std::string b = S(x, 1);
        // Count is limited to the length of the string, so the device is not told to read past the
        // end of b.
        const int64_t n = std::clamp<int64_t>(x.toInt(2), 0, int64_t(b.size()));
        x.setResult(d.write(b.data(), n));
    });
    c.addMethod(tstream, "procedure ReadBuffer(var Buffer: String; Count: LongInt)", [](Ctx& x) {
        QIODevice& d = self<StreamObj>(x)->dev();
        const int64_t n = std::clamp<int64_t>(x.toInt(2), 0, int64_t(1) << 28);
        QByteArray b = d.read(n);
        // Unlike Read, a short read is an error here. It is raised before Buffer is set, so the
        // variable keeps its old value, but the bytes read have been consumed.
        if (b.size() != n)
            raise("EReadError", "Stream read error");
        x.setVarBytes(1, b);
    });
    c.addMethod(tstream, "procedure WriteBuffer(const Buffer: String; Count: LongInt)", [](Ctx& x) {
        QIODevice& d = self<StreamObj>(x)->dev();
        const std::string b = S(x, 1);
        const int64_t n = std::clamp<int64_t>(x.toInt(2), 0, int64_t(b.size()));
        if (d.write(b.data(), n) != n)
            raise("EWriteError", "Stream write error");
    });
    c.addMethod(tstream, "function Seek(Offset: Int64; Origin: Word): Int64", [](Ctx& x) {
        QIODevice& d = self<StreamObj>(x)->dev();
        int64_t base = 0;
        // 1 is soFromCurrent and 2 soFromEnd; other values count from the beginning. In a stream
        // of 100 bytes, Seek(-10, soFromEnd) goes to 90.
        if (x.toInt(2) == 1)
            base = d.pos();
        else if (x.toInt(2) == 2)
            base = d.size();
        const int64_t to = std::max<int64_t>(0, base + x.toInt(1));
        d.seek(to);
        // Reports the device's real position and not the requested one, so a seek the device
        // refused shows in the result.
        x.setResult(d.pos());
    });
    c.addMethod(tstream, "function CopyFrom(Source: TStream; Count: Int64): Int64", [](Ctx& x) {
        QIODevice& d = self<StreamObj>(x)->dev();
        QIODevice& s = self<StreamObj>(x, 1)->dev();
        int64_t n = x.toInt(2);
        // A count of zero or less means the whole source: it is rewound first and copied in full.
        // A positive count copies from its current position.
        if (n <= 0) {
            s.seek(0);
            n = s.size();
        }
        const QByteArray b = s.read(n);
        x.setResult(d.write(b));
    });
    c.addProperty(
        tstream, "property Position: Int64", [](Ctx& x) { x.setResult(self<StreamObj>(x)->dev().pos()); },
        [](Ctx& x) { self<StreamObj>(x)->dev().seek(std::max<int64_t>(0, x.toInt(1))); });
    c.addProperty(
        tstream, "property Size: Int64", [](Ctx& x) { x.setResult(self<StreamObj>(x)->size()); },
        [](Ctx& x) {
            StreamObj* s = self<StreamObj>(x);
            const int64_t n = std::clamp<int64_t>(x.toInt(1), 0, int64_t(1) << 30);
            if (auto* m = dynamic_cast<MemoryStreamObj*>(s)) {
                // Resizing data goes past the buffer, which does not learn of it, so the position
                // is saved and set again. It stays where it was unless the stream shrank below it:
                // position 80 with a new size of 50 ends at 50.
                const qint64 p = m->buf.pos();
                m->data.resize(qsizetype(n));
                m->buf.seek(std::min<qint64>(p, n));
            } else if (auto* f = dynamic_cast<FileStreamObj*>(s)) {
                f->f.resize(n);
            }
        });
    ClassInfo* tfs = c.addClass("TFileStream", tstream, nullptr);
    c.addConstructor(tfs, "constructor Create(const FileName: String; Mode: Word)", [tfs](Ctx& x) {
        auto* o = new FileStreamObj;
        std::unique_ptr<FileStreamObj> guard(o);
        o->f.setFileName(x.toString(0));
        const int64_t mode = x.toInt(1);
        QIODevice::OpenMode m;
        // fmCreate is tested first because its lowest two bits are 0, so it would otherwise be
        // taken for fmOpenRead. Masking the high byte lets it be combined with a sharing constant.
        if ((mode & 0xFF00) == 0xFF00)
            m = QIODevice::ReadWrite | QIODevice::Truncate;
        else if ((mode & 3) == 1)
            m = QIODevice::WriteOnly;
        else if ((mode & 3) == 2)
            m = QIODevice::ReadWrite;
        else
            m = QIODevice::ReadOnly;
        // Opening for writing would let Qt create a missing file. This check leaves creation to
        // fmCreate and makes the other modes raise.
        if (!(m & QIODevice::Truncate) && !o->f.exists())
            raise("EFOpenError", "Cannot open file \"" + S(x, 0) + "\"");
        if (!o->f.open(m))
            raise((m & QIODevice::Truncate) ? "EFCreateError" : "EFOpenError",
                  std::string((m & QIODevice::Truncate) ? "Cannot create file \"" : "Cannot open file \"") +
                      S(x, 0) + "\"");
        // Ownership passes to the script object only once the file is open; until then guard frees
        // the stream whenever one of the checks raises.
        retObj(x, tfs, std::move(guard));
    });
    ClassInfo* tms = c.addClass("TMemoryStream", tstream, nullptr);
    c.addConstructor(tms, "constructor Create",
                     [tms](Ctx& x) { retObj(x, tms, std::make_unique<MemoryStreamObj>()); });
    c.addMethod(tms, "procedure Clear", [](Ctx& x) {
        auto* m = self<MemoryStreamObj>(x);
        m->data.clear();
        // The position must return to 0 with the contents gone, or the next write would start
        // beyond the end of the empty data.
        m->buf.seek(0);
    });
    c.addMethod(tms, "procedure SetSize(NewSize: Int64)", [](Ctx& x) {
        auto* m = self<MemoryStreamObj>(x);
        m->data.resize(qsizetype(std::clamp<int64_t>(x.toInt(1), 0, int64_t(1) << 30)));
        if (m->buf.pos() > m->data.size())
            m->buf.seek(m->data.size());
    });
    c.addMethod(tms, "procedure LoadFromFile(const FileName: String)", [](Ctx& x) {
        auto* m = self<MemoryStreamObj>(x);
        // The file is read completely before data is assigned, so a file that cannot be opened
        // leaves the old contents in place.
        m->data = QByteArray::fromStdString(readFileBytes(S(x, 1)));
        m->buf.seek(0);
    });
    c.addMethod(tms, "procedure SaveToFile(const FileName: String)",
                [](Ctx& x) { writeFileBytes(S(x, 1), self<MemoryStreamObj>(x)->data.toStdString()); });

    // TStringList
    ClassInfo* tsl = c.addClass("TStringList", tobject, nullptr);
    // Scripts may declare variables as TStrings; the name stands for TStringList itself, not for a
    // separate base class.
    c.addTypeDecl("TStrings", "TStringList");
    // a NUL-terminated string as the functions of shared libraries take it
    c.addTypeDecl("PChar", "String");
    c.addConstructor(tsl, "constructor Create",
                     [tsl](Ctx& x) { retObj(x, tsl, std::make_unique<StringListObj>()); });
    c.addMethod(tsl, "function Add(const S: String): Integer",
                [](Ctx& x) { x.setResult(self<StringListObj>(x)->add(S(x, 1))); });
    c.addMethod(tsl, "procedure Append(const S: String)",
                [](Ctx& x) { self<StringListObj>(x)->add(S(x, 1)); });
    c.addMethod(tsl, "procedure Insert(Index: Integer; const S: String)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        const int64_t i = x.toInt(1);
        // An index equal to Count is allowed and appends, so checkIndex, which refuses it, cannot
        // be used here.
        if (i < 0 || uint64_t(i) > l->items.size())
            raise("EStringListError", "List index out of bounds (" + std::to_string(i) + ")");
        l->items.insert(l->items.begin() + i, S(x, 2));
    });
    c.addMethod(tsl, "procedure Delete(Index: Integer)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        l->checkIndex(x.toInt(1));
        l->items.erase(l->items.begin() + x.toInt(1));
    });
    c.addMethod(tsl, "procedure Clear", [](Ctx& x) { self<StringListObj>(x)->items.clear(); });
    c.addMethod(tsl, "procedure Exchange(Index1, Index2: Integer)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        // Both indexes are checked before anything moves, so a bad second index leaves the list as
        // it was.
        l->checkIndex(x.toInt(1));
        l->checkIndex(x.toInt(2));
        std::swap(l->items[size_t(x.toInt(1))], l->items[size_t(x.toInt(2))]);
    });
    c.addMethod(tsl, "function IndexOf(const S: String): Integer", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        // The search text is folded once, outside the loop. The list is searched from the front,
        // whether sorted or not, and the first match wins; -1 means none.
        const std::string s = upper(S(x, 1));
        for (size_t i = 0; i < l->items.size(); ++i)
            if (upper(l->items[i]) == s)
                return x.setResult(int64_t(i));
        x.setResult(-1);
    });
    c.addMethod(tsl, "function IndexOfName(const Name: String): Integer", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        const std::string n = upper(S(x, 1));
        for (size_t i = 0; i < l->items.size(); ++i) {
            // The name is the part before the first '='. Items without one have no name and are
            // skipped.
            const size_t eq = l->items[i].find('=');
            if (eq != std::string::npos && upper(l->items[i].substr(0, eq)) == n)
                return x.setResult(int64_t(i));
        }
        x.setResult(-1);
    });
    c.addMethod(tsl, "function Find(const S: String; var Index: Integer): Boolean", [](Ctx& x) {
        int64_t at = 0;
        // When the string is missing, Index receives the place where it would belong. The answer
        // is meaningful for a list in sorted order, whether from Sort or from Sorted.
        x.setResultBool(self<StringListObj>(x)->find(S(x, 1), at));
        x.setVar(2, at);
    });
    c.addMethod(tsl, "procedure Move(CurIndex, NewIndex: Integer)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        l->checkIndex(x.toInt(1));
        l->checkIndex(x.toInt(2));
        // NewIndex is the final position, counted after the item was taken out: Move(0, 2) on A,
        // B, C, D gives B, C, A, D. The string is copied first because erasing destroys it.
        std::string item = l->items[size_t(x.toInt(1))];
        l->items.erase(l->items.begin() + x.toInt(1));
        l->items.insert(l->items.begin() + x.toInt(2), std::move(item));
    });
    c.addMethod(tsl, "procedure AddStrings(Strings: TStringList)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        const std::vector<std::string> from = self<StringListObj>(x, 1)->items; // the list may be itself
        for (const std::string& s : from)
            l->add(s);
    });
    c.addMethod(tsl, "procedure Assign(Source: TStringList)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        auto* from = self<StringListObj>(x, 1);
        if (from == l)
            return;
        // The flag goes over together with the items, so a sorted list still holds items in order
        // and later calls of add find the right place.
        l->items = from->items;
        l->sorted = from->sorted;
    });
    c.addMethod(tsl, "procedure Sort", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        // Sorts once and leaves the Sorted flag alone, so strings added later to an unsorted list
        // go to the end again. Being stable, it keeps the order of strings that differ only in
        // case.
        std::stable_sort(l->items.begin(), l->items.end(),
                         [](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
    });
    c.addMethod(tsl, "procedure LoadFromFile(const FileName: String)",
                [](Ctx& x) { self<StringListObj>(x)->setText(readFileBytes(S(x, 1))); });
    c.addMethod(tsl, "procedure SaveToFile(const FileName: String)",
                [](Ctx& x) { writeFileBytes(S(x, 1), self<StringListObj>(x)->text()); });
    c.addMethod(tsl, "procedure LoadFromStream(Stream: TStream)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        QIODevice& d = self<StreamObj>(x, 1)->dev();
        // Reads from the stream's current position to its end, so a stream just written has to be
        // rewound first or the list ends up empty.
        l->setText(d.readAll().toStdString());
    });
    c.addMethod(tsl, "procedure SaveToStream(Stream: TStream)", [](Ctx& x) {
        auto* l = self<StringListObj>(x);
        QIODevice& d = self<StreamObj>(x, 1)->dev();
        const std::string t = l->text();
        d.write(t.data(), qint64(t.size()));
    });
    c.addProperty(
        tsl, "property Count: Integer",
        [](Ctx& x) { x.setResult(int64_t(self<StringListObj>(x)->items.size())); }, nullptr);
    c.addProperty(
        tsl, "property Strings[Index: Integer]: String",
        [](Ctx& x) {
            auto* l = self<StringListObj>(x);
            l->checkIndex(x.toInt(1));
            retS(x, l->items[size_t(x.toInt(1))]);
        },
        [](Ctx& x) {
            auto* l = self<StringListObj>(x);
            l->checkIndex(x.toInt(1));
            l->items[size_t(x.toInt(1))] = S(x, 2);
        });
    // Lets a script write List[i] for List.Strings[i].
    tsl->defaultProp = "strings";
    c.addProperty(
        tsl, "property Text: String", [](Ctx& x) { retS(x, self<StringListObj>(x)->text()); },
        [](Ctx& x) { self<StringListObj>(x)->setText(S(x, 1)); });
    c.addProperty(
        tsl, "property CommaText: String",
        [](Ctx& x) {
            std::string r;
            for (auto& s : self<StringListObj>(x)->items) {
                // This test for the first item works because empty items are written as a pair of
                // quotes, so r is no longer empty after any item.
                if (!r.empty())
                    r += ",";
                // Items with a blank, a comma or a quote are put in quotes and inner quotes are
                // doubled: the items a b and c"d give "a b","c""d".
                if (s.find_first_of(" ,\"") != std::string::npos || s.empty()) {
                    r += '"';
                    for (char ch : s) {
                        if (ch == '"')
                            r += '"';
                        r += ch;
                    }
                    r += '"';
                } else {
                    r += s;
                }
            }
            retS(x, r);
        },
        [](Ctx& x) {
            auto* l = self<StringListObj>(x);
            l->items.clear();
            const std::string t = S(x, 1);
            size_t i = 0;
            while (i < t.size()) {
                // Blanks separate items just as commas do, so "a b,c" gives three items. To keep a
                // blank inside an item it must be quoted.
                while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ')
                    ++i;
                if (i >= t.size())
                    break;
                std::string item;
                if (t[i] == '"') {
                    ++i;
                    while (i < t.size()) {
                        if (t[i] == '"') {
                            // A doubled quote inside quotes stands for one quote character; a
                            // single one ends the item. Without a closing quote the item takes the
                            // rest of the text.
                            if (i + 1 < t.size() && t[i + 1] == '"') {
                                item += '"';
                                i += 2;
                                continue;
                            }
                            ++i;
                            break;
                        }
                        item += t[i++];
                    }
                } else {
                    // Between two commas this loop takes no characters, so "a,,b" yields an empty
                    // item in the middle.
                    while (i < t.size() && t[i] != ',' && static_cast<unsigned char>(t[i]) > ' ')
                        item += t[i++];
                }
                l->add(item);
                while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ')
                    ++i;
                // Just one comma is consumed per item; a second one is left to start the next,
                // empty item. A comma at the very end adds nothing, since the outer loop stops
                // there.
                if (i < t.size() && t[i] == ',')
                    ++i;
            }
        });
    c.addProperty(
        tsl, "property Sorted: Boolean", [](Ctx& x) { x.setResultBool(self<StringListObj>(x)->sorted); },
        [](Ctx& x) {
            auto* l = self<StringListObj>(x);
            l->sorted = x.toBool(1);
            // Switching the flag on sorts what is already there, because the binary search in add
            // depends on it. Switching it off leaves the order as it is.
            if (l->sorted)
                std::stable_sort(l->items.begin(), l->items.end(), StringListObj::less);
        });
    c.addProperty(
        tsl, "property Names[Index: Integer]: String",
        [](Ctx& x) {
            auto* l = self<StringListObj>(x);
            l->checkIndex(x.toInt(1));
            const std::string& s = l->items[size_t(x.toInt(1))];
            const size_t eq = s.find('=');
            retS(x, eq == std::string::npos ? std::string() : s.substr(0, eq));
        },
        nullptr);
    c.addProperty(
        tsl, "property ValueFromIndex[Index: Integer]: String",
        [](Ctx& x) {
            auto* l = self<StringListObj>(x);
            l->checkIndex(x.toInt(1));
            const std::string& s = l->items[size_t(x.toInt(1))];
            // The split is at the first '=', so for "a=b=c" the name is a and the value b=c. An
            // item without '=' has an empty name and an empty value.
            const size_t eq = s.find('=');
            retS(x, eq == std::string::npos ? std::string() : s.substr(eq + 1));
        },
        nullptr);
    c.addProperty(
        tsl, "property Values[Name: String]: String",
        [](Ctx& x) {
            const std::string n = upper(S(x, 1));
            for (auto& s : self<StringListObj>(x)->items) {
                // The first item with a matching name wins. A missing name and an empty value both
                // give an empty string; IndexOfName tells them apart.
                const size_t eq = s.find('=');
                if (eq != std::string::npos && upper(s.substr(0, eq)) == n)
                    return retS(x, s.substr(eq + 1));
            }
            retS(x, "");
        },
        [](Ctx& x) {
            auto* l = self<StringListObj>(x);
            const std::string name = S(x, 1), n = upper(name), v = S(x, 2);
            for (size_t i = 0; i < l->items.size(); ++i) {
                const size_t eq = l->items[i].find('=');
                if (eq != std::string::npos && upper(l->items[i].substr(0, eq)) == n) {
                    // Assigning an empty string removes the entry. Otherwise the item is rewritten
                    // with the name as spelled in this call: with "Host=a" in the list, setting
                    // Values['HOST'] to b gives "HOST=b".
                    if (v.empty())
                        l->items.erase(l->items.begin() + long(i));
                    else
                        l->items[i] = name + "=" + v;
                    // Leaves after the first match, so later entries of the same name remain, and
                    // the loop does not continue over a list whose items have just shifted.
                    return;
                }
            }
            // A new name goes through add, so it takes its sorted place where the list is sorted;
            // an empty value for an unknown name changes nothing.
            if (!v.empty())
                l->add(name + "=" + v);
        });
}

} // namespace ps
