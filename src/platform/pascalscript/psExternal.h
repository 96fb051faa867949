#pragma once
// Routines of shared libraries: "function strlen(s: PChar): Integer; external 'strlen@libc.so.6';"
#include "psInternal.h"

#include <string>

namespace ps {

// The host function that calls `symbol@library` (a calling-convention word after the library name
// is accepted and ignored) with the routine's signature. The library and the symbol are looked up at
// the first call; when either is missing the call raises a script exception saying which. False with
// `error` set when the declaration uses a type that cannot cross into C.
bool makeExternalCall(const std::string& target, const Signature& sig, HostFunc& out, std::string& error);

} // namespace ps
