#include "qfUnits/qfBusyCursor.h"
void BeginBusyCursor() {}
void EndBusyCursor() {}
int BusyCursorDepth() { return 0; }
unsigned short CharTypeOf(unsigned char) { return 0; }
bool IsUpperChar(char) { return false; }
bool IsLowerChar(char) { return false; }
bool IsDigitChar(char) { return false; }
bool IsSpaceChar(char) { return false; }
bool IsLetterChar(char) { return false; }
bool IsLetterOrDigitChar(char) { return false; }
bool IsWordBreakChar(char) { return false; }
char ToUpperChar(char c) { return c; }
char ToLowerChar(char c) { return c; }
char SwapCaseChar(char c) { return c; }
bool IsUpperChar(QChar) { return false; }
bool IsLowerChar(QChar) { return false; }
bool IsDigitChar(QChar) { return false; }
bool IsSpaceChar(QChar) { return false; }
bool IsLetterChar(QChar) { return false; }
bool IsLetterOrDigitChar(QChar) { return false; }
bool IsWordBreakChar(QChar) { return false; }
QChar ToUpperChar(QChar c) { return c; }
QChar ToLowerChar(QChar c) { return c; }
QChar SwapCaseChar(QChar c) { return c; }
