// quernal-scan: the audit's scan without a window, for scripts and servers.

#include "audit/app/HelpOption.h"
#include "audit/auth/AuthMessages.h"
#include "audit/auth/UserTable.h"
#include "audit/detect/Pattern.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/platform/ProgramLauncher.h"
#include "audit/platform/SecretPrompt.h"
#include "audit/platform/linux/LinuxLocaleSettings.h"
#include "audit/platform/linux/LinuxProgramLauncher.h"
#include "audit/platform/linux/LinuxSystemValues.h"
#include "audit/platform/linux/MemoryReuse.h"
#include "audit/scan/FileWalk.h"
#include "audit/scan/HostRunEnvironment.h"
#include "audit/scan/SarifBaseline.h"
#include "audit/scan/SarifLog.h"
#include "audit/scan/ScanReportJson.h"
#include "audit/scan/ScanRun.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/StoreError.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace quernal;

// Exit codes. main picks one by the order of the result expression near its end, and a failed sync
// after the run can replace only kDone.
constexpr int kDone = 0;
constexpr int kRunFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kUnreadableItems = 3;
constexpr int kNewFindings = 4;  // --fail-on new: a finding the baseline does not hold
constexpr int kSyncFailed = 5;  // --store: the run is done and recorded, its sync failed
// 130 is 128 plus the number 2 of SIGINT, the way shells report it.
constexpr int kStopped = 130;   // as a shell reports a program ended by Ctrl+C

void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-scan [--pattern \"P1;P2\"] [--no-subdirs] [--format jsonl|sarif]\n"
           "                    [--baseline FILE] [--fail-on new] [--jobs N] [--seed N]\n"
           "                    [--store URL] --user USER [--computer ID] PATH\n"
           "\n"
           "Scans PATH for date handling that breaks with two-digit years and writes the same\n"
           "records as a scan run of the audit's Check Files page. PATH is a folder (a folder run,\n"
           "with its sub-folders unless --no-subdirs) or one file.\n"
           "\n"
           "--pattern  the file patterns of a folder run, separated by \";\" (default \"*.*\").\n"
           "           \"*.*\" takes every file, names without a dot and hidden ones included;\n"
           "           otherwise \"*\" is any run of characters, \"?\" one character, \"#\" one\n"
           "           digit, \"[a-z]\" and \"[!a-z]\" one character of or not of a list; names\n"
           "           compare in lower case. Only PATH decides between a folder and a file run:\n"
           "           a pattern never names a file. An empty pattern list is refused.\n"
           "--user     a user registered for this computer (see quernal-setup --add-user).\n"
           "--computer the computer id of the registration (default: this computer's name).\n"
           "The authorisation code is read from $TQX_AUTH_CODE or asked for on the terminal\n"
           "without echo; it is never given on the command line.\n"
           "\n"
           "--format   jsonl (the default, below) or sarif: one SARIF 2.1.0 log on standard\n"
           "           output at the end of the run, one result per finding, one notification\n"
           "           per file or folder that could not be read, and one with the reason when\n"
           "           the run ended on an error.\n"
           "--baseline a SARIF log of an earlier run (sarif only): each result is marked\n"
           "           \"unchanged\" when the same finding is in it, else \"new\". A finding is the\n"
           "           same when its file, its rule and the 32 bytes either side of its date text\n"
           "           are, so edits elsewhere in the file keep it. Paths are as the scan went\n"
           "           through them: a relative PATH keeps a baseline valid in another folder;\n"
           "           \"src\", \"./src\", \"src/\" and \"src//\" name the same files. The log is read\n"
           "           a piece at a time and only its results' fingerprints are kept: memory\n"
           "           grows with the number of results (some 130 bytes each), not the log's size.\n"
           "--fail-on  new (sarif only): exit with 4 when a result is new (without --baseline\n"
           "           every result is).\n"
           "--jobs     how many files are examined at once (default: one per online processor).\n"
           "           Records and output are the same for any number.\n"
           "--seed     the seed the findings' link dates are drawn from (0 to 18446744073709551615;\n"
           "           default: a random one, printed in the summary line): the same seed over the\n"
           "           same files gives the same records and lines.\n"
           "--store    after the run, send this PC's records to the fleet store: runs quernal-sync\n"
           "           --store URL, from this program's folder, with the same program folder and\n"
           "           computer (see quernal-sync --help; the machine key comes from\n"
           "           $TQX_MACHINE_KEY, else /etc/machine-id). Its lines go to standard error.\n"
           "           It is given only the environment it needs (the machine key, the PG*\n"
           "           settings, HOME, PATH, the locale and XDG folders), never $TQX_AUTH_CODE.\n"
           "\n"
           "Output: one JSON object per scanned file, in scan order, on standard output:\n"
           "  {\"path\", \"size\", \"findings\": [{\"offset\", \"position\", \"link\"}], \"remedial\", \"safe\",\n"
           "   \"candidates\", \"listed_remedial\", \"listed_safe\", \"flagged\", \"positive\"}\n"
           "  and for each file that could not be read whole as one reading (nothing else of it\n"
           "  is stored) and each folder that could not be listed (its path ends in \"/\"),\n"
           "  recorded in the ScanErrors table and never as clean:\n"
           "  {\"unreadable\", \"reason\"}; then\n"
           "  {\"summary\": {\"files\", \"bytes\", \"remedial\", \"safe\", \"elapsed\", \"seed\",\n"
           "   \"unreadable_files\", \"unreadable_folders\", \"stopped\"}}, counting what was stored; a line is printed only\n"
           "  once its records are committed, and a run that ended on an error adds \"error\".\n"
           "Ctrl+C or SIGTERM stops the run after the file in progress (whose records are not\n"
           "kept); the files before it keep theirs and the summary says \"stopped\": true.\n"
           "\"position\" is the 0-based byte offset of the first byte of the finding's date text\n"
           "(the keyword's first letter, a format's first day, month or year letter, a DOS call's\n"
           "first byte); \"offset\" is the log's text: the detection's own position - 4, in hex.\n"
           "Bytes of names that are not UTF-8 appear as \\u00XX of the same value.\n"
           "Messages for people go to standard error.\n"
           "Exit codes: 0 done, 1 the run ended on an error, 2 bad arguments or refused identity,\n"
           "3 done but some files or folders could not be read, 4 (--fail-on new) done with a new\n"
           "result, 130 stopped. 1 and 130 come before 4, and 4 before 3.\n"
           "5 (--store) done and recorded, but the sync failed (run quernal-sync later); every\n"
           "code above comes before 5.\n";
}

struct Options {
    // Defaults stand when an option is absent: every file, sub-folders included, jsonl output.
    // jobs and seed are left to the run when unset.
    std::string pattern = "*.*";
    bool includeSubDirs = true;
    std::string user;
    std::optional<std::string> computer;
    std::string path;
    bool sarif = false;
    std::optional<std::string> baseline;
    bool failOnNew = false;
    std::optional<int> jobs;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> store;
};

// A whole decimal number in [low, high], nothing around it.
std::optional<std::uint64_t> ParseNumber(const std::string& text, std::uint64_t low, std::uint64_t high)
{
    // from_chars takes no sign, space or "0x" prefix, and stop != end refuses trailing text. For
    // example "12a" stops after "12" and is refused, "0" for --jobs fails the low bound of 1, and
    // a value past 18446744073709551615 gives an out-of-range error.
    std::uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end || number < low || number > high)
        return std::nullopt;
    return number;
}

// Upper bound for --jobs; it keeps the cast to int when jobs is stored in range.
constexpr std::uint64_t kMaxJobs = 1024;

std::optional<Options> ParseOptions(int argc, char** argv)
{
    // Every refusal prints its own reason before main adds the usage. Options may come before or
    // after PATH, and a later value of the same option replaces an earlier one. A lone "-" is
    // taken as PATH, not as an option.
    Options options;
    bool havePath = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // value moves i past the argument it takes, so the loop does not read that argument again;
        // it gives nothing only when the option is the last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--jobs" || arg == "--seed") {
            const std::optional<std::string> given = value();
            const bool jobs = arg == "--jobs";
            // --jobs takes 1 to kMaxJobs and --seed the whole unsigned 64-bit range; a missing
            // value gets the same message as a bad number.
            const std::optional<std::uint64_t> number =
                given ? ParseNumber(*given, jobs ? 1 : 0, jobs ? kMaxJobs : UINT64_MAX) : std::nullopt;
            if (!number) {
                std::cerr << "quernal-scan: " << arg
                          << (jobs ? " needs a number from 1 to " + std::to_string(kMaxJobs)
                                   : std::string(" needs a number from 0 to 18446744073709551615"))
                          << "\n";
                return std::nullopt;
            }
            if (jobs)
                options.jobs = static_cast<int>(*number);
            else
                options.seed = *number;
        } else if (arg == "--pattern" || arg == "--user" || arg == "--computer" || arg == "--format" ||
                   arg == "--baseline" || arg == "--fail-on" || arg == "--store") {
            std::optional<std::string> given = value();
            if (!given) {
                std::cerr << "quernal-scan: " << arg << " needs a value\n";
                return std::nullopt;
            }
            if (arg == "--format" && *given != "jsonl" && *given != "sarif") {
                std::cerr << "quernal-scan: --format is jsonl or sarif\n";
                return std::nullopt;
            }
            if (arg == "--fail-on" && *given != "new") {
                std::cerr << "quernal-scan: --fail-on knows only new\n";
                return std::nullopt;
            }
            if (arg == "--format")
                options.sarif = *given == "sarif";
            else if (arg == "--baseline")
                options.baseline = *given;
            else if (arg == "--fail-on")
                options.failOnNew = true;
            else if (arg == "--store")
                options.store = *given;
            else
                (arg == "--pattern" ? options.pattern : arg == "--user" ? options.user : options.computer.emplace()) =
                    *given;
        } else if (arg == "--no-subdirs") {
            options.includeSubDirs = false;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            std::cerr << "quernal-scan: unknown option " << arg << "\n";
            return std::nullopt;
        } else if (!havePath) {
            options.path = arg;
            havePath = true;
        } else {
            std::cerr << "quernal-scan: only one PATH may be given\n";
            return std::nullopt;
        }
    }
    // The user is tested in the form NormaliseId gives, the form main uses later, so one that
    // normalises to nothing counts as missing.
    if (!havePath || NormaliseId(options.user).empty()) {
        std::cerr << "quernal-scan: a PATH and --user are required\n";
        return std::nullopt;
    }
    // Both act only on the SARIF log, so with jsonl they are refused rather than ignored.
    if ((options.baseline || options.failOnNew) && !options.sarif) {
        std::cerr << "quernal-scan: --baseline and --fail-on need --format sarif\n";
        return std::nullopt;
    }
    // An empty list ends with exit 2 here, before the authorisation code is asked for or the store
    // is checked.
    if (IsEmptyPatternList(options.pattern)) {
        std::cerr << "quernal-scan: --pattern names no pattern, so nothing would be scanned\n";
        return std::nullopt;
    }
    return options;
}

// Box texts join their lines with CR LF; a terminal wants new lines only.
void PrintLines(const std::string& text)
{
    // A CR is dropped only when an LF follows it; for example "a\r\nb\rc" prints as "a\nb\rc".
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    }
    std::cerr << lines << "\n";
}

// What a run without a window tells: only what a person must read, on standard error.
class ConsoleObserver : public RunObserver {
public:
    // Goes through PrintLines, so a box text's CR LF line ends print as plain new lines.
    void ShowError(const std::string& text) override { PrintLines(text); }
    // No one can answer a retry without a window, so the missing medium is only reported and false
    // declines the retry.
    bool AskRetryMissingMedia(const std::string& mountPoint) override
    {
        std::cerr << "The medium of " << mountPoint << " is not present.\n";
        return false;
    }
};

// The user's registration checked against the user table exactly as the login checks it.
// The run asks for it on its writing thread, so that the slow hash check overlaps the start of
// the scan; it is made once, and main asks for it itself when the run wrote nothing.
class IdentityCheck {
public:
    // The code is held only until the first Identify, which clears it after the check whatever the
    // result.
    IdentityCheck(std::string programFolder, std::string user, std::string code, std::string computer)
        : m_programFolder(std::move(programFolder)), m_user(std::move(user)), m_code(std::move(code)),
          m_computer(std::move(computer))
    {
    }

    // Only the first call opens the log database and checks; later calls return the stored result,
    // so the run's writing thread and main share one check.
    std::optional<Identity> Identify()
    {
        if (!m_checked) {
            m_checked = true;
            Database log = OpenAuditDatabase(m_programFolder, AuditDb::Log);
            const UserTable::Check check = UserTable(log).CheckUser(m_user, m_code, m_computer);
            m_code.clear();
            if (check.result == UserTable::CheckResult::Accepted)
                m_identity = Identity{m_user, check.fingerprint, m_computer};
            else
                m_refusal = CheckFailureLines(check.result);
        }
        return m_identity;
    }

    // The check was made and refused the registration.
    bool Refused() const { return !m_refusal.empty(); }

    // Prints nothing when the check accepted the registration or was never made.
    void PrintRefusal() const
    {
        for (const std::string& line : m_refusal)
            std::cerr << line << "\n";
    }

private:
    std::string m_programFolder;
    std::string m_user;
    std::string m_code;
    std::string m_computer;
    // Set before the database is opened, so when opening throws, the check is not tried again:
    // later calls return no identity and Refused stays false.
    bool m_checked = false;
    std::optional<Identity> m_identity;
    std::vector<std::string> m_refusal;
};

// Set by SIGINT and SIGTERM; a watcher turns it into a stop of the run.
std::atomic<bool> g_stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

extern "C" void AskStop(int)
{
    // The handler only stores to the lock-free flag; all other work is left to StopWatcher.
    g_stopAsked = true;
}

// From here on Ctrl+C and SIGTERM ask the run to stop after the file in progress; a second
// one ends the program at once (the records are whole either way).
void StopOnSignals()
{
    // SA_RESETHAND puts back the default action after the first delivery of each signal, which is
    // why a second Ctrl+C or a second SIGTERM ends the program at once.
    struct sigaction action {};
    action.sa_handler = AskStop;
    // An empty mask blocks no further signals while the handler runs.
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Passes a stop asked by a signal on to the run, until the run is over. A signal handler may
// only set a flag, so the flag is looked at a few times a second; the end of the run wakes the
// watcher at once, so that it adds nothing to the run's time.
class StopWatcher {
public:
    explicit StopWatcher(ScanRun& run)
        : m_thread([this, &run] {
              // The thread holds the mutex except while it waits. It looks at the flag every 20 ms
              // and leaves either at the first stop, calling requestStop once, or when the
              // destructor sets m_done.
              std::unique_lock lock(m_mutex);
              while (!m_done) {
                  if (g_stopAsked) {
                      run.requestStop();
                      return;
                  }
                  // wait_for releases the mutex while waiting; the destructor's notify or the 20
                  // ms timeout wakes it to look at both flags again.
                  m_ended.wait_for(lock, std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~StopWatcher()
    {
        {
            std::lock_guard lock(m_mutex);
            // m_done is set under the mutex, so the thread either sees it before its next wait or
            // is already waiting and gets the notify; join then never waits out a timeout.
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }
    StopWatcher(const StopWatcher&) = delete;
    StopWatcher& operator=(const StopWatcher&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    // Declared last, so the thread starts only after the mutex, the condition variable and m_done
    // are constructed.
    std::thread m_thread;
};

bool OnPseudoFileSystem(const std::string& path)
{
    // O_PATH gives a descriptor without read rights, enough for the file system test; a path that
    // cannot be opened counts as not pseudo.
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    const bool pseudo = fd >= 0 && IsOnPseudoFileSystem(fd);
    if (fd >= 0)
        close(fd);
    return pseudo;
}

// The folder relative PATHs start from, ending in "/".
std::string WorkingFolder()
{
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    // A failing current_path leaves folder empty, and it is returned as it is, not as "/". For
    // example "/home/a" becomes "/home/a/", while "/" stays "/".
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

// "yyyy-mm-ddThh:mm:ss.sssZ", as a SARIF log gives its times.
std::string UtcTimeText(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // time_t holds whole seconds only, so the milliseconds come from the time since the epoch
    // modulo 1000; for example 12345 ms gives ".345".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm parts{};
    // gmtime_r gives the UTC parts; tm_year counts from 1900 and tm_mon from 0, hence the +1900
    // and +1 below.
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
    return text;
}

// What the sync needs of our environment, and nothing else: the authorisation code stays
// here. The machine key, the client library's own settings (PG*: its password, password
// file, TLS files, service file), and where the home, configuration and locale are.
std::vector<std::string> SyncEnvironment()
{
    // TQX_AUTH_CODE is in neither list, so the sync never sees it; the second list holds the
    // prefixes of the PG* settings and of the locale and XDG names.
    return EnvironmentSubset({"TQX_MACHINE_KEY", "HOME", "PATH", "LANG", "TZ", "TMPDIR", "LD_LIBRARY_PATH",
                              "SSL_CERT_FILE", "SSL_CERT_DIR", "KRB5CCNAME", "KRB5_CONFIG"},
                             {"PG", "LC_", "XDG_"});
}

// The fleet's client library takes longer to load than a small scan takes, so the sync is
// quernal-sync's, run beside this program; its lines go to standard error, as standard output
// holds the run's. Returns its exit code, or nothing when it could not be run (said on stderr).
std::optional<int> RunSync(const std::string& url, const std::string& programFolder, const std::string& computer,
                           bool checkOnly)
{
    // The sync works on the same program folder and normalised computer as the run; --check is
    // added for the test made before the run.
    std::vector<std::string> arguments{"--store", url, "--program-folder", programFolder, "--computer", computer};
    if (checkOnly)
        arguments.push_back("--check");
    std::string error;
    // The sync program is taken from this executable's folder, and its output goes to this
    // process's standard error, which keeps standard output for the records or the SARIF log.
    const std::optional<int> exitCode =
        RunToEnd(OwnExecutableFolder() + "quernal-sync", arguments, STDERR_FILENO, SyncEnvironment(), error);
    if (!exitCode)
        std::cerr << "quernal-scan: cannot run the sync: " << error << "\n";
    return exitCode;
}

// The run's records are complete whatever the store answers: a failed sync changes only a
// clean result.
int SyncAfterRun(const std::string& url, const std::string& programFolder, const std::string& computer,
                 int runResult)
{
    const std::optional<int> synced = RunSync(url, programFolder, computer, false);
    // Worked cases: kDone with a sync that returns 0 stays kDone; kDone with a sync that returns 3
    // or cannot start becomes kSyncFailed; kUnreadableItems stays 3 whatever the sync does.
    return (synced && *synced == 0) || runResult != kDone ? runResult : kSyncFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (quernal::AnswersVersion(argc, argv, "quernal-scan"))
        return 0;
    quernal::KeepFreedMemoryForReuse();
    if (quernal::AsksForHelp(argc, argv)) {
        PrintUsage(std::cout);
        return kDone;
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage(std::cerr);
        return kBadArguments;
    }

    struct stat info {};
    // Only folders and regular files are accepted: a missing path, a device or a socket gives exit
    // 2. stat follows symbolic links, so a link to a folder gives a folder run.
    if (stat(options->path.c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
        std::cerr << "quernal-scan: " << options->path << " is neither a folder nor a file\n";
        return kBadArguments;
    }
    if (OnPseudoFileSystem(options->path)) {
        std::cerr << "quernal-scan: " << options->path
                  << " is on a pseudo file system (kernel interfaces, not files kept by users), which is not audited\n";
        return kBadArguments;
    }
    RunSelection selection;
    selection.includeSubDirs = options->includeSubDirs;
    // In a folder run the pattern serves both as the typed text and as the file list pattern; a
    // file run does not use it.
    if (S_ISDIR(info.st_mode)) {
        selection.folder = options->path;
        selection.typedText = options->pattern;
        selection.fileListPattern = options->pattern;
        selection.route = RunRoute::Folder;
    } else {
        // A file run splits PATH after its last slash: "src/a.c" gives folder "src/" and name
        // "a.c", and a bare "a.c" gives "./" and "a.c".
        const std::size_t slash = options->path.find_last_of('/');
        selection.folder = slash == std::string::npos ? "./" : options->path.substr(0, slash + 1);
        selection.typedText = options->path.substr(slash == std::string::npos ? 0 : slash + 1);
        selection.route = RunRoute::SingleFile;
    }

    // Read before the store is checked and the baseline is read, so a missing code ends the
    // program before the sync program is ever started.
    const std::optional<std::string> code = ReadAuthCode("Authorisation code: ");
    if (!code) {
        std::cerr << "quernal-scan: set TQX_AUTH_CODE or run on a terminal to give the authorisation code\n";
        return kBadArguments;
    }
    const std::string user = NormaliseId(options->user);
    const LinuxSystemValues system;
    // Normalised like the user; without --computer it is this machine's name from the system
    // values.
    const std::string computer = NormaliseId(options->computer ? *options->computer : system.ComputerName());
    const std::string programFolder = ResolveProgramFolder();
    // A URL or machine key the sync would refuse is refused before the run.
    if (options->store) {
        // A check that returns anything but 0, or a sync program that cannot be started, gives
        // exit 2 with no scan.
        const std::optional<int> checked = RunSync(*options->store, programFolder, computer, true);
        if (!checked || *checked != 0)
            return kBadArguments;
    }
    std::set<std::string> baseline;
    // Without --baseline the set stays empty and SarifLog is given a null pointer rather than the
    // empty set.
    if (options->baseline) {
        try {
            baseline = ReadBaselineFingerprints(*options->baseline);
        } catch (const BaselineError& error) {
            std::cerr << "quernal-scan: " << error.what() << "\n";
            return kBadArguments;
        }
    }
    try {
        // The code is normalised before the check and kept only inside check, which clears it
        // after checking.
        IdentityCheck check(programFolder, user, NormaliseId(*code), computer);
        const HostRunEnvironment host(system, LinuxLocaleSettings());
        ScanState state;
        ConsoleObserver observer;
        // The rows carry the identity the check gives; this one only names who asks.
        ScanRun run(host.For(programFolder, Identity{user, {}, computer}), state, observer);
        // The run calls this on its writing thread; main calls check.Identify again after the run,
        // which returns the stored result, or makes the check if the run never did.
        run.setIdentityCheck([&check] { return check.Identify(); });
        // Nothing here shows how far a run has got, so the files are not counted first.
        run.setCountFirst(false);
        if (options->jobs)
            run.setJobs(*options->jobs);
        if (options->seed)
            run.setSeed(*options->seed);
        // Reports come once a file's rows are committed, so every line printed names stored rows.
        StoredTotals stored;
        // Built for jsonl runs too, because the reporter captures it; it is fed only when asSarif
        // is set.
        SarifLog sarif(QUERNAL_VERSION, options->baseline ? &baseline : nullptr, QUERNAL_INFORMATION_URI);
        const bool asSarif = options->sarif;
        // stored counts every report for the summary and the exit code. In SARIF mode the reports
        // are gathered into one log written at the end instead of printed.
        run.setFileReporter([&stored, &sarif, asSarif](const FileReport& report) {
            stored.Add(report);
            if (asSarif) {
                sarif.Add(report);
                return;
            }
            std::cout << (report.examined ? FileReportJson(report) : UnreadableJson(report)) << '\n';
            // Flushed after each line, so a reader of a pipe gets each committed file as it comes.
            std::cout.flush();
        });
        // Two clocks: the steady one for elapsed seconds, which changes of the system time cannot
        // skew, and the system one for the SARIF log's UTC times.
        const auto started = std::chrono::steady_clock::now();
        const auto startedUtc = std::chrono::system_clock::now();
        // Signals are caught only from here on, so Ctrl+C during the code prompt or the store
        // check still ends the program at once.
        StopOnSignals();
        // Databases that cannot be opened end the run like any store error: the summary says why.
        RunSummary summary;
        // With SARIF the error is printed after the log instead, so standard error does not get it
        // twice.
        const auto endOn = [&summary, asSarif](const StoreError& error) {
            summary.endedByError = true;
            summary.errorText = error.what();
            if (!asSarif)
                std::cerr << "quernal-scan: " << error.what() << "\n";
        };
        try {
            // The watcher lives only as long as Run: its destructor ends the watcher thread before
            // the identity check below, and a later stop signal no longer reaches the run.
            StopWatcher watcher(run);
            summary = run.Run(selection);
        } catch (const StoreError& error) {
            endOn(error);
        }
        std::optional<Identity> identity;
        try {
            identity = check.Identify();
        } catch (const StoreError& error) {
            // When the run already ended on an error, that error is kept, so the summary names the
            // first failure.
            if (!summary.endedByError)
                endOn(error);
        }
        // A refused registration wins over every other result, even a stopped or failed run: exit
        // 2, with no summary or log printed.
        if (summary.refused || check.Refused()) {
            check.PrintRefusal();
            return kBadArguments;
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
        if (asSarif) {
            SarifInvocation invocation;
            // The arguments are recorded as they were given, argv[0] included.
            invocation.arguments.assign(argv, argv + argc);
            invocation.startTimeUtc = UtcTimeText(startedUtc);
            invocation.endTimeUtc = UtcTimeText(std::chrono::system_clock::now());
            invocation.workingFolder = WorkingFolder();
            // A stopped run also counts as unsuccessful, though the files it stored keep their
            // records.
            invocation.executionSuccessful = !summary.endedByError && !summary.stopped;
            // The checked identity's code field holds the registration's fingerprint, never the code.
            // A run whose databases could not be opened has checked none.
            if (identity) {
                invocation.userId = identity->CurrentUserID;
                invocation.computerId = identity->CurrentCompID;
                invocation.auditFingerprint = identity->CurrentAuthCode;
            }
            if (summary.endedByError)
                sarif.AddRunError(summary.errorText);
            std::cout << sarif.Text(invocation) << std::flush;
            if (summary.endedByError)
                std::cerr << "quernal-scan: " << summary.errorText << "\n";
        } else {
            // The error text is empty unless the run ended on an error; std::endl flushes the
            // summary line.
            std::cout << SummaryJson(stored, ElapsedText(seconds), run.seed(),
                                     summary.endedByError ? summary.errorText : "", summary.stopped)
                      << std::endl;
        }
        // Worked order: a stopped run that also met unreadable files gives 130; a SARIF run with
        // --fail-on new, a new result and an unreadable file gives 4.
        const int result = summary.endedByError                              ? kRunFailed
                           : summary.stopped                                 ? kStopped
                           : options->failOnNew && sarif.NewResults() > 0    ? kNewFindings
                           : stored.unreadableFiles + stored.unreadableFolders > 0 ? kUnreadableItems
                                                                             : kDone;
        // The sync runs after any result but a refusal, once the output is complete, since the
        // records are stored either way.
        return options->store ? SyncAfterRun(*options->store, programFolder, computer, result) : result;
    } catch (const InvalidPattern& error) {
        std::cerr << "quernal-scan: " << error.what() << "\n";
        return kBadArguments;
    } catch (const StoreError& error) {
        std::cerr << "quernal-scan: " << error.what() << "\n";
        return kRunFailed;
    }
}
