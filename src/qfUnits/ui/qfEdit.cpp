/*
 * A text field made of a line edit and an editable combo box on the same spot, where the edit type
 * decides which one is visible and active. Each change in the active control runs through
 * EditChange, which removes refused characters, applies the letter case, copies the text to the
 * hidden control and emits Changed. When the focus leaves the field, a deferred call to
 * ValidateOnExit checks characters and range, and either emits the exit signals or takes the focus
 * back. The numeric getters parse the text on each call; no number is stored.
 */
#include "qfEdit.h"

#include "qfUnits/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// Stands in for an empty port field, both in the parsed value and in the text shown.
constexpr int kDefaultPort = 21;

TValidCharSet charsOf(const char* chars) {
    TValidCharSet set;
    // The cast keeps characters above 127 from becoming negative positions where char is signed.
    for (const char* p = chars; *p; ++p)
        set.set(static_cast<unsigned char>(*p));
    return set;
}

// Both ends are included.
TValidCharSet rangeOf(char from, char to) {
    TValidCharSet set;
    for (int c = from; c <= to; ++c)
        set.set(static_cast<unsigned>(c));
    return set;
}

// Names the types for which Filter also rewrites commas, surplus points and signs.
bool isNumericType(TValEditTyp t) {
    switch (t) {
    case TValEditTyp::etBin:
    case TValEditTyp::etDouble:
    case TValEditTyp::etExponent:
    case TValEditTyp::etHex:
    case TValEditTyp::etLongInt:
    case TValEditTyp::etValidInt64:
        return true;
    default:
        return false;
    }
}

// Round to the nearest integer, a half to the even neighbour.
qint64 roundEven(double v) {
    // nearbyint follows the current rounding mode, which by default takes 2.5 to 2 and 3.5 to 4.
    return static_cast<qint64>(std::nearbyint(v));
}

// Pads to ten digits, so 255 gives "00000000FF". A negative value wraps to unsigned and fills
// sixteen digits, as padding never shortens.
QString hex10(double v) {
    return QString::number(static_cast<quint64>(roundEven(v)), 16)
        .toUpper()
        .rightJustified(10, QLatin1Char('0'));
}

// The field width of 5 pads with blanks on the left: 1.5 gives " 1.50".
QString fixed2(double v) {
    return QStringLiteral("%1").arg(v, 5, 'f', 2);
}

bool containsNoCase(const QStringList& list, const QString& text) {
    return list.contains(text, Qt::CaseInsensitive);
}

} // namespace

// Leading zeros go first, then zeros after a decimal point. "007.50" gives "7.5", "0.0" passes
// through ".0" and "0.0" to "0", and "100" stays. Text with both a point and an E keeps its
// ending, where zeros belong to the exponent.
QString TrimNumberText(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text[first] == QLatin1Char('0'))
        ++first;
    QString s = text.mid(first).toUpper();
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    if (s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('E'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s.isEmpty() ? QStringLiteral("0") : s;
}

// The identifier characters are passed in because they are set per field; the other sets are
// fixed.
TValidCharSet CharSetOfEditType(TValEditTyp type, const TValidCharSet& identChars) {
    switch (type) {
    case TValEditTyp::etBin:
        return charsOf("01");
    case TValEditTyp::etDouble:
        return charsOf("+,-.") | rangeOf('0', '9');
    case TValEditTyp::etExponent:
        return charsOf("+-.Ee") | rangeOf('0', '9');
    case TValEditTyp::etIdentChars:
        return identChars;
    case TValEditTyp::etHex:
        return rangeOf('0', '9') | rangeOf('A', 'F') | rangeOf('a', 'f');
    case TValEditTyp::etLongInt:
        return charsOf("+-") | rangeOf('0', '9');
    case TValEditTyp::etValidInt64:
        return rangeOf('0', '9');
    case TValEditTyp::etFilter:
    case TValEditTyp::etLowerCase:
    case TValEditTyp::etString:
    case TValEditTyp::etUpperCase:
        break;
    }
    // A completely full set has a second meaning in Allowed: it also admits characters beyond code
    // 255.
    return TValidCharSet().set();
}

// Returns -1 for anything that isn't a port from 1 to 65535, and the default for blank text. "0",
// "65536" and "80a" all give -1.
int PortFieldValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return kDefaultPort;
    // toInt alone would also accept a sign, as in "+80".
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok && v >= 1 && v <= 65535 ? v : -1;
}

// ---------------------------------------------------------------------------------------------

TFilterValidator::TFilterValidator() {
    FChars.set();
}

TFilterValidator::~TFilterValidator() = default;

// The set covers codes 0 to 255. A character above that, such as "€", passes only if the set is
// full, so a digits-only field refuses it and a free text field takes it.
bool TFilterValidator::Allowed(QChar c) const {
    return c.unicode() < 256 ? FChars.test(c.unicode()) : FChars.all();
}

bool TFilterValidator::IsValidChars(const QString& text) const {
    for (QChar c : text)
        if (!Allowed(c))
            return false;
    return true;
}

// Changes the text in place. The result is false only if a refused character was removed;
// replacing a comma or dropping a surplus point or sign counts as no error.
bool TFilterValidator::Filter(QString& text) const {
    bool result = true;
    bool removed = false;
    int dots = 0;
    const bool numeric = isNumericType(FEditType);
    // Going from the end keeps the positions still to be visited valid after a removal. It also
    // means the last decimal point wins: "1.2.3" becomes "12.3".
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (!Allowed(text[i])) {
            text.remove(i, 1);
            removed = true;
            result = false;
            continue;
        }
        // Only numbers are normalised; in free text a comma, a second point or a sign stays.
        if (!numeric)
            continue;
        if (text[i] == QLatin1Char(','))
            text[i] = QLatin1Char('.');
        // After a removal the rest of this pass skips the point and sign checks. EditChange writes
        // the text back, which starts another pass, and so on until nothing changes.
        if (removed)
            continue;
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            if (++dots == 2) {
                text.remove(i, 1);
                removed = true;
            }
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i > 0 &&
                   text[i - 1] != QLatin1Char('E') && text[i - 1] != QLatin1Char('e')) {
            text.remove(i, 1);
        }
    }
    return result;
}

void TFilterValidator::SetChars(const TValidCharSet& chars) {
    FChars = chars;
}

void TFilterValidator::SetEditType(TValEditTyp type) {
    FEditType = type;
}

bool TFilterValidator::IsValid(const QString& text) const {
    return IsValidChars(text);
}

// ---------------------------------------------------------------------------------------------

TqfEdit::TqfEdit(QWidget* parent) : QWidget(parent) {
    FCombo = new QComboBox(this);
    FCombo->setEditable(true);
    // Pressing Enter doesn't add the typed text to the list, so the entries come from SetFilter
    // alone.
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    FCombo->hide();
    FEdit = new QLineEdit(this);
    FEditColor = FEdit->palette().color(QPalette::Base);
    setFocusProxy(FEdit);

    // Both controls report here, and EditChange drops the report of the one that isn't active.
    connect(FEdit, &QLineEdit::textChanged, this, [this] { EditChange(FEdit); });
    connect(FCombo, &QComboBox::currentTextChanged, this, [this] { EditChange(FCombo); });
    FEdit->installEventFilter(this);
    FCombo->installEventFilter(this);
    // The combo box's inner line edit receives mouse events itself, so filtering the combo box
    // alone would miss them.
    FCombo->lineEdit()->installEventFilter(this);

    for (const char c : QByteArrayLiteral(" 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
        if (c)
            FIdentChars.set(static_cast<unsigned char>(c));

    resize(121, 21);
    // resizeEvent leaves the controls alone until this is set; the call below then lays them out
    // for the first time.
    FCreated = true;
    AdjustControls();
}

TqfEdit::~TqfEdit() = default;

// Null when the combo box is active but read-only, because a combo box that isn't editable has no
// line edit. Callers have to check.
QLineEdit* TqfEdit::ActiveLineEdit() const {
    return FValEditTyp == TValEditTyp::etFilter ? FCombo->lineEdit() : FEdit;
}

bool TqfEdit::OwnsWidget(const QWidget* w) const {
    return w && (w == this || isAncestorOf(w));
}

void TqfEdit::SetValEditTyp(TValEditTyp type) {
    if (type == FValEditTyp)
        return;
    FValEditTyp = type;
    // The validator has to know the new type before IsValid below judges the present text. Going
    // to etLongInt turns "abc" into "0", while going to etHex keeps it.
    FValidator.SetEditType(type);
    FValidator.SetChars(CharSetOfEditType(type, FIdentChars));
    if (!IsValid())
        FEdit->setText(QStringLiteral("0"));
    const bool list = type == TValEditTyp::etFilter;
    FCombo->setVisible(list);
    FEdit->setVisible(!list);
    setFocusProxy(list ? static_cast<QWidget*>(FCombo) : FEdit);
}

// A negative number is ignored and the former setting stays.
void TqfEdit::SetDecimalPlaces(int places) {
    if (places >= 0)
        FDecimalPlaces = places;
}

// Entries that differ only in case count as duplicates and the first spelling stays: "A", "a", "B"
// gives "A", "B".
void TqfEdit::SetFilter(const QStringList& entries) {
    QStringList sorted;
    for (const QString& e : entries)
        if (!containsNoCase(sorted, e))
            sorted << e;
    sorted.sort(Qt::CaseInsensitive);
    FFilter = sorted;
    FilterChanged();
}

void TqfEdit::FilterChanged() {
    // Read before clear(), which would empty the combo box's text.
    const QString text = Text();
    {
        const QSignalBlocker block(FCombo);
        FCombo->clear();
        FCombo->addItems(FFilter);
        // Filling an empty combo box selects its first entry. Going back to -1 makes the later
        // setCurrentIndex a real change, which signals once the blocker is gone.
        FCombo->setCurrentIndex(-1);
    }
    int index = -1;
    for (int i = 0; i < FFilter.size() && index < 0; ++i)
        if (FFilter[i].compare(text, Qt::CaseInsensitive) == 0)
            index = i;
    // If no entry matches the old text, the first one is selected. With an empty list, the typed
    // text is put back instead.
    if (index < 0 && !FFilter.isEmpty())
        index = 0;
    if (index >= 0) {
        FCombo->setCurrentIndex(index);
    } else if (FValEditTyp == TValEditTyp::etFilter) {
        SetText(text);
    }
}

int TqfEdit::FilterIndex() const {
    return FCombo->currentIndex();
}

void TqfEdit::SetFilterIndex(int index) {
    FCombo->setCurrentIndex(index);
}

// Gives the characters in ascending code order, whatever order they were set in.
QString TqfEdit::IdentChars() const {
    QString s;
    for (unsigned c = 0; c < 256; ++c)
        if (FIdentChars.test(c))
            s += QChar(c);
    return s;
}

// Characters above code 255 are dropped. In other edit types the new set is only stored, and
// SetValEditTyp uses it when switching to etIdentChars.
void TqfEdit::SetIdentChars(const QString& chars) {
    FIdentChars.reset();
    for (QChar c : chars)
        if (c.unicode() < 256)
            FIdentChars.set(c.unicode());
    if (FValEditTyp == TValEditTyp::etIdentChars)
        FValidator.SetChars(FIdentChars);
}

void TqfEdit::SetPortField(bool on) {
    FPortField = on;
    if (!on)
        return;
    // Type and length are set before the default text, and five digits are enough for 65535.
    // Switching the port field off again leaves both as they are.
    SetValEditTyp(TValEditTyp::etValidInt64);
    SetMaxLength(5);
    if (Text().isEmpty())
        SetText(QString::number(kDefaultPort));
}

QString TqfEdit::Text() const {
    return FValEditTyp == TValEditTyp::etFilter ? FCombo->currentText() : FEdit->text();
}

void TqfEdit::SetText(const QString& text) {
    // Only the visible control reports the change; the other one just takes the text.
    const bool list = FValEditTyp == TValEditTyp::etFilter;
    {
        const QSignalBlocker block(list ? static_cast<QObject*>(FEdit) : FCombo);
        if (list) {
            // setText moves the caret to the end even if the text is the same, so equal text isn't
            // written.
            if (FEdit->text() != text)
                FEdit->setText(text);
        } else if (FCombo->currentText() != text) {
            FCombo->setCurrentText(text);
        }
    }
    if (list) {
        if (FCombo->currentText() != text)
            FCombo->setCurrentText(text);
    } else if (FEdit->text() != text) {
        FEdit->setText(text);
    }
}

void TqfEdit::SetCharCase(TEditCharCase v) {
    FCharCase = v;
    // Runs the present text through the normal change handling, so the new case applies at once.
    // Changed is emitted even if the text stays the same.
    EditChange(FValEditTyp == TValEditTyp::etFilter ? static_cast<QObject*>(FCombo) : FEdit);
}

void TqfEdit::SetEditColor(const QColor& color) {
    FEditColor = color;
    for (QWidget* w : {static_cast<QWidget*>(FEdit), static_cast<QWidget*>(FCombo)}) {
        // Starting from the control's own palette leaves its other colours alone.
        QPalette p = w->palette();
        p.setColor(QPalette::Base, color);
        w->setPalette(p);
    }
}

// 32767 is QLineEdit's own default limit. It is reported as 0, which SetMaxLength in turn takes as
// no limit.
int TqfEdit::MaxLength() const {
    const int n = FEdit->maxLength();
    return n >= 32767 ? 0 : n;
}

void TqfEdit::SetMaxLength(int length) {
    const int n = length <= 0 ? 32767 : length;
    FEdit->setMaxLength(n);
    if (FCombo->lineEdit())
        FCombo->lineEdit()->setMaxLength(n);
}

void TqfEdit::SetPasswordChar(QChar c) {
    FPasswordChar = c;
    if (c.isNull()) {
        FEdit->setEchoMode(QLineEdit::Normal);
        FEdit->setStyleSheet(QString());
    } else {
        FEdit->setEchoMode(QLineEdit::Password);
        // The style property expects the character's code as a number, so "*" is written as 42.
        FEdit->setStyleSheet(
            QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(c.unicode()));
    }
}

bool TqfEdit::ReadOnly() const {
    return FEdit->isReadOnly();
}

// A combo box has no read-only state, so it is made non-editable instead. That deletes its line
// edit, and switching back creates a new one that needs the length limit and the event filter
// again.
void TqfEdit::SetReadOnly(bool v) {
    FEdit->setReadOnly(v);
    if (FCombo->isEditable() == !v)
        return;
    const int maxLength = FEdit->maxLength();
    const QSignalBlocker block(FCombo);
    FCombo->setEditable(!v);
    if (QLineEdit* le = FCombo->lineEdit()) {
        le->setMaxLength(maxLength);
        le->installEventFilter(this);
    }
}

void TqfEdit::SetTabStop(bool v) {
    FTabStop = v;
    // StrongFocus accepts Tab and clicks; ClickFocus takes the field out of the Tab order but
    // keeps it reachable by mouse.
    const Qt::FocusPolicy policy = v ? Qt::StrongFocus : Qt::ClickFocus;
    FEdit->setFocusPolicy(policy);
    FCombo->setFocusPolicy(policy);
}

int TqfEdit::SelStart() const {
    const QLineEdit* le = ActiveLineEdit();
    if (!le)
        return 0;
    // selectionStart() is -1 without a selection, so the caret position is used then.
    return le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
}

void TqfEdit::SetSelStart(int pos) {
    FEdit->setCursorPosition(pos);
    if (QLineEdit* le = FCombo->lineEdit())
        le->setCursorPosition(pos);
}

int TqfEdit::SelLength() const {
    const QLineEdit* le = ActiveLineEdit();
    return le ? static_cast<int>(le->selectedText().size()) : 0;
}

void TqfEdit::SetSelLength(int length) {
    // Read before the selections change, so both controls get the same start.
    const int start = SelStart();
    FEdit->setSelection(start, length);
    if (QLineEdit* le = FCombo->lineEdit())
        le->setSelection(start, length);
}

QString TqfEdit::SelText() const {
    const QLineEdit* le = ActiveLineEdit();
    return le ? le->selectedText() : QString();
}

void TqfEdit::SetSelText(const QString& text) {
    // insert() replaces the selection, and the new text is filtered like typed text.
    if (QLineEdit* le = ActiveLineEdit())
        le->insert(text);
}

void TqfEdit::SetFocus() {
    if (FValEditTyp == TValEditTyp::etFilter)
        FCombo->setFocus(Qt::OtherFocusReason);
    else
        FEdit->setFocus(Qt::OtherFocusReason);
}

// Both controls fill the whole field, since only one of them is shown at a time.
void TqfEdit::AdjustControls() {
    const QRect r(0, 0, width(), height());
    FEdit->setGeometry(r);
    FCombo->setGeometry(r);
}

void TqfEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (FCreated)
        AdjustControls();
}

// Another edit type or unreadable text also gives 0, so a 0 alone doesn't prove that one was
// typed. The other numeric getters do the same for a foreign type.
double TqfEdit::GetAsDouble() const {
    if (FValEditTyp != TValEditTyp::etDouble)
        return 0;
    bool ok = false;
    // The C locale expects a decimal point on every system, which fits Filter turning commas into
    // points.
    const double v = QLocale::c().toDouble(FEdit->text(), &ok);
    return ok ? v : 0;
}

double TqfEdit::GetAsExponent() const {
    if (FValEditTyp != TValEditTyp::etExponent)
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(FEdit->text(), &ok);
    return ok ? v : 0;
}

int32_t TqfEdit::GetAsLongInt() const {
    if (FValEditTyp != TValEditTyp::etLongInt)
        return 0;
    bool ok = false;
    // A number outside the 32-bit range fails to parse: "3000000000" gives 0.
    const int v = FEdit->text().trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

uint32_t TqfEdit::GetAsHex() const {
    if (FValEditTyp != TValEditTyp::etHex)
        return 0;
    QString s = FEdit->text().toUpper();
    // Exactly eight characters are read: longer text loses its end, so "123456789" gives
    // 0x12345678, and shorter text gets blanks in front that count as zero digits, so "1F" gives
    // 31.
    s = s.size() >= 8 ? s.left(8) : s.rightJustified(8, QLatin1Char(' '));
    uint32_t v = 0;
    for (QChar c : s) {
        uint32_t nibble = 0;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            nibble = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            nibble = c.unicode() - 'A' + 10;
        v = (v << 4) | nibble;
    }
    return v;
}

uint32_t TqfEdit::GetAsBin() const {
    if (FValEditTyp != TValEditTyp::etBin)
        return 0;
    const QString s = FEdit->text().toUpper();
    // Bit 0 is the last character; characters beyond bit 31 do not fit the value and are not read.
    uint32_t v = 0;
    const qsizetype n = s.size();
    // For "110" bit 0 is clear and bits 1 and 2 are set, which gives 6.
    for (qsizetype bit = 0; bit < 32 && bit < n; ++bit)
        if (s[n - 1 - bit] == QLatin1Char('1'))
            v |= uint32_t(1) << bit;
    return v;
}

// The edit type isn't checked, so under another type the text is written but the matching getter
// returns 0. With two decimal places 3.14159 is shown as "3.14".
void TqfEdit::SetAsDouble(double v) {
    FEdit->setText(QString::number(v, 'f', FDecimalPlaces));
}

void TqfEdit::SetAsExponent(double v) {
    FEdit->setText(QString::number(v, 'E', FDecimalPlaces));
}

void TqfEdit::SetAsLongInt(int32_t v) {
    FEdit->setText(QString::number(v));
}

void TqfEdit::SetAsHex(uint32_t v) {
    // The number is padded to eight digits and then trimmed: 255 goes from "000000FF" to "FF", and
    // 0 ends as "0".
    FEdit->setText(TrimNumberText(QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper()));
}

void TqfEdit::SetAsBin(uint32_t v) {
    FEdit->setText(QString::number(v, 2));
}

bool TqfEdit::IsValid() const {
    return FValidator.IsValidChars(Text());
}

void TqfEdit::EditChange(QObject* sender) {
    const bool list = FValEditTyp == TValEditTyp::etFilter;
    // A signal from the control that isn't active is ignored; its text is only a copy.
    if (sender != (list ? static_cast<QObject*>(FCombo) : FEdit))
        return;
    QLineEdit* le = ActiveLineEdit();
    const int caret = le ? le->cursorPosition() : 0;
    QString text = Text();
    // The caret goes back behind what became of the characters before it: a rejected character
    // counts for nothing, an upper-case "ß" for two.
    QString before = le ? le->text().left(caret) : QString();
    // Typing "a" after "12" in an etLongInt field leaves "12" here, so the caret returns to
    // position 2.
    before.removeIf([this](QChar c) { return !FValidator.Allowed(c); });
    if (FValEditTyp == TValEditTyp::etLowerCase || FCharCase == TEditCharCase::ecLowerCase)
        before = before.toLower();
    if (FValEditTyp == TValEditTyp::etUpperCase || FCharCase == TEditCharCase::ecUpperCase)
        before = before.toUpper();
    if (!FValidator.Filter(text) && FValMsgEnabled)
        ShowValidationError(0);
    switch (FValEditTyp) {
    case TValEditTyp::etLowerCase:
        text = text.toLower();
        break;
    case TValEditTyp::etUpperCase:
        text = text.toUpper();
        break;
    case TValEditTyp::etValidInt64:
        if (!text.isEmpty()) {
            bool ok = false;
            text.toLongLong(&ok, 10);
            // This type's character set holds digits only, so a failed conversion means a number
            // too large. It is replaced by the largest 64-bit value, 9223372036854775807.
            if (!ok)
                text = QString::number(std::numeric_limits<qint64>::max());
        }
        break;
    default:
        break;
    }
    if (FCharCase == TEditCharCase::ecUpperCase)
        text = text.toUpper();
    else if (FCharCase == TEditCharCase::ecLowerCase)
        text = text.toLower();
    // Writing a corrected text fires the control's signal and enters this method again, which
    // repeats until filter and case change nothing more. Changed is then emitted once per pass, so
    // listeners have to cope with repeats.
    if (text != Text()) {
        SetText(text);
        if (le)
            le->setCursorPosition(
                std::min<int>(static_cast<int>(before.size()), static_cast<int>(le->text().size())));
    } else {
        SetText(text); // brings the hidden control up to date
    }
    emit Changed(sender);
}

// Refused characters fail the check in any case; allowed entries and ranges are tested only if
// FValidate is set. Returns whether the field may be left.
bool TqfEdit::ValidateOnExit() {
    bool valid = IsValid();
    if (!valid) {
        if (FValMsgEnabled)
            ShowValidationError(0);
    } else if (FValidate) {
        double value = 0;
        switch (FValEditTyp) {
        case TValEditTyp::etBin:
            value = GetAsBin();
            break;
        case TValEditTyp::etDouble:
            value = GetAsDouble();
            break;
        case TValEditTyp::etExponent:
            value = GetAsExponent();
            break;
        case TValEditTyp::etHex:
            value = GetAsHex();
            break;
        case TValEditTyp::etLongInt:
            value = GetAsLongInt();
            break;
        default:
            break;
        }
        if (FValEditTyp == TValEditTyp::etFilter) {
            valid = containsNoCase(FFilter, FCombo->currentText());
        } else if (FValEditTyp == TValEditTyp::etString) {
            valid = true;
        } else if (FPortField) {
            // An empty port field is filled with the default first and therefore passes the check
            // below.
            if (FEdit->text().trimmed().isEmpty())
                FEdit->setText(QString::number(kDefaultPort));
            valid = PortFieldValue(FEdit->text()) > 0;
        } else {
            // Both limits are allowed values. An empty numeric field was read as 0, so the "0"
            // written below shows what was compared.
            valid = FMinValue <= value && value <= FMaxValue;
            if (FEdit->text().trimmed().isEmpty())
                FEdit->setText(QStringLiteral("0"));
        }
        if (!valid)
            ShowValidationError(1);
    }
    if (valid) {
        // ValidExit comes before Exited. After a failed check neither is emitted and the focus
        // goes back to the field.
        emit ValidExit();
        emit Exited();
    } else {
        SetFocus();
    }
    return valid;
}

// Index 0 stands for a refused character, 1 for a value that failed the check on leaving.
// OnValidateError is told first, even under vmlNothing, which only suppresses the message box.
void TqfEdit::ShowValidationError(int errorIndex) {
    if (OnValidateError)
        OnValidateError(this, errorIndex, FValMsgLng);
    if (FValMsgLng == TValMsgLng::vmlNothing)
        return;
    const bool de = FValMsgLng == TValMsgLng::vmlGerman;
    const QString range = QStringLiteral("%1 ... %2");
    QString detail;
    if (errorIndex == 0) {
        detail = de ? QStringLiteral("Ungültige Zeicheneingabe!") : QStringLiteral("Invalid character!");
    } else if (FPortField) {
        detail = (de ? QStringLiteral("Ungültige Portnummer! Erwartet: ")
                     : QStringLiteral("Invalid port number! Expects: ")) +
                 range.arg(1).arg(65535);
    } else {
        switch (FValEditTyp) {
        case TValEditTyp::etBin:
            detail = (de ? QStringLiteral("Ungültige Binärzahl! Erwartet: ")
                         : QStringLiteral("Invalid binary number! Expects: ")) +
                     range.arg(roundEven(FMinValue)).arg(roundEven(FMaxValue));
            break;
        case TValEditTyp::etDouble:
        case TValEditTyp::etExponent:
            detail = (de ? QStringLiteral("Ungültige Dezimalzahl! Erwartet: ")
                         : QStringLiteral("Invalid decimal number! Expects: ")) +
                     range.arg(fixed2(FMinValue), fixed2(FMaxValue));
            break;
        case TValEditTyp::etFilter:
            detail = (de ? QStringLiteral("Ungültige Zeichenkombination! Erwartet: ")
                         : QStringLiteral("Invalid entry! Expects: ")) +
                     (FFilter.isEmpty() ? QStringLiteral("???") : FFilter.join(QStringLiteral(", ")));
            break;
        case TValEditTyp::etHex:
            detail = (de ? QStringLiteral("Ungültige Hexadezimalzahl! Erwartet: ")
                         : QStringLiteral("Invalid hexadecimal number! Expects: ")) +
                     range.arg(hex10(FMinValue), hex10(FMaxValue));
            break;
        case TValEditTyp::etLongInt:
            detail = (de ? QStringLiteral("Ungültige Ganzzahl! Erwartet: ")
                         : QStringLiteral("Invalid number! Expects: ")) +
                     range.arg(roundEven(FMinValue)).arg(roundEven(FMaxValue));
            break;
        default:
            break;
        }
    }
    // A custom message replaces the whole text, including the introduction and the expected range.
    const QString text =
        !FValMessage.isEmpty()
            ? FValMessage
            : (de ? QStringLiteral("Eingabefehler! ") : QStringLiteral("Input-mistakes! ")) + detail;
    ShowMessageBox(text, de ? QStringLiteral("Warnung") : QStringLiteral("Warning"),
                   mb::OK | mb::ICONWARNING);
}

bool TqfEdit::eventFilter(QObject* watched, QEvent* event) {
    // The combo box answers for its inner line edit in focus matters, so focus events of that
    // inner edit are left out.
    const bool focusTarget = watched == FEdit || watched == FCombo;
    switch (event->type()) {
    case QEvent::FocusOut: {
        if (!focusTarget)
            break;
        // Checked only when the focus goes to another control of the program: not when another
        // application or a pop-up (a menu, the combo box's list, a message box) takes it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        // Focus moving between the field's own controls isn't an exit.
        if (OwnsWidget(QApplication::focusWidget()))
            break;
        if (!FExitPending) {
            FExitPending = true;
            // The check may open a message box or move the focus, which shouldn't happen in the
            // middle of a focus change, so it waits for the event loop. FExitPending merges
            // several losses into one check, and the conditions are tested again because the focus
            // may have come back.
            QTimer::singleShot(0, this, [this] {
                FExitPending = false;
                if (isVisible() && isEnabled() && !OwnsWidget(QApplication::focusWidget()))
                    ValidateOnExit();
            });
        }
        break;
    }
    case QEvent::FocusIn: {
        if (!focusTarget)
            break;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            emit Entered();
            // Qt selects the whole text when a line edit is entered by Tab. The filter runs before
            // that, so the selection can only be removed afterwards, through the event loop.
            if (!FAutoSelect && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                if (auto* le = qobject_cast<QLineEdit*>(watched))
                    QTimer::singleShot(0, le, [le] { le->deselect(); });
        }
        break;
    }
    case QEvent::KeyPress: {
        const auto* ke = static_cast<QKeyEvent*>(event);
        // Sent before the control handles the key, so Text() still returns the old text here.
        emit KeyDown(ke->key(), ke->modifiers());
        // Keys such as Shift or the arrows carry no text and produce KeyDown alone.
        if (!ke->text().isEmpty())
            emit KeyPressed(ke->text());
        break;
    }
    case QEvent::KeyRelease: {
        const auto* ke = static_cast<QKeyEvent*>(event);
        emit KeyUp(ke->key(), ke->modifiers());
        break;
    }
    // Any mouse button counts. A double click has two releases, so Clicked is emitted around
    // DoubleClicked as well.
    case QEvent::MouseButtonRelease:
        emit Clicked();
        break;
    case QEvent::MouseButtonDblClick:
        emit DoubleClicked();
        break;
    default:
        break;
    }
    // The signals above only observe; the events go on to the controls.
    return QWidget::eventFilter(watched, event);
}
