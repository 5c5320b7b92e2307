/*
 * Places win.ini in the per-user folder ConfigFolder returns.
 */
#include "audit/platform/WinIni.h"

#include "audit/platform/ProgramFolder.h"

namespace quernal {

std::string WinIniPath()
{
    return ConfigFolder() + "win.ini";
}

} // namespace quernal
