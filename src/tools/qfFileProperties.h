#pragma once
#include <QDateTime>
#include <QString>

#include <cstdint>

// File-system queries of the file-properties dialog and the about box's facts about the computer.

// The space a file takes on its file system: its size rounded up to whole blocks of the file
// system's allocation size (an empty file counts as one block); -1 when the file does not exist.
std::int64_t GetFileSizeOnDisk(const QString& fileName);
// The size rounded up to whole blocks of `block` bytes, at least one block (block <= 0: the size).
std::int64_t RoundToBlocks(std::int64_t size, std::int64_t block);

// "Montag, 03. Februar, 2025 14:05:09": weekday, day, month name, year and time, in the language's
// names (German unless `english`). Empty for an invalid time.
QString FormatFileDateTime(const QDateTime& time, bool english);

// The seconds a text of `bytes` bytes takes over a line of `bitsPerSecond` (0 for no speed).
double DownloadSeconds(std::int64_t bytes, std::int64_t bitsPerSecond);
// "1,00 Sekunden" style number: two decimals with the locale's separator.
QString FormatSeconds(double seconds, bool english);

// The attributes the dialog shows.
struct TFileAttributes {
    bool readOnly = false; // the owner may not write it
    bool hidden = false;   // the name begins with "."
};
TFileAttributes GetFileAttributes(const QString& fileName);

// "1 T. 1 Std. 1 Min. 1 Sek." for a span in milliseconds.
QString UptimeText(std::uint64_t milliseconds);
// Milliseconds since the system started (0 when unknown).
std::uint64_t SystemUptimeMs();
// Physical memory in bytes (0 when unknown).
std::uint64_t PhysicalMemoryBytes();
// The logged-on user's name, trimmed.
QString LoggedOnUser();
// "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)"
QString SystemVersionText();

// Lines and characters of a text as `wc -l` and `wc -m` count them: lines are line feeds;
// characters are Unicode characters, line breaks included.
struct TTextCounts {
    std::int64_t lines = 0;
    std::int64_t characters = 0;
};
TTextCounts CountText(const QString& text);
// The same for a file as stored: UTF-8 (a byte-order mark counts as a character) or, when it is no
// valid UTF-8, one character per byte (Windows-1252). Read in blocks.
TTextCounts CountFileText(const QString& fileName);
