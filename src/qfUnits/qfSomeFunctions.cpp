#include "qfUnits/qfSomeFunctions.h"
QString GetLongFileName(const QString& p) { return p; }
bool IsSameFile(const QString&, const QString&) { return false; }
void ListSubFolders(const QString&, QStringList*) {}
QString ExtractFileNameNoExt(const QString& p) { return p; }
bool AppendLineToFile(const QString&, const QString&) { return false; }
bool IsFolderWritable(const QString&) { return false; }
bool IsFileInUse(const QString&) { return false; }
int ShellDeletePath(const QString&) { return ShellDeleteRefused; }
void SetShellDeleteProtectedDir(const QString&) {}
QString ShellDeleteProtectedDir() { return {}; }
QString GetTempDir() { return {}; }
QString GetWindowsDir() { return "/usr/share/"; }
QString GetSystemDir() { return "/usr/lib/"; }
QString Spaces(int) { return {}; }
QString RepeatChar(QChar, int) { return {}; }
QString FormatByteSize(std::uint64_t) { return {}; }
QString FormatThousands(std::uint64_t) { return {}; }
std::int64_t DigitsToInt64(const QString&) { return 0; }
QString FilterNumberChars(const QString&) { return {}; }
int CountSubStr(const QString&, const QString&) { return 0; }
int FastCountSubStr(const QString&, const QString&) { return 0; }
QString RemoveDelimitedText(const QString& t, const QString&, const QString&) { return t; }
QString StripCommentsAndTags(const QString& t) { return t; }
QString RemoveSpacesAndBraces(const QString& t) { return t; }
QString GetTextBetween(const QString& t, const QString&, const QString&) { return t; }
QString GetToken(const QString&, const QString&, unsigned) { return {}; }
bool SameChars(const QString&, const QString&, int, bool) { return false; }
QString FastReplace(const QString& t, const QString&, const QString&, bool, bool) { return t; }
QString ColorToHtml(TColor, bool) { return {}; }
TColor HtmlToColor(const QString&, TColor d) { return d; }
bool IsHtmlColor(const QString&) { return false; }
