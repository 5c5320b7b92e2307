#include "audit/sysinfo/VersionResourceStrings.h"

namespace quernal {

namespace {

enum class Use { None, Company, Copyright, Product, ProductVersion };

struct StandardName {
    const char* name;
    Use use;
};

constexpr StandardName kStandardNames[] = {
    {"CompanyName", Use::Company},     {"FileDescription", Use::None},
    {"FileVersion", Use::None},        {"InternalName", Use::None},
    {"LegalCopyright", Use::Copyright}, {"OriginalFileName", Use::None},
    {"ProductName", Use::Product},     {"ProductVersion", Use::ProductVersion},
};

bool HasNonBlank(const std::string& text)
{
    return text.find_first_not_of(' ') != std::string::npos;
}

} // namespace

OwnerStrings ReadOwnerStrings(const VersionResource& resource)
{
    OwnerStrings strings;
    const auto translation = FirstTranslation(resource);
    if (!translation)
        return strings;
    const std::string table = "\\StringFileInfo\\" + TranslationKey(*translation) + "\\";
    for (const StandardName& standard : kStandardNames) {
        const auto value = QueryVersionText(resource, table + standard.name);
        if (!value)
            break;
        switch (standard.use) {
        case Use::Company: strings.company = *value; break;
        case Use::Copyright: strings.legalCopyright = HasNonBlank(*value); break;
        case Use::Product: strings.product = *value; break;
        case Use::ProductVersion: strings.productVersion = *value; break;
        case Use::None: break;
        }
    }
    return strings;
}

OwnerStrings ReadOwnerStrings(const std::string& realPath)
{
    const auto resource = ReadVersionResource(realPath);
    return resource ? ReadOwnerStrings(*resource) : OwnerStrings{};
}

} // namespace quernal
