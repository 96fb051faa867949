#pragma once
#include <QChar>

// The nesting busy cursor and the character tables of the 8-bit code page (Windows-1252). Both are
// small and used from everywhere, so they sit in a unit of their own that qfSomeFunctions.h pulls in.

// Busy cursor. Requests nest: the hourglass appears at the first BeginBusyCursor and the previous
// cursor comes back at the matching last EndBusyCursor. A release without a request does nothing.
// Without a GUI application only the counter moves.
void BeginBusyCursor();
void EndBusyCursor();
int BusyCursorDepth(); // current nesting depth (0 = not busy)

// Scope guard: BeginBusyCursor on construction, EndBusyCursor on destruction, so an exception or an
// early return cannot leave the hourglass up.
class TBusyCursorGuard {
public:
    TBusyCursorGuard() { BeginBusyCursor(); }
    ~TBusyCursorGuard() { EndBusyCursor(); }
    TBusyCursorGuard(const TBusyCursorGuard&) = delete;
    TBusyCursorGuard& operator=(const TBusyCursorGuard&) = delete;
};

// Character-type bits, one 16-bit mask per byte value (the classic CTYPE1 layout).
constexpr unsigned short CT_UPPER = 0x0001;
constexpr unsigned short CT_LOWER = 0x0002;
constexpr unsigned short CT_DIGIT = 0x0004;
constexpr unsigned short CT_SPACE = 0x0008;
constexpr unsigned short CT_ALPHA = 0x0100;

// Table entry of a byte.
unsigned short CharTypeOf(unsigned char ch);

// Character tests and case mapping by table lookup. The char forms take a Windows-1252 byte; the
// QChar forms take the character that byte decodes to (a character outside the code page has no
// type bits and keeps its case).
bool IsUpperChar(char ch);
bool IsLowerChar(char ch);
bool IsDigitChar(char ch);
bool IsSpaceChar(char ch);
bool IsLetterChar(char ch);
bool IsLetterOrDigitChar(char ch);
bool IsWordBreakChar(char ch);
char ToUpperChar(char ch);
char ToLowerChar(char ch);
char SwapCaseChar(char ch);

bool IsUpperChar(QChar ch);
bool IsLowerChar(QChar ch);
bool IsDigitChar(QChar ch);
bool IsSpaceChar(QChar ch);
bool IsLetterChar(QChar ch);
bool IsLetterOrDigitChar(QChar ch);
bool IsWordBreakChar(QChar ch);
QChar ToUpperChar(QChar ch);
QChar ToLowerChar(QChar ch);
QChar SwapCaseChar(QChar ch);

// The Windows-1252 byte of a character; -1 when the code page has no byte for it.
int CodePageByteOf(QChar ch);
