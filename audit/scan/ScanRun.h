#pragma once

#include "audit/detect/FindingSite.h"
#include "audit/detect/Identity.h"
#include "audit/detect/ScanState.h"
#include "audit/scan/RunObserver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quernal {

class FileAttributes;

enum class RunRoute { Excluded, SingleFile, Folder };

// What the Check Files page (or the command line) selected for a run.
struct RunSelection {
    std::string folder;                          // the folder list's path
    std::string typedText;                       // the pattern box: a file name or a pattern
    std::string fileListPattern = "*.*";         // the file list's pattern list ("a;b;c")
    bool includeSubDirs = true;
    // The route the command line chose from its PATH; without one the typed text decides.
    // An excluded name scans nothing either way.
    std::optional<RunRoute> route = std::nullopt;
};

// Which route a typed text takes (the command line's single file aside): an excluded name scans nothing; a text ending in one
// character (not "*"), a dot and three characters names one file; all else is a folder run.
RunRoute ChooseRoute(const std::string& typedText);

// What a finished (or stopped) run leaves for the results dialog and the command line. The
// counts of files, bytes and unreadable entries are those whose rows the run stored.
struct RunSummary {
    bool ran = false;                  // false: the route was Excluded and nothing changed
    std::int64_t FilesChecked = 0;
    std::int64_t TotalBytes = 0;       // planned: the bytes the count found
    std::int64_t BytesScanned = 0;     // read, of the files stored
    bool endedByError = false;         // a run error stopped it before its end
    std::string errorText;
    bool stopped = false;              // stopped on request: the files before the one in progress are kept
    bool refused = false;              // no identity, or the check refused it: nothing was written
    std::int64_t unreadableFiles = 0;      // recorded in ScanErrors, not diagnosed
    std::int64_t unreadableFolders = 0;
};

// A finding as the report shows it.
struct LoggedFinding {
    std::string offset;
    std::string linkDate;
    FindingSite site;
    bool operator==(const LoggedFinding&) const = default;
};

// Per scanned file, for the command line's report.
struct FileReport {
    std::string path;                  // exactly as the walk found it, for the file system and the lines
    std::int64_t size = 0;
    std::int64_t remedial = 0;         // RemedialCount growth during the file
    std::int64_t safe = 0;             // SafeCount growth during the file
    std::int64_t candidates = 0;       // CandidateCount before the fixed offset
    bool listedRemedial = false;
    bool listedSafe = false;
    bool flagged = false;
    bool positive = false;
    std::string error;                 // why it could not be read (then it was not examined)
    std::vector<LoggedFinding> findings;   // the file's FileLog rows after its scan, by position
    bool examined = true;              // false: only recorded as unreadable, nothing of it was read
    bool folder = false;               // a folder that could not be listed (never examined)
};

// Everything a run needs from the program: where the databases are, who runs it, how the
// host answers questions about files.
struct RunEnvironment {
    std::string programFolder;
    Identity identity;
    const FileAttributes& attributes;
    std::string systemDir;             // lower-case; files below it are system files
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
};

// One scan run over a selection: route choice, pre-count, walk, per-file sequence. Opens its
// own database connections, so it runs on whatever thread calls Run(). Plain C++: the page
// runs it on a worker thread, quernal-scan on its main thread.
class ScanRun {
public:
    ScanRun(RunEnvironment environment, ScanState& state, RunObserver& observer);

    // Throws InvalidPattern before anything starts when a pattern of the selection cannot be
    // compiled. Store errors while opening the databases arrive as StoreError.
    RunSummary Run(const RunSelection& selection);

    // Called after each scanned file (the command line prints it).
    void setFileReporter(std::function<void(const FileReport&)> reporter) { m_reporter = std::move(reporter); }

    // The rows are written with the identity this check gives instead of the environment's.
    // It is asked on the writing thread before anything is written, so that a slow check (a
    // password hash) overlaps the scan's start; none refuses the run: nothing is written or
    // reported and the summary says refused. Without a check, a run whose environment has no
    // complete identity (nobody logged in) is refused the same way.
    void setIdentityCheck(std::function<std::optional<Identity>()> check) { m_identityCheck = std::move(check); }

    // Asks a running Run() to stop after the file in progress; that file's writes are
    // rolled back as a whole. Safe from any thread; a stop asked before Run() starts holds,
    // so a run is used once.
    void requestStop() { m_stopRequested = true; }

    // How old a batch of written files may grow before it is committed; zero commits every file
    // on its own. A commit syncs the three files and their journals about ten times, which takes
    // tens of milliseconds on a busy disk: one a second keeps that a small part of the writing,
    // and a crash still leaves whole files, losing at most the last second's.
    void setCommitAge(std::chrono::milliseconds age) { m_commitAge = age; }

    // How many workers detect files at once (at least 1); by default one per online processor.
    // The rows, reports and lists are the same for any number.
    void setJobs(int jobs) { m_jobs = jobs < 1 ? 1 : jobs; }
    // The seed the link texts of the run are drawn from; by default a random one. The same
    // seed over the same files gives the same rows.
    void setSeed(std::uint64_t seed) { m_seed = seed; }
    std::uint64_t seed() const { return m_seed; }
    // Whether a folder's files are counted before they are scanned, for the progress a window
    // shows (on by default); a run nobody watches spares that walk of the tree.
    void setCountFirst(bool count) { m_countFirst = count; }

private:
    RunEnvironment m_environment;
    ScanState& m_state;
    RunObserver& m_observer;
    std::function<void(const FileReport&)> m_reporter;
    std::function<std::optional<Identity>()> m_identityCheck;
    std::atomic<bool> m_stopRequested{false};
    std::chrono::milliseconds m_commitAge{1000};
    int m_jobs;
    std::uint64_t m_seed;
    bool m_countFirst = true;
};

} // namespace quernal
