// The version record of a program file. The layer libraries hold the code that reads a record, but a
// program's own file must carry one for FileVersionString(applicationFilePath()) to find: every
// executable of the project links this object (CMakeLists.txt pulls it by its symbol).
#include "LorvinVersion.h"

extern "C" __attribute__((used)) const char lorvin_program_version_record[] =
    "\0" LORVIN_VERSION_RECORD_MARKER LORVIN_VERSION_STRING "\0";
