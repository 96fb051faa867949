#pragma once
#include <QString>

// Every test process runs with HOME and the XDG folders pointed at a private temporary folder, so no
// test ever touches the real user's files.
namespace TestEnv {
void setUp();                 // called once by the test mains
QString home();               // the temporary home folder
QString sourceDir();          // the repository
QString appDir();             // build/Lorvin, the assembled program folder
QString dataFile(const QString& rel); // tests/data/<rel> in the repository
QString tempDir();            // a fresh empty folder below home() on each call
} // namespace TestEnv
