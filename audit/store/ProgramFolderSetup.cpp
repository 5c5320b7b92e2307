#include "audit/store/ProgramFolderSetup.h"

#include "audit/platform/FolderCreation.h"
#include "audit/platform/ProfileStrings.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/platform/ProgramLauncher.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/AuditSchema.h"
#include "audit/store/StoreError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace quernal {

namespace fs = std::filesystem;

namespace {

// The program folder and its databases are private to the user who runs the audit: LOG.dat
// holds the user ids and the code hashes. The modes are set explicitly, so the umask can
// neither widen nor narrow them.
constexpr fs::perms kPrivateFolder = fs::perms::owner_all;
constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kOthersRead = fs::perms::group_read | fs::perms::others_read;

// The databases are built in a subfolder only the owner can enter, under their final names,
// and renamed into place when finished. So an interrupted setup never leaves a half-made
// database that a later run would take for a finished one, and nobody else can open a file
// while it is being made and keep reading it after its mode is narrowed.
constexpr const char* kBuildingFolder = ".building/";

// The folder without its trailing "/", which names the folder itself rather than its contents.
fs::path FolderItself(const std::string& folder)
{
    fs::path path(folder);
    return path.has_filename() ? path : path.parent_path();
}

void SetMode(const fs::path& path, fs::perms mode)
{
    std::error_code error;
    fs::permissions(path, mode, fs::perm_options::replace, error);
    if (error)
        throw StoreError("Cannot make " + path.string() + " private: " + error.message());
}

// Creates the program folder, and any missing folders above it no more open than 0755.
// Returns true when the folder itself was made here.
bool CreateProgramFolder(const std::string& programFolder)
{
    const fs::path folder = FolderItself(programFolder);
    std::error_code error;
    if (fs::is_directory(folder, error))
        return false;
    if (folder.has_parent_path())
        CreateFoldersAtMost0755(folder.parent_path(), error);
    // Made private at once: nobody else can slip a file into it before its mode is set.
    const bool created = !error && ::mkdir(folder.c_str(), 0700) == 0;
    if (!error && !created && errno != EEXIST)
        error.assign(errno, std::generic_category());
    if (error || !fs::is_directory(folder))
        throw StoreError("Cannot create the program folder " + programFolder + ": " +
                         (error ? error.message() : "a file of that name is in the way"));
    if (created)
        SetMode(folder, kPrivateFolder);
    return created;
}

std::string CreateBuildingFolder(const std::string& programFolder)
{
    const std::string building = programFolder + kBuildingFolder;
    std::error_code error;
    fs::remove_all(building, error);   // what an interrupted setup left
    if (!fs::create_directory(building, error))
        throw StoreError("Cannot create " + building + ": " +
                         (error ? error.message() : "something of that name is in the way"));
    SetMode(building, kPrivateFolder);
    return building;
}

void CreateDatabaseFile(const std::string& buildingFolder, const std::string& path, AuditDb db)
{
    const std::string building = buildingFolder + DatabaseFileName(db);
    {
        Database database = Database::Create(building);
        // SQLite gives its journal files the mode of the database, so these stay private too.
        SetMode(building, kPrivateFile);
        CreateSchema(database, db);
        database.execute("PRAGMA journal_mode=DELETE");   // leaves no -wal file beside the finished file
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

std::string ExposureWarning(const std::string& programFolder)
{
    std::error_code error;
    const fs::perms folderMode = fs::status(FolderItself(programFolder), error).permissions();
    const bool folderOpen = !error && (folderMode & kOthersRead) != fs::perms::none;
    const std::string log = programFolder + DatabaseFileName(AuditDb::Log);
    const fs::perms logMode = fs::status(log, error).permissions();
    const bool logOpen = !error && (logMode & kOthersRead) != fs::perms::none;
    if (!folderOpen && !logOpen)
        return {};
    const std::string what = folderOpen && logOpen ? programFolder + " and its LOG.dat are"
                             : folderOpen          ? programFolder + " is"
                                                   : log + " is";
    return "Warning: " + what + " readable by other users; LOG.dat holds the user ids and code hashes "
           "(chmod 700 " + programFolder + " and chmod 600 its .dat files to keep them private).";
}

} // namespace

SetupReport SetUpProgramFolder(const std::string& programFolder, const std::string& shippedFolder)
{
    SetupReport report;
    CreateProgramFolder(programFolder);

    std::error_code error;
    std::vector<AuditDb> missing;
    for (AuditDb db : kAllAuditDbs) {
        if (!fs::exists(fs::symlink_status(programFolder + DatabaseFileName(db), error))) {
            missing.push_back(db);
            continue;
        }
        report.keptDatabases.push_back(DatabaseFileName(db));
        try {
            CheckAuditDatabase(programFolder, db);
        } catch (const StoreError& damage) {
            report.unusableDatabases.push_back(damage.what());
        }
    }
    if (!missing.empty()) {
        const std::string building = CreateBuildingFolder(programFolder);
        try {
            for (AuditDb db : missing) {
                CreateDatabaseFile(building, programFolder + DatabaseFileName(db), db);
                report.createdDatabases.push_back(DatabaseFileName(db));
            }
        } catch (const StoreError&) {
            fs::remove_all(building, error);
            throw;
        }
        fs::remove_all(building, error);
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
    report.exposureWarning = ExposureWarning(programFolder);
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
    return WithTrailingSlash((fs::path(binFolder).parent_path().parent_path() / "share" / "quernal").string());
}

} // namespace quernal
