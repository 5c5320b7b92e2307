// quernal-sync: sends this PC's audit rows to the fleet's central PostgreSQL database.

#include "audit/app/HelpOption.h"
#include "audit/auth/UserTable.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSyncCommand.h"
#include "audit/fleet/MachineKey.h"
#include "audit/fleet/StoreUrl.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/platform/linux/LinuxSystemValues.h"

#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace quernal;

// The tool's exit codes, as the usage text lists them; main maps each SyncOutcome to one of them.
constexpr int kDone = 0;
constexpr int kStoreFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kLocalFilesFailed = 3;

// Sent to std::cout for help and to std::cerr before a bad-arguments exit.
void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-sync --store URL [--program-folder DIR] [--machine-key KEY] [--computer ID]\n"
           "                    [--verify] [--verify-every N] [--check]\n"
           "\n"
           "Sends this PC's audit rows (FilesDiag, FileLog, ScanErrors, FileInfo, FileComp, SDate,\n"
           "PCInfo, DriveInfo) that the fleet store does not hold yet, in batches of one transaction\n"
           "each, and marks in the store the rows this PC no longer holds (database cleaning, or a\n"
           "rescan that replaced a file's rows) as cleaned; they are kept there with the time.\n"
           "Each batch is recorded in the local files once the store has committed it, so a sync\n"
           "that was interrupted (network loss, kill, power) resumes where it stopped, without a\n"
           "lost or repeated row. The local files stay the primary record: a sync changes no\n"
           "audit row in them.\n"
           "\n"
           "--store        a libpq connection string (\"host=audit.example.org dbname=fleet\n"
           "               user=pc sslmode=verify-full\") or URI (postgresql://pc@audit.example.org/\n"
           "               fleet?sslmode=verify-full). A URL with a password is refused: the\n"
           "               password comes from ~/.pgpass, the file $PGPASSFILE names, or\n"
           "               $PGPASSWORD, and is never printed or stored. Use sslmode=verify-full for\n"
           "               a server on the network, so the PC checks whom it talks to. The store's\n"
           "               tables are made once by quernal-setup --store URL --create-schema.\n"
           "--program-folder  the program folder to read (default: $TQX_HOME, else the folder\n"
           "               quernal-setup recorded, else $XDG_DATA_HOME/tqx/).\n"
           "--machine-key  the key that names this PC in the store (default: $TQX_MACHINE_KEY,\n"
           "               else /etc/machine-id). A cloned PC shares its original's machine id:\n"
           "               give it a key of its own, or its rows are taken for the original's.\n"
           "               1-64 letters, digits, \".\", \"_\" or \"-\".\n"
           "--computer     the computer name the rows of tables without one are given (default:\n"
           "               this PC's name).\n"
           "--verify       after sending, compare the store's rows under this PC's key with the\n"
           "               local ones (counts and digests per group of rows, then per row where a\n"
           "               group differs) and repair the store: rows it lost are sent again, and\n"
           "               cleaned marks this PC never set are taken back. Rows changed in the\n"
           "               store are rewritten where this PC's role may, else reported; rows under\n"
           "               this key that this PC never had are reported.\n"
           "--verify-every N  verify on every N-th sync to the store (default 7; 0: only with\n"
           "               --verify). A verify that was stopped runs again at the next sync,\n"
           "               whatever N.\n"
           "--check        only check the URL and the machine key, and connect to nothing.\n"
           "\n"
           "Output: one line per table (rows held, sent, marked cleaned) and a total; after a\n"
           "verify, a line per repair and a total of rows repaired.\n"
           "Exit codes: 0 done, 1 the store could not be reached or refused (the local audit\n"
           "files are unchanged; run again later), 2 bad arguments or a URL with a password,\n"
           "3 the local program folder could not be read.\n";
}

// The command line as given. Optionals left empty are resolved in main, and only after the --check
// return, so a check reads no program folder and no computer name.
struct Options {
    std::string url;
    std::optional<std::string> programFolder;
    std::optional<std::string> machineKey;
    std::optional<std::string> computer;
    bool checkOnly = false;
    bool verify = false;
    // Starts from the value in a default-constructed SyncRequest, so the default is kept in one
    // place.
    int verifyEvery = SyncRequest().verifyEvery;
};

// A count of syncs: 0-1000000, digits only.
std::optional<int> SyncCount(const std::string& text)
{
    // Allowing at most seven digits keeps std::stoi far below int's range and still lets leading
    // zeros through. "0000007" gives 7, "00000007" is refused for its length, and "1000001" passes
    // this test but fails the range check below. An empty text, or one with a sign or a space, is
    // refused.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    return value <= 1000000 ? std::optional<int>(value) : std::nullopt;
}

// --check and --verify take no value. Every other argument takes the next one as its value before
// the argument itself is looked at, so an argument without "--" that is not last, as in "x y",
// swallows y and is then named unknown.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    bool haveUrl = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check" || arg == "--verify") {
            (arg == "--check" ? options.checkOnly : options.verify) = true;
            continue;
        }
        if (i + 1 >= argc) {
            // When the argument is the last one, an option starting with "--" is said to need a
            // value and anything else is reported as an unknown argument. rfind with position 0
            // tests only the start.
            std::cerr << "quernal-sync: " << (arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown argument " + arg)
                      << "\n";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--store") {
            options.url = value;
            // A flag is used rather than url.empty(), so an explicitly empty URL still counts as
            // given and is judged by StoreUrlProblem in main.
            haveUrl = true;
        } else if (arg == "--program-folder") {
            // Stored through WithTrailingSlash, not as typed.
            options.programFolder = WithTrailingSlash(value);
        } else if (arg == "--machine-key") {
            options.machineKey = value;
        } else if (arg == "--computer") {
            options.computer = value;
        } else if (arg == "--verify-every") {
            const std::optional<int> every = SyncCount(value);
            if (!every) {
                std::cerr << "quernal-sync: --verify-every needs a whole number of syncs, 0-1000000\n";
                return std::nullopt;
            }
            options.verifyEvery = *every;
        } else {
            std::cerr << "quernal-sync: unknown argument " << arg << "\n";
            return std::nullopt;
        }
    }
    if (!haveUrl) {
        std::cerr << "quernal-sync: --store URL is needed\n";
        return std::nullopt;
    }
    return options;
}

} // namespace

// The order matters. The arguments, then the URL, then the machine key are checked before --check
// returns. Only after that are the folder and computer resolved and the store contacted.
int main(int argc, char** argv)
{
    if (AnswersVersion(argc, argv, "quernal-sync"))
        return 0;
    if (AsksForHelp(argc, argv)) {
        PrintUsage(std::cout);
        return kDone;
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage(std::cerr);
        return kBadArguments;
    }
    // A URL that StoreUrlProblem objects to, including one with a password as the usage text says,
    // ends with 2 before any connection is made.
    if (const std::string problem = StoreUrlProblem(options->url); !problem.empty()) {
        std::cerr << "quernal-sync: " << problem << "\n";
        return kBadArguments;
    }
    SyncRequest request;
    try {
        // A machine key that ResolveMachineKey rejects comes back as a FleetError and counts as a
        // bad argument, exit 2.
        request.machineKey = ResolveMachineKey(options->machineKey);
    } catch (const FleetError& error) {
        std::cerr << "quernal-sync: " << error.what() << "\n";
        return kBadArguments;
    }
    if (options->checkOnly)
        return kDone;
    request.programFolder = options->programFolder ? *options->programFolder : ResolveProgramFolder();
    request.verify = options->verify;
    request.verifyEvery = options->verifyEvery;
    // The computer name, whether given or this PC's own, is normalised the same way user ids are.
    request.computerName = NormaliseId(options->computer ? *options->computer : LinuxSystemValues().ComputerName());
    // RunFleetSync writes its own per-table and error lines to the two streams given.
    switch (RunFleetSync(options->url, request, "quernal-sync", std::cout, std::cerr)) {
    case SyncOutcome::Done:
        return kDone;
    case SyncOutcome::StoreFailed:
        return kStoreFailed;
    case SyncOutcome::LocalFilesFailed:
        return kLocalFilesFailed;
    }
    // Reached only for a value outside the three enumerators, which is treated as a store failure.
    return kStoreFailed;
}
