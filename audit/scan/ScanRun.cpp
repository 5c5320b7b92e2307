#include "audit/scan/ScanRun.h"

#include "audit/detect/CandidateCount.h"
#include "audit/detect/Pattern.h"
#include "audit/scan/DiagnosisLog.h"
#include "audit/scan/FileWalk.h"
#include "audit/scan/FolderListing.h"
#include "audit/scan/ScanContext.h"
#include "audit/scan/ScanFile.h"
#include "audit/scan/ScanWriter.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/FindingLog.h"
#include "audit/store/ProgramFolder.h"
#include "audit/store/SeparatorTableLoader.h"
#include "audit/store/StoreError.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quernal {

namespace {

// Thrown through the detectors when a stop is requested, so that the file in progress ends
// at once and its writes are rolled back. Not a std::exception: a pass must not take it for
// a read error and carry on.
struct RunStopped {};

// A run error the run's error handling shows and then ends the run with.
struct RunFailure {
    std::string text;
};

// The detection's reports go to the run's observer with the real path of the file being
// scanned.
class FileObserver : public ScanObserver {
public:
    // goOn throws RunStopped when the run must end.
    FileObserver(RunObserver& observer, std::function<void()> goOn) : m_observer(observer), m_goOn(std::move(goOn))
    {
    }

    void beginFile(const std::string& realPath) { m_realPath = realPath; }

    void ShowSearching(const std::string& path) override { m_observer.ShowSearching(path); }
    void ShowBlockTail(std::string_view tail) override { m_observer.ShowBlockTail(tail); }
    void AddRemedialResult(const std::string& path) override { m_observer.AddRemedialResult(path, m_realPath); }
    void AddSafeResult(const std::string& path) override { m_observer.AddSafeResult(path, m_realPath); }
    void TickClock() override
    {
        m_goOn();
        m_observer.TickClock();
    }
    void ReportMissingFile(const std::string& message) override { m_observer.ShowError(message); }

private:
    RunObserver& m_observer;
    std::function<void()> m_goOn;
    std::string m_realPath;
};

// What the scan of a file asks of the flagged-file list, kept for the file's writes.
class FlaggedFileRecorder : public FlaggedFileSink {
public:
    void Begin(const std::string& path)
    {
        m_path = path;
        flagged = false;
        element.reset();
    }
    void AddFlaggedFile(const std::string& path) override
    {
        Expect(path);
        flagged = true;
    }
    void WriteElement(const std::string& path, const std::string& text) override
    {
        Expect(path);
        element = text;
    }
    bool flagged = false;
    std::optional<std::string> element;

private:
    void Expect(const std::string& path) const
    {
        if (path != m_path)
            throw std::logic_error("the flagged-file list is asked about " + path + " while " + m_path + " is scanned");
    }
    std::string m_path;
};

// The findings as the file's FileLog rows stand once written, in the order of their file
// positions.
std::vector<LoggedFinding> FindingsByPosition(const std::vector<PendingFinding>& findings)
{
    std::vector<const PendingFinding*> order;
    order.reserve(findings.size());
    for (const PendingFinding& finding : findings)
        order.push_back(&finding);
    std::sort(order.begin(), order.end(),
              [](const PendingFinding* a, const PendingFinding* b) { return a->position < b->position; });
    std::vector<LoggedFinding> rows;
    rows.reserve(order.size());
    for (const PendingFinding* finding : order)
        rows.push_back({finding->offset, finding->linkText});
    return rows;
}

} // namespace

RunRoute ChooseRoute(const std::string& typedText)
{
    const std::string name = LowerCaseAscii(typedText);
    if (IsExcludedLowerName(name))
        return RunRoute::Excluded;
    if (!name.empty() && name != "*.*" && MatchesLike(name, "*[!*][.]???"))
        return RunRoute::SingleFile;
    return RunRoute::Folder;
}

ScanRun::ScanRun(RunEnvironment environment, ScanState& state, RunObserver& observer)
    : m_environment(std::move(environment)), m_state(state), m_observer(observer)
{
}

RunSummary ScanRun::Run(const RunSelection& selection)
{
    const PatternList patterns(selection.fileListPattern);   // an invalid pattern ends the run before it starts
    RunSummary summary;
    m_state.CurrentFolder = selection.folder;
    m_state.CurrentFileName = LowerCaseAscii(selection.typedText);
    RunRoute route = ChooseRoute(selection.typedText);
    if (selection.singleFile && route != RunRoute::Excluded)
        route = RunRoute::SingleFile;
    if (route == RunRoute::Excluded)
        return summary;
    summary.ran = true;

    std::function<std::optional<Identity>()> identity = m_identityCheck;
    if (!identity) {
        const Identity& known = m_environment.identity;
        // Rows without who scanned would be an audit trail of nobody: the engine refuses them
        // whatever the window let through.
        if (known.CurrentUserID.empty() || known.CurrentAuthCode.empty() || known.CurrentCompID.empty()) {
            summary.refused = true;
            m_observer.ShowError("Nobody is logged in: log in on the Check Files page before files are checked.");
            return summary;
        }
        identity = [known] { return std::optional<Identity>(known); };
    }

    Database store = OpenScanDatabases(m_environment.programFolder);
    const SeparatorTable separators = LoadSeparatorTable(store);
    DiagnosisClock now(m_environment.dateSeparator, m_environment.timeSeparator);
    ScanWriter writer(store, std::move(identity), OwnershipContext{m_environment.attributes, m_environment.systemDir},
                      m_reporter, m_commitAge);
    // A stop, or writes that failed, end the scan at the next block, folder entry or file.
    auto goOn = [&] {
        if (m_stopRequested || writer.failed())
            throw RunStopped{};
    };
    FileFindings findings([&now] { return now(); });
    FlaggedFileRecorder flagged;
    FileObserver fileObserver(m_observer, goOn);
    ScanContext context{m_state, separators, findings, flagged, fileObserver};
    FileScanner scanner;

    // The per-file sequence. The file's writes (its cleared and new findings, diagnosis,
    // ownership record and candidate count) go to the writer as one piece once both passes
    // are done; a file left in the middle writes nothing.
    auto scanOneFile = [&](const WalkedFile& file) {
        goOn();
        m_state.CurrentFolder = file.folder;
        m_state.CurrentFileName = file.name;
        const std::string path = file.path();
        m_state.CandidateCount = 0;
        m_state.ListedRemedial = true;
        m_state.ListedSafe = true;
        const std::int64_t remedialBefore = m_state.RemedialCount;
        const std::int64_t safeBefore = m_state.SafeCount;
        fileObserver.beginFile(path);
        findings.Begin(path);
        flagged.Begin(path);

        const std::string error = scanner.ScanBothPasses(path, context);
        const bool positive = m_state.RemedialCount != remedialBefore;
        const std::int64_t candidates = m_state.CandidateCount;
        WriteCandidateCount(path, m_state, flagged);

        ScannedFile scanned;
        scanned.findings = findings.Take();
        scanned.flagged = flagged.flagged;
        scanned.element = flagged.element;
        scanned.diagnosis = Diagnosis{path, positive, now()};
        // A file not read to its end is no evidence of clean date handling: it is recorded as
        // unreadable, with the findings of the blocks read before the failure.
        scanned.unreadable = error;
        if (!error.empty())
            ++summary.unreadableFiles;
        scanned.remedialCount = m_state.RemedialCount;
        scanned.remedialCountAtLastRecord = m_state.RemedialCountAtLastRecord;
        m_state.RemedialCountAtLastRecord = m_state.RemedialCount;
        if (m_reporter) {
            scanned.report = FileReport{path, path, file.length, m_state.RemedialCount - remedialBefore,
                                        m_state.SafeCount - safeBefore, candidates,
                                        !m_state.ListedRemedial, !m_state.ListedSafe, flagged.flagged, positive, error,
                                        FindingsByPosition(scanned.findings)};
        }
        writer.Submit(std::move(scanned));
    };

    // A folder that must be reachable: a missing medium may be put back and tried again.
    auto reachFolder = [&](const std::string& folder) {
        while (true) {
            DIR* listing = opendir(folder.c_str());
            if (listing) {
                closedir(listing);
                return;
            }
            const int error = errno;
            const std::string mountPoint = MountPointOf(folder);
            if (error == ENOMEDIUM || error == ENODEV || error == EIO) {
                if (m_observer.AskRetryMissingMedia(mountPoint))
                    continue;
                throw RunFailure{};
            }
            throw RunFailure{std::to_string(error) + ", Access denied for drive " + mountPoint + " "};
        }
    };

    // The store failed under the run: the run ends, telling which file failed, why and what to do.
    auto failedStore = [&](const std::string& reason) {
        summary.endedByError = true;
        summary.errorText = reason;
        m_observer.ShowError(summary.errorText);
    };

    try {
        if (route == RunRoute::SingleFile) {
            const std::string folder = WithTrailingSlash(selection.folder);
            m_state.CurrentFolder = folder;
            // The entry of exactly that name; a name typed in another case finds the folder's entry
            // that differs only in case, when there is one.
            std::optional<ListedFile> found;
            for (const ListedFile& entry : ListFolderFiles(folder, "*")) {
                if (entry.name == selection.typedText ||
                    (!found && LowerCaseAscii(entry.name) == m_state.CurrentFileName))
                    found = entry;
            }
            if (!found) {
                m_observer.ShowError("File not found\r\n" + folder + selection.typedText);
                return summary;
            }
            m_observer.ShowCounts(1, found->length, false);
            summary.TotalBytes = found->length;
            scanOneFile(WalkedFile{folder, found->name, found->length});
            m_observer.ShowProgress(1, 1);
            summary.FilesChecked = 1;
            summary.BytesScanned = found->length;
        } else {
            const std::string folder = WithTrailingSlash(selection.folder);
            auto tick = [&] { fileObserver.TickClock(); };
            FileWalker walker(patterns, selection.includeSubDirs, tick);
            reachFolder(folder);
            if (selection.includeSubDirs && !ListSubFolders(folder).empty()) {
                m_observer.ShowCounting(true);
                FileCount count = walker.CountFiles(folder);
                summary.TotalBytes = count.bytes;
                m_observer.ShowCounts(count.files, count.bytes, true);
            } else if (std::vector<ListedFile> listed = ListFolderFiles(folder, selection.fileListPattern);
                       !listed.empty()) {
                m_observer.ShowCounting(true);
                std::int64_t files = 0;
                for (const ListedFile& entry : listed) {
                    if (!IsExcludedLowerName(LowerCaseAscii(entry.name))) {
                        summary.TotalBytes += entry.length;
                        ++files;
                    }
                    tick();
                }
                m_observer.ShowCounts(files, summary.TotalBytes, false);
            }
            m_observer.ShowCounting(false);

            reachFolder(folder);
            walker.ScanFolderTree(
                folder,
                [&](const WalkedFile& file) {
                    ++summary.FilesChecked;
                    scanOneFile(file);
                    summary.BytesScanned += file.length;
                    m_observer.ShowProgress(summary.BytesScanned, summary.TotalBytes);
                    m_observer.ShowFilesScanned(summary.FilesChecked);
                },
                [&](const std::string& unlisted, const std::string& reason) {
                    goOn();
                    ScannedFile entry;
                    entry.folder = true;
                    entry.unreadable = reason;
                    entry.diagnosis = Diagnosis{unlisted, false, now()};
                    ++summary.unreadableFolders;
                    writer.Submit(std::move(entry));
                });
        }
    } catch (const RunStopped&) {
        summary.stopped = !writer.failed();
    } catch (const RunFailure& failure) {
        summary.endedByError = true;
        summary.errorText = failure.text;
        if (!failure.text.empty())
            m_observer.ShowError(failure.text);
    } catch (const StoreError& error) {
        failedStore(error.what());
    }
    // Whatever ended the run, the files scanned whole are written; a file in progress is not.
    if (const std::optional<std::string> error = writer.Finish(); error && !summary.endedByError)
        failedStore(*error);
    summary.refused = writer.refused();
    return summary;
}

} // namespace quernal
