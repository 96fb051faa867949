/*
 * Holds the program-wide service registry, created when ProgramServices is first called.
 */
#include "qfUnits/Services.h"

namespace LorvinCommands {

TServices& ProgramServices() {
    static TServices services;
    return services;
}

} // namespace LorvinCommands
