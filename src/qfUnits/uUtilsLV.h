#pragma once
#include <QString>
#include <QStringList>

// The program's one table of file types: for each key a description and a list of file masks. It
// feeds the document and picture dialog filters, the explorer's filter box, the highlighter and
// preview choice by extension and the recognition of picture files (keys IMGs, PICs, GFXs).
//
// Each row is "KEY=Description|Masks;" where every mask is followed by ";". Keys are compared without
// regard to case. The built-in rows come first, in a fixed order; FileFormats.dat in the per-user
// data folder can override and extend them. Used from the user-interface thread only.

// The process-wide table. Built with the default rows on first use.
QStringList& FileTypes();

// Adds the built-in rows, or gives existing rows of those keys their built-in values again. Rows of
// other keys stay.
void InitDefaultFileTypes();

// Sets one row (appended when the key is new). Masks that do not end with ";" get one. Refuses
// (false) an empty key, a key holding "=", a description holding "|", and any line break, since each
// of them would break the row apart when FileFormats.dat is read back.
bool SetFileType(const QString& key, const QString& description, const QString& masks);

// Merges FileFormats.dat (one row per line): a line's key replaces the value of the row with that
// key or adds the line as a new row. False when the file does not exist.
bool LoadFileTypes(const QString& fileName);

// Writes the whole table to a file in the form LoadFileTypes reads (Windows-1252, CR LF).
bool SaveFileTypes(const QString& fileName, QString* error = nullptr);

QString GetFileTypeDescription(const QString& key); // text before the first "|"
QString GetFileTypeRawMasks(const QString& key);    // masks as stored, with their closing ";"
QString TrimMaskList(const QString& masks);         // one closing ";" removed, then trimmed
QString GetFileTypeMasks(const QString& key);       // TrimMaskList of the raw masks

// "Description (m1;m2)|m1;m2;" for the key.
QString FormatFileTypeFilter(const QString& key);
// FormatFileTypeFilter, trimmed, plus "|" when addBar is set; empty for a key without masks. Callers
// join these parts into one "|"-separated filter, the last part without addBar.
QString GetFileTypeFilter(const QString& key, bool addBar);

// The same filters in the form Qt's file dialogs take: "Description (m1 m2)" entries joined by ";;",
// with "*.*" written as "*" (every name, also those without a dot).
QString GetFileTypeQtFilter(const QString& key);
// Converts a whole "|"-joined filter (description|masks|description|masks...) into Qt's form.
QString FileFilterToQt(const QString& barFilter);
