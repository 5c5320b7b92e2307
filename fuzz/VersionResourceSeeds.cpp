// Writes the fuzzer's starting corpus: small well-formed PE32, PE32+ and NE images with a
// version resource and an icon, and the bare version blocks.
#include "tests/audit/sysinfo/ExecutableImageBuilder.h"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace tqxtest;

namespace {

// Writes the bytes exactly as given in binary mode; the unnamed stream is closed at the end of the
// statement, so each seed file is complete once Write returns.
void Write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the target folder, is accepted; anything else prints the usage line
    // and exits with 2.
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " SEED-FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Missing parent folders are created too, and an existing folder is reused.
    std::filesystem::create_directories(folder);

    VersionInfoLayout layout;
    layout.fixed->fileVersionHigh = 0x00040000;
    layout.fixed->flags = 3;
    // One string table of eight entries whose code matches the single translation below;
    // InternalName holds an empty value, so the corpus also carries an empty string entry.
    layout.tables.push_back({"040904E4",
                           {{"CompanyName", "Seed Company"}, {"FileDescription", "Seed"}, {"FileVersion", "1.0"},
                            {"InternalName", ""}, {"LegalCopyright", "(C) Seed"}, {"OriginalFilename", "SEED.DLL"},
                            {"ProductName", "Seed Product"}, {"ProductVersion", "1.0"}}});
    layout.translations = std::vector<std::uint32_t>{0x040904E4};

    const std::pair<ImageKind, const char*> kinds[] = {
        {ImageKind::Pe32, "pe32"}, {ImageKind::Pe32Plus, "pe32plus"}, {ImageKind::Ne, "ne"}};
    for (const auto& [kind, name] : kinds) {
        // PE32 and PE32+ images get the wide block layout, NE the narrow one, and the same block
        // is also written bare as the .version seed.
        const Bytes block = BuildVersionBlock(layout, kind != ImageKind::Ne);
        Write(folder, std::string(name) + ".version", block);
        // Resource types 16, 14 and 3 are the standard version, icon-group and icon types; the
        // group's two entries carry ids 1 and 2, the ids of the two icon images that follow, with
        // sizes and bit counts that match.
        Write(folder, std::string(name) + ".exe",
              BuildExecutable(kind, {{16, 1, {}, 0x0409, block},
                                     {14, 1, {}, 0x0409, BuildIconGroup({{16, 4, 1}, {32, 8, 2}})},
                                     {3, 1, {}, 0x0409, BuildIconImage(16, 4)},
                                     {3, 2, {}, 0x0409, BuildIconImage(32, 8)}}));
    }
    return 0;
}
