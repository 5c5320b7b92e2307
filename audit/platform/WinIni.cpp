#include "audit/platform/WinIni.h"

#include "audit/store/ProgramFolder.h"

namespace quernal {

std::string WinIniPath()
{
    return ConfigFolder() + "win.ini";
}

} // namespace quernal
