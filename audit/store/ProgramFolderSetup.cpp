#include "audit/store/ProgramFolderSetup.h"

#include "audit/platform/ProfileStrings.h"
#include "audit/platform/ProgramLauncher.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/AuditSchema.h"
#include "audit/store/ProgramFolder.h"
#include "audit/store/StoreError.h"

#include <cstdlib>
#include <filesystem>

namespace quernal {

namespace fs = std::filesystem;

namespace {

// Built under a temporary name and renamed into place, so an interrupted setup never leaves
// a half-made database that a later run would take for a finished one.
void CreateDatabaseFile(const std::string& path, AuditDb db)
{
    const std::string building = path + ".building";
    std::error_code ignored;
    fs::remove(building, ignored);
    try {
        Database database = Database::Create(building);
        CreateSchema(database, db);
        database.execute("PRAGMA journal_mode=DELETE");   // leaves no -wal file beside the finished file
    } catch (const StoreError&) {
        fs::remove(building, ignored);
        throw;
    }
    std::error_code error;
    fs::rename(building, path, error);
    if (error)
        throw StoreError("Cannot put the new database in place at " + path + ": " + error.message());
}

bool NeedsCopy(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    if (!fs::exists(target, error))
        return true;
    return fs::last_write_time(target, error) < fs::last_write_time(source, error);
}

} // namespace

SetupReport SetUpProgramFolder(const std::string& programFolder, const std::string& shippedFolder)
{
    SetupReport report;
    std::error_code error;
    fs::create_directories(programFolder, error);
    if (error || !fs::is_directory(programFolder))
        throw StoreError("Cannot create the program folder " + programFolder + ": " +
                         (error ? error.message() : "a file of that name is in the way"));

    for (AuditDb db : kAllAuditDbs) {
        const std::string path = programFolder + DatabaseFileName(db);
        if (fs::exists(fs::symlink_status(path, error))) {
            report.keptDatabases.push_back(DatabaseFileName(db));
            continue;
        }
        CreateDatabaseFile(path, db);
        report.createdDatabases.push_back(DatabaseFileName(db));
    }

    if (fs::is_directory(shippedFolder, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(shippedFolder, error)) {
            if (!entry.is_regular_file(error))
                continue;
            const fs::path target = fs::path(programFolder) / entry.path().filename();
            if (!NeedsCopy(entry.path(), target))
                continue;
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
            if (error)
                throw StoreError("Cannot copy " + entry.path().string() + " to " + target.string() + ": " +
                                 error.message());
            report.copiedFiles.push_back(entry.path().filename().string());
        }
    }
    return report;
}

bool RecordProgramFolder(const std::string& programFolder)
{
    const char* home = std::getenv("TQX_HOME");
    if (home && *home)
        return false;
    const std::string ini = InstallIniPath();
    if (ReadProfileString(ini, "Install", "ProgramFolder") == programFolder)
        return false;
    if (!WriteProfileString(ini, "Install", "ProgramFolder", programFolder))
        throw StoreError("Cannot record the program folder in " + ini);
    return true;
}

std::string ShippedFilesFolder()
{
    const std::string binFolder = OwnExecutableFolder();
    if (binFolder.empty())
        return {};
    return WithTrailingSlash((fs::path(binFolder).parent_path().parent_path() / "share" / "tqx").string());
}

} // namespace quernal
