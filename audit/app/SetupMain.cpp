// quernal-setup: makes the program folder ready for the audit and maintains its users.

#include "audit/app/HelpOption.h"
#include "audit/auth/AuthMessages.h"
#include "audit/auth/UserTable.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/fleet/StoreUrl.h"
#include "audit/platform/SecretPrompt.h"
#include "audit/platform/linux/LinuxSystemValues.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/ProgramFolder.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/StoreError.h"

#include <iostream>
#include <optional>

namespace {

using quernal::UserTable;

void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-setup\n"
           "       quernal-setup --add-user USER [--computer ID]\n"
           "       quernal-setup --delete-user USER [--computer ID]\n"
           "       quernal-setup --store URL --create-schema\n"
           "\n"
           "Without options: creates the program folder of TQX 2000 PC Audit with its four\n"
           "databases and shipped files, and records it for the other programs. The folder is\n"
           "$TQX_HOME when set, else the folder recorded earlier, else $XDG_DATA_HOME/tqx/.\n"
           "Existing databases are never changed; running it again changes nothing. Each one is\n"
           "checked, and one that is damaged or was not made here is named with what to do\n"
           "(exit code 1).\n"
           "\n"
           "--add-user and --delete-user register or remove a user who may run scans, for\n"
           "machines without a desktop (see quernal-scan). The computer id defaults to this\n"
           "computer's name. The authorisation code is read from $TQX_AUTH_CODE or asked for\n"
           "on the terminal without echo; it is never given on the command line.\n"
           "\n"
           "--store URL --create-schema creates the tables of a fleet store, the central\n"
           "PostgreSQL database that quernal-sync feeds, or brings those of an earlier version\n"
           "up to date; rows stay as they are and running it again changes nothing. URL is a\n"
           "libpq connection string or URI without a password (see quernal-sync --help). Exit\n"
           "code 1 when the store cannot be reached or refuses.\n";
}

struct Options {
    std::optional<UserTable::UpdateMode> mode;
    std::string user;
    std::optional<std::string> computer;
    std::optional<std::string> store;
    bool createSchema = false;
};

// Returns the options, or nothing after printing what was wrong.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--add-user" || arg == "--delete-user") {
            const char* user = value();
            if (!user || options.mode) {
                std::cerr << "quernal-setup: " << arg << " needs one user id, and only one of --add-user and "
                             "--delete-user may be given\n";
                return std::nullopt;
            }
            options.mode = arg == "--add-user" ? UserTable::UpdateMode::Add : UserTable::UpdateMode::Delete;
            options.user = user;
        } else if (arg == "--computer") {
            const char* computer = value();
            if (!computer) {
                std::cerr << "quernal-setup: --computer needs an id\n";
                return std::nullopt;
            }
            options.computer = computer;
        } else if (arg == "--store") {
            const char* url = value();
            if (!url) {
                std::cerr << "quernal-setup: --store needs a URL\n";
                return std::nullopt;
            }
            options.store = url;
        } else if (arg == "--create-schema") {
            options.createSchema = true;
        } else {
            std::cerr << "quernal-setup: unknown argument " << arg << "\n";
            return std::nullopt;
        }
    }
    if (options.computer && !options.mode) {
        std::cerr << "quernal-setup: --computer goes with --add-user or --delete-user\n";
        return std::nullopt;
    }
    if (options.store.has_value() != options.createSchema || (options.store && options.mode)) {
        std::cerr << "quernal-setup: --store URL and --create-schema go together, without user options\n";
        return std::nullopt;
    }
    return options;
}

void PrintLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::cerr << line << "\n";
}

int SetUpFolder()
{
    const std::string folder = quernal::ResolveProgramFolder();
    quernal::SetupReport report = quernal::SetUpProgramFolder(folder, quernal::ShippedFilesFolder());
    bool recorded = quernal::RecordProgramFolder(folder);
    std::cout << "Program folder: " << folder << "\n";
    for (const std::string& name : report.createdDatabases)
        std::cout << "  created " << name << "\n";
    for (const std::string& name : report.copiedFiles)
        std::cout << "  copied " << name << "\n";
    if (recorded)
        std::cout << "  recorded in " << quernal::InstallIniPath() << "\n";
    if (!report.exposureWarning.empty())
        std::cerr << "quernal-setup: " << report.exposureWarning << "\n";
    for (const std::string& problem : report.unusableDatabases)
        std::cerr << "quernal-setup: " << problem << "\n";
    if (!report.unusableDatabases.empty())
        return 1;
    if (report.createdDatabases.empty() && report.copiedFiles.empty() && !recorded)
        std::cout << "  already set up; nothing changed\n";
    return 0;
}

int UpdateUser(const Options& options)
{
    const std::string computer = options.computer ? *options.computer : quernal::LinuxSystemValues().ComputerName();
    const std::optional<std::string> code = quernal::ReadAuthCode("Authorisation code: ");
    if (!code) {
        std::cerr << "quernal-setup: set TQX_AUTH_CODE or run on a terminal to give the authorisation code\n";
        return 2;
    }
    const std::string missing = quernal::MissingValueLine(options.user, *code, computer);
    if (!missing.empty()) {
        std::cerr << missing << "\n";
        return 2;
    }
    quernal::Database log = quernal::OpenAuditDatabase(quernal::ResolveProgramFolder(), quernal::AuditDb::Log);
    UserTable users(log);
    const std::string user = quernal::NormaliseId(options.user);
    const std::string comp = quernal::NormaliseId(computer);
    UserTable::UpdateResult result = users.UpdateUser(user, quernal::NormaliseId(*code), comp, *options.mode);
    if (result == UserTable::UpdateResult::Added || result == UserTable::UpdateResult::Deleted) {
        std::cout << (result == UserTable::UpdateResult::Added ? "Added user " : "Deleted user ") << user
                  << " on computer " << comp << "\n";
        return 0;
    }
    PrintLines(quernal::UpdateFailureLines(result));
    return 1;
}

int CreateStoreSchema(const std::string& url)
{
    if (const std::string problem = quernal::StoreUrlProblem(url); !problem.empty()) {
        std::cerr << "quernal-setup: " << problem << "\n";
        return 2;
    }
    try {
        quernal::StoreConnection store = quernal::StoreConnection::Connect(url);
        quernal::CreateFleetSchema(store);
        std::cout << "Fleet store ready: schemas " << quernal::kFleetSchema << " and " << quernal::kFleetLiveSchema
                  << ", store id " << quernal::FleetStoreId(store) << "\n";
        return 0;
    } catch (const quernal::FleetError& error) {
        std::cerr << "quernal-setup: " << error.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (quernal::AsksForHelp(argc, argv)) {
        PrintUsage(std::cout);
        return 0;
    }
    std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage(std::cerr);
        return 2;
    }
    try {
        if (options->store)
            return CreateStoreSchema(*options->store);
        return options->mode ? UpdateUser(*options) : SetUpFolder();
    } catch (const quernal::StoreError& error) {
        std::cerr << "quernal-setup: " << error.what() << "\n";
        return 1;
    }
}
