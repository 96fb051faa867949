#pragma once
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <type_traits>

// Language texts are templates that come from outside the program, so they are never handed to printf.
// qfFormat fills them with the placeholders of the class library's Format:
//
//   %[index:][-][width][.precision]type     type: s d u x (hex digits in capitals) e f g, in either case
//   %%  a percent sign                      width and precision may be "*" (taken from the arguments)
//
// Placeholders are filled in one pass from left to right, so text that an argument brings in is never
// read as a template again. A placeholder that cannot be filled (no argument left, an argument of the
// wrong kind, an absurd width) stays in the result as written, and everything else is kept as it is:
// a lone "%" at the end, an unknown type such as "%n" (which the message layer turns into a line break
// before formatting), or "%p".
class TFormatArg {
public:
    enum class Kind { Int, UInt, Float, Text };

    TFormatArg(int v) : m_kind(Kind::Int), m_int(v), m_bits(32) {}
    TFormatArg(long v) : m_kind(Kind::Int), m_int(v), m_bits(64) {}
    TFormatArg(long long v) : m_kind(Kind::Int), m_int(v), m_bits(64) {}
    TFormatArg(unsigned v) : m_kind(Kind::UInt), m_uint(v), m_bits(32) {}
    TFormatArg(unsigned long v) : m_kind(Kind::UInt), m_uint(v), m_bits(64) {}
    TFormatArg(unsigned long long v) : m_kind(Kind::UInt), m_uint(v), m_bits(64) {}
    TFormatArg(double v) : m_kind(Kind::Float), m_float(v) {}
    TFormatArg(const QString& v) : m_kind(Kind::Text), m_text(v) {}
    TFormatArg(const char* v) : m_kind(Kind::Text), m_text(QString::fromUtf8(v)) {}
    TFormatArg(QChar v) : m_kind(Kind::Text), m_text(v) {}
    TFormatArg(QLatin1StringView v) : m_kind(Kind::Text), m_text(v) {}
    TFormatArg(QStringView v) : m_kind(Kind::Text), m_text(v.toString()) {}
    // Numbers and strings of a QVariant; anything else is taken as its text (QVariant::toString()).
    static TFormatArg fromVariant(const QVariant& v);

    Kind kind() const { return m_kind; }
    int64_t toInt() const { return m_int; }
    uint64_t toUInt() const { return m_uint; }
    double toFloat() const { return m_float; }
    const QString& toText() const { return m_text; }
    int bits() const { return m_bits; } // 32 or 64: width of an integer for %x and %u of negatives

private:
    Kind m_kind;
    int64_t m_int = 0;
    uint64_t m_uint = 0;
    double m_float = 0;
    QString m_text;
    int m_bits = 64;
};

using TFormatArgs = QList<TFormatArg>;

// Largest width or precision honoured; a placeholder asking for more is left as written.
constexpr int qfFormatMaxWidth = 1024;

QString qfFormat(const QString& templ, const TFormatArgs& args);
QString qfFormat(const QString& templ, const QVariantList& args);

// qfFormat("%s: %d", name, count)
template <typename... A>
QString qfFormat(const QString& templ,
                 const A&... args) requires(std::is_constructible_v<TFormatArg, const A&>&&...) {
    return qfFormat(templ, TFormatArgs{TFormatArg(args)...});
}
