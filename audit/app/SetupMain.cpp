// quernal-setup: makes the program folder ready for the audit and maintains its users.

#include "audit/app/HelpOption.h"
#include "audit/auth/AuthMessages.h"
#include "audit/auth/UserTable.h"
#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/fleet/StoreUrl.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/platform/SecretPrompt.h"
#include "audit/platform/linux/LinuxSystemValues.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/StoreError.h"

#include <iostream>
#include <optional>

namespace {

using quernal::UserTable;

// Writes the help text to the stream given: main passes std::cout when help is asked for, and
// std::cerr after a parse error, which is followed by exit code 2.
void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-setup\n"
           "       quernal-setup --add-user USER [--computer ID]\n"
           "       quernal-setup --delete-user USER [--computer ID]\n"
           "       quernal-setup --store URL --create-schema\n"
           "       quernal-setup --store URL --add-pc ROLE --machine-key KEY\n"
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
           "PostgreSQL database that quernal-sync feeds, with its roles: quernal_owner owns\n"
           "everything and is never given to a PC; quernal_pc, the group of the PCs' roles,\n"
           "inserts rows and marks them cleaned, only under the machine keys registered for\n"
           "its role; quernal_report reads everything and writes nothing. Row-level security\n"
           "enforces this on the server. Run it as the store's owner (a role that may create\n"
           "roles), again to bring a store of an earlier version up to date; rows stay.\n"
           "--store URL --add-pc ROLE --machine-key KEY registers a PC: ROLE (made without a\n"
           "password when missing; set one with \\password in psql) may then write the rows\n"
           "of KEY and no other. URL is a libpq connection string or URI without a password\n"
           "(see quernal-sync --help). Exit code 1 when the store cannot be reached or\n"
           "refuses.\n";
}

// The parsed command line. main picks one job from it: a set store means fleet store work, else a
// set mode means a user update, else the program folder is set up. ParseOptions makes sure store
// and mode are never both set.
struct Options {
    // Set by --add-user or --delete-user. Its presence alone marks a user update, and user holds
    // the id that came with it.
    std::optional<UserTable::UpdateMode> mode;
    std::string user;
    // When empty, UpdateUser takes this computer's name instead.
    std::optional<std::string> computer;
    std::optional<std::string> store;
    bool createSchema = false;
    // Once ParseOptions returns them, pcRole and machineKey are either both set or both empty.
    std::optional<std::string> pcRole;
    std::optional<std::string> machineKey;
};

// Returns the options, or nothing after printing what was wrong.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    // Options may come in any order. A repeated --computer, --store, --add-pc or --machine-key
    // keeps the last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value by advancing i, so the loop does not see
        // it again. It gives nullptr when the option is the last argument, e.g. "--store" alone.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--add-user" || arg == "--delete-user") {
            const char* user = value();
            // A mode that is already set means a second user option, so "--add-user a
            // --delete-user b" is refused at the second one.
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
        } else if (arg == "--add-pc" || arg == "--machine-key") {
            const char* given = value();
            if (!given) {
                std::cerr << "quernal-setup: " << arg << " needs a value\n";
                return std::nullopt;
            }
            (arg == "--add-pc" ? options.pcRole : options.machineKey) = given;
        } else {
            std::cerr << "quernal-setup: unknown argument " << arg << "\n";
            return std::nullopt;
        }
    }
    // The cross-checks run after the loop so that the order of the options does not matter.
    if (options.computer && !options.mode) {
        std::cerr << "quernal-setup: --computer goes with --add-user or --delete-user\n";
        return std::nullopt;
    }
    // addPc is true when either half was given, so a lone --add-pc or a lone --machine-key is
    // refused just below.
    const bool addPc = options.pcRole || options.machineKey;
    if (addPc && !(options.pcRole && options.machineKey)) {
        std::cerr << "quernal-setup: --add-pc ROLE and --machine-key KEY go together\n";
        return std::nullopt;
    }
    // The store must be given exactly when a store job is, only one store job may be given, and
    // user options may not come with a store. For example, "--store URL" alone fails the first
    // test, and "--store URL --create-schema --add-pc R --machine-key K" fails the second.
    if (options.store.has_value() != (options.createSchema || addPc) || (options.createSchema && addPc) ||
        (options.store && options.mode)) {
        std::cerr << "quernal-setup: --store URL and one of --create-schema or --add-pc ROLE --machine-key KEY "
                     "go together, without user options\n";
        return std::nullopt;
    }
    return options;
}

// Used for the failure lines of a user update; each line goes to std::cerr on its own.
void PrintLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::cerr << line << "\n";
}

// Creates or checks the program folder and records it, then reports what changed. Returns 1 when
// any database was found unusable, else 0. A non-empty exposure warning is printed but leaves the
// exit code at 0.
int SetUpFolder()
{
    const std::string folder = quernal::ResolveProgramFolder();
    quernal::SetupReport report = quernal::SetUpProgramFolder(folder, quernal::ShippedFilesFolder());
    // The folder is recorded whatever the setup report holds, and before anything is printed; only
    // a true result is reported as recorded.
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
    // The created and copied lines above are still printed when this returns 1.
    if (!report.unusableDatabases.empty())
        return 1;
    // "Nothing changed" is reported only when no database was created, no file was copied and
    // nothing was recorded, as on a second run.
    if (report.createdDatabases.empty() && report.copiedFiles.empty() && !recorded)
        std::cout << "  already set up; nothing changed\n";
    return 0;
}

// Registers or removes a user in the user table of the Log database. Returns 2 when the code
// cannot be read or an id or the code is empty, 1 when the table refuses (with the lines
// UpdateFailureLines gives) and 0 on success. A StoreError goes on to main, which returns 1.
int UpdateUser(const Options& options)
{
    const std::string computer = options.computer ? *options.computer : quernal::LinuxSystemValues().ComputerName();
    // The code is only read here and is never taken from the options, so it does not appear on the
    // command line.
    const std::optional<std::string> code = quernal::ReadAuthCode("Authorisation code: ");
    if (!code) {
        std::cerr << "quernal-setup: set TQX_AUTH_CODE or run on a terminal to give the authorisation code\n";
        return 2;
    }
    // MissingValueLine normalises each value itself, so a value that normalises to empty counts as
    // missing. Only the first empty one, in the order user, code, computer, is named.
    const std::string missing = quernal::MissingValueLine(options.user, *code, computer);
    if (!missing.empty()) {
        std::cerr << missing << "\n";
        return 2;
    }
    quernal::Database log = quernal::OpenAuditDatabase(quernal::ResolveProgramFolder(), quernal::AuditDb::Log);
    UserTable users(log);
    // User, computer and code are stored in normalised form, the same form the login dialog uses
    // for its fields, and the printed names show that form.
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

// Runs one fleet store job over a single connection: it registers a PC role when pcRole is set,
// else creates or updates the schema. Returns 2 for a URL that StoreUrlProblem objects to, before
// any connection is made; 1 for a FleetError from connecting or from the job; 0 otherwise.
int ChangeStore(const Options& options)
{
    const std::string& url = *options.store;
    if (const std::string problem = quernal::StoreUrlProblem(url); !problem.empty()) {
        std::cerr << "quernal-setup: " << problem << "\n";
        return 2;
    }
    try {
        quernal::StoreConnection store = quernal::StoreConnection::Connect(url, "quernal-setup");
        // machineKey is set whenever pcRole is, because ParseOptions requires both.
        if (options.pcRole) {
            // Whatever AddPcRole returns is printed as the result line.
            std::cout << quernal::AddPcRole(store, *options.pcRole, *options.machineKey) << "\n";
            return 0;
        }
        quernal::CreateFleetSchema(store);
        std::cout << "Fleet store ready: schemas " << quernal::kFleetSchema << " and " << quernal::kFleetLiveSchema
                  << ", store id " << quernal::FleetStoreId(store) << "; roles " << quernal::kOwnerRole << ", "
                  << quernal::kPcRole << " and " << quernal::kReportRole << "\n";
        return 0;
    } catch (const quernal::FleetError& error) {
        std::cerr << "quernal-setup: " << error.what() << "\n";
        return 1;
    }
}

} // namespace

// Exit codes: 0 done or help given, 1 a store or folder failure, 2 a usage or input problem.
int main(int argc, char** argv)
{
    // Version and help are answered before ParseOptions, which would refuse those options as
    // unknown arguments.
    if (quernal::AnswersVersion(argc, argv, "quernal-setup"))
        return 0;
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
        // The store job is tested first; ParseOptions never lets it come with a user option.
        if (options->store)
            return ChangeStore(*options);
        return options->mode ? UpdateUser(*options) : SetUpFolder();
    } catch (const quernal::StoreError& error) {
        std::cerr << "quernal-setup: " << error.what() << "\n";
        return 1;
    }
}
