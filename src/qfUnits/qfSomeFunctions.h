#pragma once
#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfColor.h"
#include "qfUnits/qfMatchPattern.h"
#include "qfUnits/qfPerformanceTimers.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

// The helpers every part of the program uses: paths and files, size and number texts, tokens and
// delimiters, HTML colour texts, a fast replace and count. Text positions are 1-based where a
// function speaks of positions. Paths use "/".

// An input/output failure that a helper passes on to its caller (AppendLineToFile).
class EInOutError : public std::runtime_error {
public:
    EInOutError(const QString& message, int errorCode)
        : std::runtime_error(message.toStdString()), ErrorCode(errorCode) {}
    int ErrorCode; // errno of the failed call
};

// A value outside its allowed range (the class library's range error).
class ERangeError : public std::range_error {
public:
    explicit ERangeError(const QString& message) : std::range_error(message.toStdString()) {}
};

// ---- Paths, files and folders ------------------------------------------------------------------

// The absolute, cleaned form of `path` ("." and ".." resolved, no double "/"). Linux names have one
// spelling, so the components stay as written; symbolic links are not resolved.
QString GetLongFileName(const QString& path);

// True when both paths name the same file: equal canonical paths (links resolved) when both exist,
// equal GetLongFileName when neither exists, false when only one exists.
bool IsSameFile(const QString& a, const QString& b);

// Appends the names of the sub-folders of `folder` (not "." and "..", hidden ones included) to
// `strings`, in the order the file system lists them. Does nothing when `strings` is null.
void ListSubFolders(const QString& folder, QStringList* strings);

// File name of `path` without its extension (the text from its last ".").
QString ExtractFileNameNoExt(const QString& path);

// Appends `line` + CR LF (Windows-1252) to the file, creating it when missing, readable and writable
// by its owner only (it serves logs, which may name the user's files). A symbolic link in place of
// the file is never followed: that is a failure. Returns true; a failure throws EInOutError.
bool AppendLineToFile(const QString& fileName, const QString& line);

// True when a new file can be created in `folder`. The probe is a fresh uniquely named temporary
// file, created exclusively and removed again, so no existing file of the folder is ever touched.
bool IsFolderWritable(const QString& folder);

// True when another process holds a lock on the file (an flock or POSIX record lock). A missing or
// unreadable file gives false.
bool IsFileInUse(const QString& fileName);

// The file system as the helpers above see it, where something else decides: root can write
// anything, so "unwritable" and "in use" cannot be made with permissions in tests, and a test
// provides its answers in LorvinCommands::ProgramServices() instead. An answer decides; an empty
// one, and every question while nobody provides the service, goes to the real file system.
class IPathProbes {
public:
    virtual ~IPathProbes() = default;
    virtual std::optional<bool> FolderWritable(const QString& folder) {
        (void)folder;
        return std::nullopt;
    }
    virtual std::optional<bool> FileInUse(const QString& fileName) {
        (void)fileName;
        return std::nullopt;
    }
    virtual std::optional<bool> FolderReadable(const QString& folder) {
        (void)folder;
        return std::nullopt;
    }
};

// True when the folder's entries can be listed.
bool IsFolderReadable(const QString& folder);

// Deletes a file, a symbolic link (the link itself) or a folder with its whole content. Symbolic
// links inside the tree are removed as links; nothing outside the tree is followed or touched.
// Refuses (ShellDeleteRefused) an empty path, "/", the home folder, the program folder (the folder of
// the running program until SetShellDeleteProtectedDir names one) and any
// folder that contains one of them. Returns 0 on success, otherwise the errno of the first failure
// (ENOENT for a missing path).
int ShellDeletePath(const QString& path);
constexpr int ShellDeleteRefused = 1; // EPERM

// The program folder that ShellDeletePath protects. Start-up sets it once it knows AppDir.
void SetShellDeleteProtectedDir(const QString& appDir);
QString ShellDeleteProtectedDir();

// A private temporary folder of this user (mode 0700, created on first use), without a trailing "/".
QString GetTempDir();
// Where Linux keeps what the Windows and system folders hold, each with a trailing "/":
// "/usr/share/" and "/usr/lib/".
QString GetWindowsDir();
QString GetSystemDir();

// ---- Texts and numbers -------------------------------------------------------------------------

QString Spaces(int n);               // n spaces, empty for n <= 0
QString RepeatChar(QChar ch, int n); // n copies of ch

// "512 Byte", "1,50 KB", "3,25 MB", "1,00 GB": strictly above 2^30 GB, strictly above 2^20 MB,
// strictly above 1024 KB, two decimals; else bytes without decimals. Locale's decimal separator.
QString FormatByteSize(std::uint64_t size);
// The number with the locale's thousands separator.
QString FormatThousands(std::uint64_t n);

// Digits only ("1.234,5 kB" -> 12345); 0 when no digit is left or the number does not fit.
std::int64_t DigitsToInt64(const QString& text);
// Keeps only the characters of "-,.0123456789", in order.
QString FilterNumberChars(const QString& text);

// Occurrences of `sub`, overlapping ("aa" in "aaa" counts 2); 0 for an empty sub.
int CountSubStr(const QString& sub, const QString& text);
// Occurrences of `sub`, not overlapping ("aa" in "aaa" counts 1).
int FastCountSubStr(const QString& sub, const QString& text);

// Removes the first run from `startDelim` up to and including the next `endDelim` (to the end when
// endDelim is empty or missing). Case-sensitive.
QString RemoveDelimitedText(const QString& text, const QString& startDelim, const QString& endDelim);
// Drops "/* */" and "//" comments, "<style" and "</style" tails and the first "<...>" run, then every
// line break and TAB.
QString StripCommentsAndTags(const QString& text);
// Every " ", "}" and "{" removed.
QString RemoveSpacesAndBraces(const QString& text);
// The text between the first startDelim and the following endDelim; the whole text when startDelim
// is missing; the rest when endDelim is empty; empty when no endDelim follows.
QString GetTextBetween(const QString& text, const QString& startDelim, const QString& endDelim);
// Field `index` (1-based) of `text` split at `delim`; "" when there is no such field.
QString GetToken(const QString& text, const QString& delim, unsigned index);
// First `count` characters equal; with ignoreCase ASCII letters match regardless of case.
bool SameChars(const QString& s1, const QString& s2, int count, bool ignoreCase);
// Replaces the first (or every) occurrence of `pattern`, scanning left to right, not overlapping.
QString FastReplace(const QString& text, const QString& pattern, const QString& replacement, bool replaceAll,
                    bool ignoreCase);

// ---- HTML colour texts -------------------------------------------------------------------------

// "RRGGBB" (upper-case), "#RRGGBB" with withHash; system colours resolved first.
QString ColorToHtml(TColor color, bool withHash);
// A colour name without "cl" ("white", "BtnFace") or "#RRGGBB"/"RRGGBB" (short forms padded with
// zeros, ";" ignored); `defaultColor` when unreadable.
TColor HtmlToColor(const QString& text, TColor defaultColor);
// Exactly six hexadecimal digits after an optional leading "#".
bool IsHtmlColor(const QString& text);
