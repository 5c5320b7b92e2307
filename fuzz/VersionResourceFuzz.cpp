// Every input is tried as a whole file and as a bare version block in both layouts: nothing a
// file can hold may crash, hang or leak the reader.
#include "audit/sysinfo/VersionResource.h"
#include "audit/sysinfo/VersionResourceIcon.h"
#include "audit/sysinfo/VersionResourceStrings.h"

#include <cstddef>
#include <cstdint>

namespace {

void Exercise(const quernal::VersionResource& resource)
{
    (void)quernal::ReadOwnerStrings(resource);
    (void)quernal::ReadFixedFileInfo(resource);
    (void)quernal::QueryVersionValue(resource, "\\StringFileInfo");
    (void)quernal::QueryVersionText(resource, "\\VarFileInfo\\Translation");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const quernal::MemoryResourceSource file(data, size);
    if (const auto resource = quernal::ReadVersionResource(file))
        Exercise(*resource);
    (void)quernal::ReadFirstIcon(file);

    for (bool wide : {true, false}) {
        if (const auto resource = quernal::ParseVersionBlock(std::vector<std::uint8_t>(data, data + size), wide))
            Exercise(*resource);
    }
    return 0;
}
