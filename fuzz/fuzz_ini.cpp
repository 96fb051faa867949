// The INI store on any text: every query and edit works on what was read, and what it writes reads
// back to the same text.
#include "FuzzSupport.h"
#include "qfUnits/IniStreams.h"

#include <QBuffer>

namespace {

QByteArray bytesOf(const TIniStream& ini) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    ini.SaveToStream(buf);
    return out;
}

// QBuffer needs a pointer to a non-const array, hence the local copy. A load that reports failure
// ends the run, so any input has to be accepted.
void load(TIniStream& ini, const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    FUZZ_CHECK(ini.LoadFromStream(buf));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIniStream ini;
    load(ini, fuzz::bytes(data, size));

    const QByteArray saved = bytesOf(ini);
    TIniStream again;
    load(again, saved);
    // Compares the first save with the second, not with the input, so the store may normalise what
    // it reads once but must then stay stable.
    FUZZ_CHECK(bytesOf(again) == saved);

    QStringList sections, l;
    ini.ReadSections(sections);
    // Adds an empty name, a lone bracket and a plain name, so the loop runs even when the input
    // has no sections.
    sections << QString() << QStringLiteral("[") << QStringLiteral("Neu");
    for (const QString& s : sections) {
        ini.ReadSection(s, l);
        ini.ReadSectionValues(s, l);
        ini.ReadSectionComments(s, l);
        // At most four keys per section bound the work. This separate list also lets ReadStrings
        // reuse l inside the loop.
        const QStringList keys = l.isEmpty() ? QStringList{QStringLiteral("k")} : l.mid(0, 4);
        for (const QString& k : keys) {
            // Cuts at the first "=": "a=b=c" gives "a", and a line without one stays whole.
            const QString key = k.section(QLatin1Char('='), 0, 0);
            ini.ReadString(s, key, QString());
            ini.ReadInteger(s, key, 0);
            ini.ReadBool(s, key, false);
            try {
                ini.ReadFloat(s, key, 0);
                ini.ReadDate(s, key, QDateTime());
            } catch (const EIniConvertError&) {
            }
            ini.ReadStrings(s, key, l);
        }
        // A value written with an acceptable key reads back as written.
        ini.WriteString(s, QStringLiteral("fuzz"), QStringLiteral("wert"));
        // The write runs for every name; only the read-back check is limited to these.
        if (!s.isEmpty() && !s.contains(QLatin1Char(']')) && !s.contains(QLatin1Char('\r')) &&
            !s.contains(QLatin1Char('\n')))
            FUZZ_CHECK(ini.ReadString(s, QStringLiteral("fuzz"), QString()) == QStringLiteral("wert"));
    }
    ini.Tidy(true, true, true, true, true, false);
    return 0;
}
