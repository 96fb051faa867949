#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <bitset>
#include <cstdint>
#include <functional>

class QComboBox;
class QLineEdit;

enum class TValEditTyp {
    etBin,
    etDouble,
    etExponent,
    etFilter,
    etIdentChars,
    etHex,
    etLongInt,
    etLowerCase,
    etString,
    etUpperCase,
    etValidInt64
};

// Language of the built-in error messages, or none.
enum class TValMsgLng { vmlEnglish, vmlGerman, vmlNothing };

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

using TValidCharSet = std::bitset<256>;

// Leading "0"s removed, upper-cased, "0" put before a leading ".", trailing "0"s and then a trailing
// "." removed from a text with "." and no "E"; "0" when nothing is left.
QString TrimNumberText(const QString& text);

// The characters an edit type allows (the identifier set is used for etIdentChars).
TValidCharSet CharSetOfEditType(TValEditTyp type, const TValidCharSet& identChars);

// The value of a port field's text: 21 when the text is empty or blank, the number when it is a
// whole number from 1 to 65535, else -1.
int PortFieldValue(const QString& text);

// The character filter behind TqfEdit: a set of the 256 character codes that are allowed, and the
// edit type that decides how numbers are normalised. A character above code 255 counts as allowed
// only when all 256 codes are.
class TFilterValidator {
public:
    TFilterValidator();
    virtual ~TFilterValidator();

    // True when every character of the text is allowed; an empty text is valid.
    virtual bool IsValidChars(const QString& text) const;
    // Removes the characters that are not allowed, walking from the last character to the first.
    // For the numeric types a "," becomes ".", a second "." from the right is removed and so is a
    // sign that is neither the first character nor follows "E"/"e" (the last two only until the
    // walk has removed something). Returns false when a character that is not allowed was removed.
    virtual bool Filter(QString& text) const;
    virtual void SetChars(const TValidCharSet& chars);
    virtual void SetEditType(TValEditTyp type);
    virtual bool IsValid(const QString& text) const;
    // Whether the character is allowed.
    bool Allowed(QChar c) const;

    TValEditTyp EditType() const { return FEditType; }
    const TValidCharSet& Chars() const { return FChars; }

private:
    TValidCharSet FChars;
    TValEditTyp FEditType = TValEditTyp::etString;
};

// A one-line input field that accepts only the characters of its edit type, normalises numbers while
// the user types and checks the value against a range (or the list of allowed entries of etFilter)
// when the focus leaves it for another control of the program. An edit serves every type; for
// etFilter an editable combo box with the allowed entries takes its place.
class TqfEdit : public QWidget {
    Q_OBJECT

public:
    explicit TqfEdit(QWidget* parent = nullptr);
    ~TqfEdit() override;

    TValEditTyp ValEditTyp() const { return FValEditTyp; }
    void SetValEditTyp(TValEditTyp type);
    int DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(int places); // negative values are ignored
    double MinValue() const { return FMinValue; }
    void SetMinValue(double v) { FMinValue = v; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double v) { FMaxValue = v; }
    bool Validate() const { return FValidate; }
    void SetValidate(bool v) { FValidate = v; }
    // The allowed entries of etFilter, sorted without regard to case, without duplicates.
    const QStringList& Filter() const { return FFilter; }
    void SetFilter(const QStringList& entries);
    int FilterIndex() const;
    void SetFilterIndex(int index);
    bool ValMsgEnabled() const { return FValMsgEnabled; }
    void SetValMsgEnabled(bool v) { FValMsgEnabled = v; }
    // When not empty, shown instead of every built-in message.
    QString ValMessage() const { return FValMessage; }
    void SetValMessage(const QString& v) { FValMessage = v; }
    QString IdentChars() const;
    void SetIdentChars(const QString& chars);
    TValMsgLng ValMsgLng() const { return FValMsgLng; }
    void SetValMsgLng(TValMsgLng v) { FValMsgLng = v; }

    // A port field: whole numbers only, at most 5 characters, text "21" at first; leaving it checks
    // the range 1..65535 (with its own message) and an empty field becomes "21".
    bool PortField() const { return FPortField; }
    void SetPortField(bool on);

    QString Text() const;
    void SetText(const QString& text);

    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) { FAutoSelect = v; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v);
    QColor EditColor() const { return FEditColor; }
    void SetEditColor(const QColor& color);
    int MaxLength() const;
    void SetMaxLength(int length); // 0 = no limit
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar c); // a null character shows the text
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    int SelStart() const;
    void SetSelStart(int pos);
    int SelLength() const;
    void SetSelLength(int length);
    QString SelText() const;
    void SetSelText(const QString& text);

    // Focuses the combo box for etFilter, else the edit.
    void SetFocus();

    virtual void AdjustControls();
    // Typed readers: 0 when the type differs or the text does not parse.
    virtual double GetAsDouble() const;
    virtual double GetAsExponent() const;
    virtual int32_t GetAsLongInt() const;
    virtual uint32_t GetAsHex() const;
    virtual uint32_t GetAsBin() const;
    // Typed writers: each sets the edit's text.
    virtual void SetAsDouble(double v);
    virtual void SetAsExponent(double v);
    virtual void SetAsLongInt(int32_t v);
    virtual void SetAsHex(uint32_t v);
    virtual void SetAsBin(uint32_t v);
    virtual bool IsValid() const;

    // The check run when the focus leaves the control; returns whether the value passed (when it did
    // not, the message has been shown and the focus is back in the control).
    bool ValidateOnExit();

    // A handler may change the language of the message or choose vmlNothing; its choice stays in
    // ValMsgLng. ErrorIndex 0 is a character that is not allowed, 1 a value outside the range or list.
    std::function<void(TqfEdit* sender, int errorIndex, TValMsgLng& lng)> OnValidateError;

    QLineEdit* InnerEdit() const { return FEdit; }
    QComboBox* InnerCombo() const { return FCombo; }

signals:
    void ValidExit();
    void Exited();
    void Entered();
    void Changed(QObject* sender);
    void Clicked();
    void DoubleClicked();
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void KeyPressed(const QString& text);
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void EditChange(QObject* sender);
    void FilterChanged();
    void ShowValidationError(int errorIndex);
    bool OwnsWidget(const QWidget* w) const;
    QLineEdit* ActiveLineEdit() const;

    QLineEdit* FEdit = nullptr;
    QComboBox* FCombo = nullptr;
    TFilterValidator FValidator;
    QStringList FFilter;
    TValidCharSet FIdentChars;
    bool FCreated = false;
    bool FExitPending = false;

    TValEditTyp FValEditTyp = TValEditTyp::etString;
    int FDecimalPlaces = 2;
    double FMinValue = 0;
    double FMaxValue = 1;
    bool FValidate = true;
    bool FValMsgEnabled = false;
    QString FValMessage;
    TValMsgLng FValMsgLng = TValMsgLng::vmlGerman;
    bool FPortField = false;
    bool FAutoSelect = true;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    QColor FEditColor;
    QChar FPasswordChar;
    bool FTabStop = true;
};
