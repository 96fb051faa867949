#pragma once
#include <QString>

// Every test process runs with HOME, the XDG folders and TMPDIR pointed at a private temporary folder,
// so no test ever touches the real user's files or another test's.
namespace TestEnv {
void setUp();                         // called once by the test mains
QString home();                       // the temporary home folder
QString sourceDir();                  // the repository
QString appDir();                     // build/Lorvin, the assembled program folder
QString dataFile(const QString& rel); // tests/data/<rel> in the repository
QString tempDir();                    // a fresh empty folder below home() on each call
// A fresh copy of the assembled program folder below home(), so a test never writes into build/Lorvin
// (the error log, for one, goes to the program folder first). Without `withPrograms` the executables
// are left out (tests that run the main window in process need only the shipped files).
QString programFolderCopy(bool withPrograms = false);
} // namespace TestEnv
