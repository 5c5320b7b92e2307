/*
 * Turns a version resource into the owner fields the audit stores, and turns attribute words into
 * summary labels. ReadOwnerStrings builds the path prefix of the first translation's string table,
 * then queries each standard name in table order and keeps only the four it uses. The path
 * overload reads the resource first and falls back to all-empty fields. AttributeSummary maps
 * whole attribute words to fixed labels.
 */
#include "audit/sysinfo/VersionResourceStrings.h"

namespace quernal {

namespace {

enum class Use { None, Company, Copyright, Product, ProductVersion };

struct StandardName {
    const char* name;
    Use use;
};

// The array's order is the lookup order. The loop stops at the first missing name, so moving an
// entry changes which fields can still be filled.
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
    // The prefix ends in a backslash, so each standard name is simply appended to it to form the
    // full query path.
    std::string table = "\\StringFileInfo\\";
    table += TranslationKey(*translation);
    table += '\\';
    for (const StandardName& standard : kStandardNames) {
        const auto value = QueryVersionText(resource, table + standard.name);
        if (!value)
            break;
        // Names marked Use::None are still queried, only so that a missing one stops the loop;
        // their values are thrown away.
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

std::string AttributeSummary(std::uint32_t attributes)
{
    constexpr std::uint32_t R = kAttributeReadOnly, H = kAttributeHidden, S = kAttributeSystem,
                            A = kAttributeArchive;
    switch (attributes) {
    case R: return "Read Only";
    case H: return "Hidden";
    case S: return "System";
    case A: return "Archive";
    case R | H: return "R, H";
    case R | S: return "R, S";
    case S | H: return "S, H";
    case R | S | H: return "R, S, H";
    case R | A: return "R, A";
    case A | H: return "A, H";
    case A | S: return "A, S";
    case R | A | S: return "R, A, S";
    case A | S | H: return "A, S, H";
    case R | A | S | H: return "R, A, S, H";
    default: return "No Attribs";
    }
}

} // namespace quernal
