/*
 * Checks an input field that keeps its text in a line edit and a combo box and limits it by an
 * edit type. The tests follow the text through its stages: the character filter alone, typing into
 * the inner control with the caret, conversion from and to numbers, and the check on leaving the
 * field. Tests in which a message may appear first create a TBoxRecorder, which collects the
 * texts, so no box blocks the run. The last test needs a real active window, because there the
 * check is started by focus changes between two controls.
 */
#include "qfUnits/ui/qfEdit.h"
#include "qfUnits/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using VT = TValEditTyp;

// Records every message box instead of showing it.
struct TBoxRecorder {
    QStringList texts;
    // The provider that was active before; the destructor puts it back, so recorders must end in
    // the reverse order of their creation.
    TMessageBoxProvider previous;
    TBoxRecorder() {
        // The provider captures this, so a recorder must stay where it was created for as long as
        // it is installed. IDOK answers the box at once, as if the user had confirmed it.
        previous = SetMessageBoxProvider([this](const QString& text, const QString&, unsigned) {
            texts << text;
            return IDOK;
        });
    }
    ~TBoxRecorder() { SetMessageBoxProvider(previous); }
};

// The type is set before the text. The other way round, the switch could replace a text that the
// new type does not allow with "0".
std::unique_ptr<TqfEdit> editOf(VT type, const QString& text = QString()) {
    auto e = std::make_unique<TqfEdit>();
    e->SetValEditTyp(type);
    e->SetText(text);
    return e;
}

// Runs the event loop until done() holds, for about five seconds at most. It does not report a
// timeout, so the caller has to check the condition again afterwards.
void processUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

TEST(qfEdit, FilterWalkOfOneTextPerType) {
    struct Case {
        VT type;
        QString in, out;
        bool clean; // no character outside the type's set
    };
    // The out column is the result of a single walk. The last point is kept and the one before it
    // dropped: "1.2.3" gives "12.3". Signs and points removed because of their place leave the
    // text clean, as in "5-"; the flag is false only for characters the type does not know, such
    // as the minus of "-21" for etValidInt64.
    const Case cases[] = {
        {VT::etDouble, "1,5", "1.5", true},
        {VT::etDouble, "1.2.3", "12.3", true},
        {VT::etDouble, "5-", "5", true},
        {VT::etDouble, "-5", "-5", true},
        {VT::etDouble, "1a,5", "1.5", false},
        // Once something was removed the walk no longer touches points: the next walk does.
        {VT::etDouble, "1.2.3.4", "1.23.4", true},
        {VT::etDouble, "x1.2.3", "12.3", false},
        {VT::etExponent, "1e-5", "1e-5", true},
        {VT::etExponent, "1E+5-", "1E+5", true},
        {VT::etExponent, "1,5e3", "15e3", false},
        {VT::etLongInt, "12-3+", "123", true},
        {VT::etLongInt, "+7", "+7", true},
        {VT::etLongInt, "1.5", "15", false},
        {VT::etHex, "1fz", "1f", false},
        {VT::etBin, "1021", "101", false},
        {VT::etValidInt64, "-21", "21", false},
        {VT::etIdentChars, "a_b 1", "ab 1", false},
        // Free text keeps its commas, points and signs.
        {VT::etLowerCase, "a,b", "a,b", true},
        {VT::etUpperCase, "x-y.z.w", "x-y.z.w", true},
        {VT::etString, "1.2.3", "1.2.3", true},
        {VT::etFilter, "a-b,c", "a-b,c", true},
        {VT::etString, QString::fromUtf8("Grüße €"), QString::fromUtf8("Grüße €"), true},
        {VT::etDouble, QString::fromUtf8("1€5"), "15", false},
        {VT::etDouble, "", "", true},
    };
    // The set for identifiers has a space, digits and letters but no underscore, which is why "a_b
    // 1" loses one character and is reported as not clean.
    const TValidCharSet ident = CharSetOfEditType(VT::etIdentChars, [] {
        TValidCharSet s;
        for (char c : std::string(" 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            s.set(static_cast<unsigned char>(c));
        return s;
    }());
    for (const Case& c : cases) {
        TFilterValidator v;
        v.SetEditType(c.type);
        v.SetChars(CharSetOfEditType(c.type, ident));
        // Filter changes its argument in place, so it works on a copy and c.in stays available for
        // the messages and the last check.
        QString text = c.in;
        EXPECT_EQ(v.Filter(text), c.clean) << c.in.toStdString();
        EXPECT_EQ(text, c.out) << c.in.toStdString();
        // After one walk only allowed characters are left, even where the text still has too many
        // points, as in "1.23.4". For the raw input, IsValidChars must agree with what Filter
        // returned.
        EXPECT_TRUE(v.IsValidChars(text)) << c.in.toStdString();
        EXPECT_EQ(v.IsValidChars(c.in), c.clean) << c.in.toStdString();
    }
}

TEST(qfEdit, TypedTextSettlesAndKeepsTheCaret) {
    struct Case {
        VT type;
        QString in, out;
    };
    const Case cases[] = {
        {VT::etDouble, "1,5", "1.5"},
        {VT::etDouble, "1.2.3.4", "123.4"}, // walks repeat until the text is stable
        {VT::etDouble, "5-", "5"},
        {VT::etExponent, "1e-5", "1e-5"},
        {VT::etLowerCase, "A,B", "a,b"},
        {VT::etUpperCase, "abc-d", "ABC-D"},
        {VT::etValidInt64, "123", "123"},
        {VT::etValidInt64, "99999999999999999999", "9223372036854775807"},
    };
    for (const Case& c : cases) {
        auto e = editOf(c.type);
        int changes = 0;
        // The sender is the inner line edit, not the TqfEdit around it; a handler that compares
        // senders must know this.
        QObject::connect(e.get(), &TqfEdit::Changed, [&](QObject* sender) {
            EXPECT_EQ(sender, e->InnerEdit());
            ++changes;
        });
        // Changing the inner control instead of calling SetText on the field takes the path of
        // user input, with filter and signal.
        e->InnerEdit()->setText(c.in);
        EXPECT_EQ(e->Text(), c.out) << c.in.toStdString();
        EXPECT_EQ(e->InnerCombo()->currentText(), c.out) << "both controls hold the text";
        // At least one, because the correction of the text may itself count as a further change.
        EXPECT_GE(changes, 1);
    }

    // Typed keys: the caret stays where a rejected character would have gone, and goes behind what
    // became of the characters before it ("ß" upper-cased is two).
    struct Typed {
        VT type;
        const char* initial;
        int caret;
        const char* keys;
        const char* text;
        int caretAfter;
    };
    // In "2121" with the caret at 2, "x" is dropped and "5" goes in there: "21521", caret 3. In
    // "AB" with the caret at 1, "ßx" becomes "SSX", so the caret moves by three to 4, although
    // only two keys were typed.
    const Typed typed[] = {
        {VT::etLongInt, "2121", 2, "x5", "21521", 3}, {VT::etLongInt, "1234", 4, "-", "1234", 4},
        {VT::etLongInt, "1234", 0, "a9", "91234", 1}, {VT::etUpperCase, "", 0, "Maße", "MASSE", 5},
        {VT::etUpperCase, "AB", 1, "ßx", "ASSXB", 4}, {VT::etLowerCase, "ab", 2, "CD", "abcd", 4},
    };
    for (const Typed& c : typed) {
        auto t = editOf(c.type, QString::fromUtf8(c.initial));
        // The caret has to be set after the text and before the keys, since the result depends on
        // where the typing starts.
        t->InnerEdit()->setCursorPosition(c.caret);
        QTest::keyClicks(t->InnerEdit(), QString::fromUtf8(c.keys));
        EXPECT_EQ(t->Text(), QString::fromUtf8(c.text)) << c.keys;
        EXPECT_EQ(t->InnerEdit()->cursorPosition(), c.caretAfter) << c.keys;
    }
    auto e = editOf(VT::etLongInt, "1234");

    // With ValMsgEnabled a forbidden character is reported.
    TBoxRecorder boxes;
    e->SetValMsgEnabled(true);
    // One forbidden character must give exactly one message; the list is compared as a whole, so a
    // second box would fail too.
    e->InnerEdit()->insert("q");
    EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8("Eingabefehler! Ungültige Zeicheneingabe!")});
}

TEST(qfEdit, TypedReadersAndWriters) {
    struct Reader {
        VT type;
        QString text;
        std::function<double(const TqfEdit&)> read;
        double expected;
    };
    // The readers return different types. Converted to double they fit into one table, and nothing
    // is lost, because a double holds every 32-bit integer exactly.
    const auto asHex = [](const TqfEdit& e) { return double(e.GetAsHex()); };
    const auto asBin = [](const TqfEdit& e) { return double(e.GetAsBin()); };
    const auto asLong = [](const TqfEdit& e) { return double(e.GetAsLongInt()); };
    const auto asDouble = [](const TqfEdit& e) { return e.GetAsDouble(); };
    const auto asExp = [](const TqfEdit& e) { return e.GetAsExponent(); };
    // Too much input is handled differently by type: hex reads the first 8 characters, so
    // "123456789" is 0x12345678; binary keeps the low 32 bits, so a 1 followed by 32 zeros is 0; a
    // whole number that does not fit reads as 0. Incomplete numbers such as "-", "." and "e" also
    // read as 0.
    const Reader readers[] = {
        {VT::etHex, "1f", asHex, 31},
        {VT::etHex, "ffffffff", asHex, 4294967295.0},        // unsigned 32-bit
        {VT::etHex, "123456789", asHex, double(0x12345678)}, // the first 8 characters
        {VT::etHex, "", asHex, 0},
        {VT::etBin, "101", asBin, 5},
        {VT::etBin, QString(33, '1'), asBin, 4294967295.0}, // nothing past bit 31
        {VT::etBin, "1" + QString(32, '0'), asBin, 0},
        {VT::etBin, "1" + QString(31, '0'), asBin, 2147483648.0},
        {VT::etLongInt, "-42", asLong, -42},
        {VT::etLongInt, "+42", asLong, 42},
        {VT::etLongInt, "99999999999", asLong, 0}, // does not fit 32 bits
        {VT::etLongInt, "-", asLong, 0},
        {VT::etDouble, "1.5", asDouble, 1.5},
        {VT::etDouble, "-.25", asDouble, -0.25},
        {VT::etDouble, ".", asDouble, 0},
        {VT::etExponent, "1e-5", asExp, 1e-5},
        {VT::etExponent, "2.5E+3", asExp, 2500},
        {VT::etExponent, "e", asExp, 0},
        // A reader of another type reads 0.
        {VT::etString, "12", asLong, 0},
        {VT::etLongInt, "12", asDouble, 0},
        {VT::etDouble, "12", asHex, 0},
    };
    for (const Reader& r : readers) {
        auto e = editOf(r.type, r.text);
        EXPECT_DOUBLE_EQ(r.read(*e), r.expected) << r.text.toStdString();
    }

    // Writers: "." as the decimal point whatever the locale.
    const QLocale saved;
    // German writes a comma as the decimal point, so a writer that followed the locale would give
    // "3,14" here and fail.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Writer {
        VT type;
        int decimals;
        std::function<void(TqfEdit&)> write;
        QString expected;
    };
    // The decimal places count behind the point of the mantissa: 1234.5 with 2 places is
    // "1.23E+03", -0.000125 with 3 is "-1.250E-04". Hex and binary come without leading zeros, but
    // 0 keeps one digit.
    const Writer writers[] = {
        {VT::etHex, 2, [](TqfEdit& e) { e.SetAsHex(31); }, "1F"},
        {VT::etHex, 2, [](TqfEdit& e) { e.SetAsHex(0); }, "0"},
        {VT::etHex, 2, [](TqfEdit& e) { e.SetAsHex(0xFFFFFFFFu); }, "FFFFFFFF"},
        {VT::etBin, 2, [](TqfEdit& e) { e.SetAsBin(5); }, "101"},
        {VT::etBin, 2, [](TqfEdit& e) { e.SetAsBin(0); }, "0"},
        {VT::etBin, 2, [](TqfEdit& e) { e.SetAsBin(0x80000000u); }, "1" + QString(31, '0')},
        {VT::etExponent, 2, [](TqfEdit& e) { e.SetAsExponent(1234.5); }, "1.23E+03"},
        {VT::etExponent, 3, [](TqfEdit& e) { e.SetAsExponent(-0.000125); }, "-1.250E-04"},
        {VT::etDouble, 2, [](TqfEdit& e) { e.SetAsDouble(3.14159); }, "3.14"},
        {VT::etDouble, 0, [](TqfEdit& e) { e.SetAsDouble(2.4); }, "2"},
        {VT::etDouble, -1, [](TqfEdit& e) { e.SetAsDouble(1); }, "1.00"}, // negative places ignored
        {VT::etLongInt, 2, [](TqfEdit& e) { e.SetAsLongInt(-7); }, "-7"},
    };
    for (const Writer& w : writers) {
        auto e = editOf(w.type);
        // The places must be set before the value, because the number is turned into text when it
        // is written.
        e->SetDecimalPlaces(w.decimals);
        w.write(*e);
        EXPECT_EQ(e->Text(), w.expected);
    }
    // The default locale belongs to the whole process; without this line later tests would run
    // with the German one. The checks above are EXPECT, so a failure does not skip it.
    QLocale::setDefault(saved);

    // What a writer writes, the matching reader reads back.
    auto hex = editOf(VT::etHex);
    // Both values have the top bit set, so a detour through a signed 32-bit number with a range
    // check would show up here.
    hex->SetAsHex(0xDEADBEEFu);
    EXPECT_EQ(hex->GetAsHex(), 0xDEADBEEFu);
    auto bin = editOf(VT::etBin);
    bin->SetAsBin(0xC0000001u);
    EXPECT_EQ(bin->GetAsBin(), 0xC0000001u);
}

TEST(qfEdit, TrimNumberTextTable) {
    // Zeros go from the front, and behind a point from the end, but one digit stays before the
    // point: ".5" becomes "0.5". "100" has no point and keeps its zeros, a text with an exponent
    // stays as it is, and an empty one becomes "0". Letters come back in upper case.
    const std::pair<QString, QString> cases[] = {
        {"0000001F", "1F"}, {"00000000", "0"}, {"", "0"},      {"0.500", "0.5"},
        {".5", "0.5"},      {"1.000", "1"},    {"100", "100"}, {"1.50E+00", "1.50E+00"},
        {"abc", "ABC"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TrimNumberText(in), out) << in.toStdString();
}

TEST(qfEdit, PortFieldRange) {
    // An empty or blank text means the default port 21, and -1 stands for a text that is no port.
    // The limits are tested on both sides: 1 and 65535 pass, 0 and 65536 do not. Leading zeros do
    // no harm: "00080" is 80.
    const std::pair<QString, int> values[] = {
        {"", 21},      {"  ", 21},    {"21", 21}, {"1", 1},   {"65535", 65535}, {"0", -1},
        {"65536", -1}, {"99999", -1}, {"-1", -1}, {"2a", -1}, {"00080", 80},
    };
    for (const auto& [text, port] : values)
        EXPECT_EQ(PortFieldValue(text), port) << text.toStdString();

    TBoxRecorder boxes;
    TqfEdit port;
    port.SetPortField(true);
    EXPECT_EQ(port.Text(), "21");
    EXPECT_EQ(port.MaxLength(), 5);
    port.InnerEdit()->setText("80a21"); // whole numbers only
    EXPECT_EQ(port.Text(), "8021");
    port.InnerEdit()->setText("999999"); // at most 5 characters
    EXPECT_EQ(port.Text(), "99999");
    // The filter lets 99999 through because it looks at characters and length only; the range is
    // checked on leaving the field.
    EXPECT_FALSE(port.ValidateOnExit());
    port.SetText("8021");
    EXPECT_TRUE(port.ValidateOnExit());
    // Empty is accepted and filled with 21, without a message. So the single box counted below is
    // the one for 99999.
    port.SetText("");
    EXPECT_TRUE(port.ValidateOnExit());
    EXPECT_EQ(port.Text(), "21");
    EXPECT_EQ(boxes.texts.size(), 1);
    for (const QString bad : {"0", "65536"}) {
        port.SetText(bad);
        EXPECT_FALSE(port.ValidateOnExit());
        // A refused text stays in the field, so the user can correct it.
        EXPECT_EQ(port.Text(), bad);
    }
    port.SetValMsgLng(TValMsgLng::vmlEnglish);
    port.SetText("99999");
    EXPECT_FALSE(port.ValidateOnExit());
    // One message for each refusal, in order: 99999, 0 and 65536 in German, then 99999 again after
    // the change to English.
    EXPECT_EQ(boxes.texts,
              (QStringList{QString::fromUtf8("Eingabefehler! Ungültige Portnummer! Erwartet: 1 ... 65535"),
                           QString::fromUtf8("Eingabefehler! Ungültige Portnummer! Erwartet: 1 ... 65535"),
                           QString::fromUtf8("Eingabefehler! Ungültige Portnummer! Erwartet: 1 ... 65535"),
                           "Input-mistakes! Invalid port number! Expects: 1 ... 65535"}));
}

TEST(qfEdit, ExitCheckMessagesAndResults) {
    struct Case {
        VT type;
        QString text;
        TValMsgLng lng;
        std::function<void(TqfEdit&)> setup;
        bool valid;
        QString message; // empty: no box
        QString textAfter;
    };
    const auto none = [](TqfEdit&) {};
    const auto hex255 = [](TqfEdit& e) { e.SetMaxValue(255); };
    // "Alpha" and "alpha" differ only in case and count as one entry: the message lists "Alpha,
    // beta", sorted and without the duplicate.
    const auto list = [](TqfEdit& e) { e.SetFilter({"beta", "Alpha", "alpha"}); };
    // Without a setup the limits are 0 and 1, which is why "5" fails. etValidInt64 does not use
    // them: "12345" passes, and an empty text becomes "0". The message shows limits in the form of
    // the type, so a maximum of 2.5 appears as 2 for binary, where "11" is 3 and too large.
    // vmlNothing suppresses the box but not the refusal.
    const Case cases[] = {
        {VT::etLongInt, "5", TValMsgLng::vmlGerman, none, false,
         QString::fromUtf8("Eingabefehler! Ungültige Ganzzahl! Erwartet: 0 ... 1"), "5"},
        {VT::etLongInt, "5", TValMsgLng::vmlEnglish, none, false,
         "Input-mistakes! Invalid number! Expects: 0 ... 1", "5"},
        {VT::etLongInt, "1", TValMsgLng::vmlGerman, none, true, "", "1"},
        {VT::etLongInt, "", TValMsgLng::vmlGerman, [](TqfEdit& e) { e.SetValidate(false); }, true, "", ""},
        {VT::etValidInt64, "", TValMsgLng::vmlGerman, none, true, "", "0"},
        {VT::etValidInt64, "12345", TValMsgLng::vmlGerman, none, true, "", "12345"},
        {VT::etDouble, "0.5", TValMsgLng::vmlGerman, none, true, "", "0.5"},
        {VT::etDouble, "2", TValMsgLng::vmlGerman, none, false,
         QString::fromUtf8("Eingabefehler! Ungültige Dezimalzahl! Erwartet:  0.00 ...  1.00"), "2"},
        {VT::etBin, "11", TValMsgLng::vmlEnglish, [](TqfEdit& e) { e.SetMaxValue(2.5); }, false,
         "Input-mistakes! Invalid binary number! Expects: 0 ... 2", "11"},
        {VT::etHex, "1FF", TValMsgLng::vmlGerman, hex255, false,
         QString::fromUtf8("Eingabefehler! Ungültige Hexadezimalzahl! Erwartet: 0000000000 ... 00000000FF"),
         "1FF"},
        {VT::etHex, "ff", TValMsgLng::vmlGerman, hex255, true, "", "ff"},
        {VT::etFilter, "gamma", TValMsgLng::vmlGerman, list, false,
         QString::fromUtf8("Eingabefehler! Ungültige Zeichenkombination! Erwartet: Alpha, beta"), "gamma"},
        {VT::etFilter, "BETA", TValMsgLng::vmlGerman, list, true, "", "BETA"},
        {VT::etFilter, "x", TValMsgLng::vmlEnglish, none, false,
         "Input-mistakes! Invalid entry! Expects: ???", "x"},
        {VT::etString, "anything", TValMsgLng::vmlGerman, none, true, "", "anything"},
        {VT::etLongInt, "5", TValMsgLng::vmlGerman, [](TqfEdit& e) { e.SetValMessage("Bitte 0 oder 1"); },
         false, "Bitte 0 oder 1", "5"},
        {VT::etLongInt, "5", TValMsgLng::vmlNothing, none, false, "", "5"},
    };
    for (const Case& c : cases) {
        TBoxRecorder boxes;
        auto e = editOf(c.type);
        // Limits, list and message are in place before the text is set and checked, so each case
        // starts from a finished field.
        c.setup(*e);
        e->SetText(c.text);
        e->SetValMsgLng(c.lng);
        int validExits = 0;
        QObject::connect(e.get(), &TqfEdit::ValidExit, [&] { ++validExits; });
        EXPECT_EQ(e->ValidateOnExit(), c.valid) << c.text.toStdString();
        // ValidExit is sent once for an accepted value and not at all for a refused one.
        EXPECT_EQ(validExits, c.valid ? 1 : 0);
        EXPECT_EQ(boxes.texts, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.text.toStdString();
        EXPECT_EQ(e->Text(), c.textAfter);
    }

    // A handler chooses the language, and its choice stays.
    TBoxRecorder boxes;
    auto e = editOf(VT::etLongInt, "7");
    int calls = 0;
    // The language comes in by reference, so the handler can change it before the message is made.
    // The first call picks English, the second vmlNothing, so two refused exits leave one box.
    e->OnValidateError = [&](TqfEdit* sender, int index, TValMsgLng& lng) {
        EXPECT_EQ(sender, e.get());
        EXPECT_EQ(index, 1);
        lng = calls++ ? TValMsgLng::vmlNothing : TValMsgLng::vmlEnglish;
    };
    EXPECT_FALSE(e->ValidateOnExit());
    EXPECT_FALSE(e->ValidateOnExit());
    EXPECT_EQ(boxes.texts, QStringList{"Input-mistakes! Invalid number! Expects: 0 ... 1"});
    EXPECT_EQ(e->ValMsgLng(), TValMsgLng::vmlNothing);
}

TEST(qfEdit, TypeSwitchIdentCharsAndList) {
    TqfEdit e;
    e.show();
    EXPECT_EQ(e.size(), QSize(121, 21));
    EXPECT_EQ(e.InnerEdit()->geometry(), QRect(0, 0, 121, 21));
    e.resize(200, 30);
    // Both inner controls follow the size of the field, also the one that is not in use, so a
    // later type switch finds it in the right place.
    EXPECT_EQ(e.InnerCombo()->geometry(), QRect(0, 0, 200, 30));

    // A switch to a type that does not allow the text sets "0"; one that does keeps it.
    e.SetText("xyz");
    // "xyz" has no hex digit and is replaced; "abc" is valid both as hex and as identifier and
    // survives the next switch.
    e.SetValEditTyp(VT::etHex);
    EXPECT_EQ(e.Text(), "0");
    e.SetText("abc");
    e.SetValEditTyp(VT::etIdentChars);
    EXPECT_EQ(e.Text(), "abc");
    EXPECT_EQ(e.IdentChars(), " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    e.SetIdentChars("cab_");
    // The characters come back in the order of their codes, not as they were given: the underscore
    // comes before the small letters.
    EXPECT_EQ(e.IdentChars(), "_abc");
    e.InnerEdit()->setText("a_b-c");
    EXPECT_EQ(e.Text(), "a_bc");

    // etFilter shows the combo box with the sorted entries and selects the matching one.
    e.SetFilter({"zeta", "Beta", "alpha"});
    e.SetValEditTyp(VT::etFilter);
    EXPECT_FALSE(e.InnerCombo()->isHidden());
    EXPECT_TRUE(e.InnerEdit()->isHidden());
    EXPECT_EQ(e.InnerCombo()->count(), 3);
    EXPECT_EQ(e.InnerCombo()->itemText(0), "alpha");
    e.SetText("beta");
    // The new list puts gamma before zeta. The text "beta" is looked up again without regard to
    // case and found at index 1; index 3 is now zeta, and choosing it also updates the hidden line
    // edit.
    e.SetFilter({"zeta", "Beta", "alpha", "gamma"});
    EXPECT_EQ(e.FilterIndex(), 1);
    e.SetFilterIndex(3);
    EXPECT_EQ(e.Text(), "zeta");
    EXPECT_EQ(e.InnerEdit()->text(), "zeta");
    // Read-only must reach both controls, or the field could be edited again after a type switch.
    e.SetReadOnly(true);
    EXPECT_FALSE(e.InnerCombo()->isEditable());
    EXPECT_TRUE(e.InnerEdit()->isReadOnly());
    e.SetValEditTyp(VT::etString);
    EXPECT_TRUE(e.InnerCombo()->isHidden());
    EXPECT_EQ(e.Text(), "zeta");
}

TEST(qfEdit, LeavingForAnotherControlChecksButNotForOtherWindowsOrPopups) {
    TBoxRecorder boxes;
    // Created after the recorder and so destroyed before it: a message caused by closing the
    // window would still be caught.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new TqfEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    field->SetValEditTyp(VT::etLongInt);
    // Outside the default limits 0 to 1, so any check that runs leaves a box behind.
    field->SetText("5");
    int exits = 0;
    QObject::connect(field, &TqfEdit::Exited, [&] { ++exits; });
    window.show();
    window.activateWindow();
    processUntil([&] { return QApplication::activeWindow() == &window; });
    // Without an active window no control gets the focus, and the checks below would mean nothing,
    // so the test stops here.
    ASSERT_EQ(QApplication::activeWindow(), &window);

    field->SetFocus();
    processUntil([&] { return field->InnerEdit()->hasFocus(); });
    ASSERT_TRUE(field->InnerEdit()->hasFocus());

    // Another application or a pop-up takes the focus: nothing is checked.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        other->setFocus(reason);
        // Two rounds of events give a check that was queued by the focus change the chance to run;
        // an unwanted box would then be seen below.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(other->hasFocus());
        EXPECT_TRUE(boxes.texts.isEmpty()) << reason;
        field->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(field->InnerEdit()->hasFocus());
    }

    // Tabbing to the other field: the box, and the focus comes back.
    other->setFocus(Qt::TabFocusReason);
    // Waits for both the box and the returned focus, because the focus may come back some events
    // after the message.
    processUntil([&] { return !boxes.texts.isEmpty() && field->InnerEdit()->hasFocus(); });
    EXPECT_EQ(boxes.texts,
              QStringList{QString::fromUtf8("Eingabefehler! Ungültige Ganzzahl! Erwartet: 0 ... 1")});
    EXPECT_TRUE(field->InnerEdit()->hasFocus());
    // Exited is not sent for a refused value, since the field has not really been left.
    EXPECT_EQ(exits, 0);

    // A valid value lets the focus go.
    field->SetText("1");
    other->setFocus(Qt::TabFocusReason);
    processUntil([&] { return exits == 1; });
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(other->hasFocus());
    // Still the one box from the refused attempt: the valid exit added none.
    EXPECT_EQ(boxes.texts.size(), 1);
}
