#pragma once
#include <QString>

// The program's version record. The version is defined once (the project's version in CMake,
// LorvinVersion.h); the executable carries it as a marked record in its data, and FileVersionString
// reads it back from any file, the way a version resource is read from a program file.

// "1.0.0.0" of the running build.
QString LorvinVersionString();

// The four-number version text ("a.b.c.d") of the record in the file at `path`; empty when the file
// cannot be read or holds no valid record.
QString FileVersionString(const QString& path);

// The exact bytes of the record as it is embedded ("\0LORVIN-VERSION-RECORD:" + version + "\0"), for
// tools and tests that need to plant one in a file.
QByteArray VersionRecordBytes(const QString& version);
