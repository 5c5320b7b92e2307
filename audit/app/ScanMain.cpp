// quernal-scan: the audit's scan without a window, for scripts and servers.

#include "audit/auth/AuthMessages.h"
#include "audit/auth/UserTable.h"
#include "audit/detect/Pattern.h"
#include "audit/platform/SecretPrompt.h"
#include "audit/platform/linux/LinuxLocaleSettings.h"
#include "audit/platform/linux/LinuxSystemValues.h"
#include "audit/scan/HostRunEnvironment.h"
#include "audit/scan/ScanReportJson.h"
#include "audit/scan/ScanRun.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/ProgramFolder.h"
#include "audit/store/StoreError.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <sys/stat.h>

namespace {

using namespace quernal;

constexpr int kDone = 0;
constexpr int kRunFailed = 1;
constexpr int kBadArguments = 2;

void PrintUsage(std::ostream& out)
{
    out << "Usage: quernal-scan [--pattern \"P1;P2\"] [--no-subdirs] --user USER [--computer ID] PATH\n"
           "\n"
           "Scans PATH for date handling that breaks with two-digit years and writes the same\n"
           "records as a scan run of the audit's Check Files page. PATH is a folder (a folder run,\n"
           "with its sub-folders unless --no-subdirs) or one file.\n"
           "\n"
           "--pattern  the file patterns of a folder run, separated by \";\" (default \"*.*\").\n"
           "           \"*\" is any run of characters, \"?\" one character, \"#\" one digit,\n"
           "           \"[a-z]\" and \"[!a-z]\" one character of or not of a list; names compare in\n"
           "           lower case. \"*.*\" takes only names with a dot: use \"*\" to take files\n"
           "           without one too.\n"
           "--user     a user registered for this computer (see quernal-setup --add-user).\n"
           "--computer the computer id of the registration (default: this computer's name).\n"
           "The authorisation code is read from $TQX_AUTH_CODE or asked for on the terminal\n"
           "without echo; it is never given on the command line.\n"
           "\n"
           "Output: one JSON object per scanned file, in scan order, on standard output:\n"
           "  {\"path\", \"size\", \"findings\": [{\"offset\", \"link\"}], \"remedial\", \"safe\",\n"
           "   \"candidates\", \"listed_remedial\", \"listed_safe\", \"flagged\", \"positive\"}\n"
           "  (with \"error\" when a pass over the file ended early), then\n"
           "  {\"summary\": {\"files\", \"bytes\", \"remedial\", \"safe\", \"elapsed\"}}, counting the files\n"
           "  whose records were stored; a line is printed only once its file's records are\n"
           "  committed, and a run that ended on an error adds \"error\" to the summary.\n"
           "Bytes of names that are not UTF-8 appear as \\u00XX of the same value.\n"
           "Messages for people go to standard error.\n"
           "Exit codes: 0 done, 1 the run ended on an error, 2 bad arguments or refused identity.\n";
}

struct Options {
    std::string pattern = "*.*";
    bool includeSubDirs = true;
    std::string user;
    std::optional<std::string> computer;
    std::string path;
};

std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    bool havePath = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--pattern" || arg == "--user" || arg == "--computer") {
            std::optional<std::string> given = value();
            if (!given) {
                std::cerr << "quernal-scan: " << arg << " needs a value\n";
                return std::nullopt;
            }
            (arg == "--pattern" ? options.pattern : arg == "--user" ? options.user : options.computer.emplace()) = *given;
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
    if (!havePath || NormaliseId(options.user).empty()) {
        std::cerr << "quernal-scan: a PATH and --user are required\n";
        return std::nullopt;
    }
    return options;
}

// Box texts join their lines with CR LF; a terminal wants new lines only.
void PrintLines(const std::string& text)
{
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
    void ShowError(const std::string& text) override { PrintLines(text); }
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
    IdentityCheck(std::string programFolder, std::string user, std::string code, std::string computer)
        : m_programFolder(std::move(programFolder)), m_user(std::move(user)), m_code(std::move(code)),
          m_computer(std::move(computer))
    {
    }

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
    bool m_checked = false;
    std::optional<Identity> m_identity;
    std::vector<std::string> m_refusal;
};

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            PrintUsage(std::cout);
            return kDone;
        }
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage(std::cerr);
        return kBadArguments;
    }

    struct stat info {};
    if (stat(options->path.c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
        std::cerr << "quernal-scan: " << options->path << " is neither a folder nor a file\n";
        return kBadArguments;
    }
    RunSelection selection;
    selection.includeSubDirs = options->includeSubDirs;
    if (S_ISDIR(info.st_mode)) {
        selection.folder = options->path;
        selection.typedText = options->pattern;
        selection.fileListPattern = options->pattern;
    } else {
        const std::size_t slash = options->path.find_last_of('/');
        selection.folder = slash == std::string::npos ? "./" : options->path.substr(0, slash + 1);
        selection.typedText = options->path.substr(slash == std::string::npos ? 0 : slash + 1);
        selection.singleFile = true;
    }

    const std::optional<std::string> code = ReadAuthCode("Authorisation code: ");
    if (!code) {
        std::cerr << "quernal-scan: set TQX_AUTH_CODE or run on a terminal to give the authorisation code\n";
        return kBadArguments;
    }
    const std::string user = NormaliseId(options->user);
    const LinuxSystemValues system;
    const std::string computer = NormaliseId(options->computer ? *options->computer : system.ComputerName());
    const std::string programFolder = ResolveProgramFolder();
    try {
        IdentityCheck check(programFolder, user, NormaliseId(*code), computer);
        const HostRunEnvironment host(system, LinuxLocaleSettings());
        ScanState state;
        ConsoleObserver observer;
        // The rows carry the identity the check gives; this one only names who asks.
        ScanRun run(host.For(programFolder, Identity{user, {}, computer}), state, observer);
        run.setIdentityCheck([&check] { return check.Identify(); });
        // Reports come once a file's rows are committed, so every line printed names stored rows.
        StoredTotals stored;
        run.setFileReporter([&stored](const FileReport& report) {
            stored.Add(report);
            std::cout << FileReportJson(report) << std::endl;
        });
        const auto started = std::chrono::steady_clock::now();
        const RunSummary summary = run.Run(selection);
        if (summary.refused || !check.Identify()) {
            check.PrintRefusal();
            return kBadArguments;
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
        std::cout << SummaryJson(stored, ElapsedText(seconds), summary.endedByError ? summary.errorText : "")
                  << std::endl;
        return summary.endedByError ? kRunFailed : kDone;
    } catch (const InvalidPattern& error) {
        std::cerr << "quernal-scan: " << error.what() << "\n";
        return kBadArguments;
    } catch (const StoreError& error) {
        std::cerr << "quernal-scan: " << error.what() << "\n";
        return kRunFailed;
    }
}
