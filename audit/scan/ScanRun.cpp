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
#include <fcntl.h>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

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
// scanned, and the progress moves with each block of the file.
class FileObserver : public ScanObserver {
public:
    // goOn throws RunStopped when the run must end.
    FileObserver(RunObserver& observer, const ScanState& state, std::function<void()> goOn)
        : m_observer(observer), m_state(state), m_goOn(std::move(goOn))
    {
    }

    // The file's length as listed counts for its two passes together: half of it for each.
    void beginFile(std::int64_t bytesBefore, std::int64_t length, std::int64_t totalBytes)
    {
        m_bytesBefore = bytesBefore;
        m_length = length;
        m_totalBytes = totalBytes;
        m_shown = -1;
    }

    void ShowSearching(const std::string& path) override { m_observer.ShowSearching(path); }
    void ShowBlockTail(std::string_view tail) override { m_observer.ShowBlockTail(tail); }
    // The path the list shows is the one that opens the file: names are kept exactly.
    void AddRemedialResult(const std::string& path) override { m_observer.AddRemedialResult(path, path); }
    void AddSafeResult(const std::string& path) override { m_observer.AddSafeResult(path, path); }
    void TickClock() override
    {
        m_goOn();
        m_observer.TickClock();
        ShowBlockProgress();
    }
    void ReportMissingFile(const std::string& message) override { m_observer.ShowError(message); }

private:
    // The bytes done once the blocks before the current one are examined (a detector ticks
    // within a block too; the block counts once it is done).
    void ShowBlockProgress()
    {
        const std::int64_t fileLength = m_state.ScanFileLength;
        if (fileLength <= 0 || m_state.BlockIndex == 0)
            return;
        const std::int64_t step = kBlockSize - m_state.BlockOverlap;
        const std::int64_t read = std::min(fileLength, (m_state.BlockIndex - 1) * step + kBlockSize);
        const double passes = (m_state.WidePass ? 1.0 : 0.0) + static_cast<double>(read) / static_cast<double>(fileLength);
        const std::int64_t done = m_bytesBefore + static_cast<std::int64_t>(static_cast<double>(m_length) * passes / 2);
        // The file's end is shown once the file is done, as after a file of a single block.
        if (done == m_shown || done >= m_bytesBefore + m_length)
            return;
        m_shown = done;
        m_observer.ShowProgress(done, m_totalBytes);
    }

    RunObserver& m_observer;
    const ScanState& m_state;
    std::function<void()> m_goOn;
    std::int64_t m_bytesBefore = 0;
    std::int64_t m_length = 0;
    std::int64_t m_totalBytes = 0;
    std::int64_t m_shown = -1;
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
        rows.push_back({finding->offset, finding->linkText, finding->site});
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
    if (selection.route && route != RunRoute::Excluded)
        route = *selection.route;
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
    FileObserver fileObserver(m_observer, m_state, goOn);
    ScanContext context{m_state, separators, findings, flagged, fileObserver};
    FileScanner scanner;

    // The per-file sequence. The file's writes (its cleared and new findings, diagnosis,
    // ownership record and candidate count) go to the writer as one piece once both passes
    // are done; a file left in the middle writes nothing.
    auto scanOneFile = [&](const WalkedFile& file, const FileLocation& location) {
        goOn();
        m_state.CurrentFolder = file.folder;
        m_state.CurrentFileName = file.name;
        const std::string path = file.path();
        m_state.CandidateCount = 0;
        m_state.ListedRemedial = true;
        m_state.ListedSafe = true;
        const std::int64_t remedialBefore = m_state.RemedialCount;
        const std::int64_t safeBefore = m_state.SafeCount;
        fileObserver.beginFile(summary.BytesScanned, file.length, summary.TotalBytes);
        findings.Begin(path);
        flagged.Begin(path);

        const std::string error = scanner.ScanBothPasses(path, location, context);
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
        if (!error.empty()) {
            ++summary.unreadableFiles;
            m_observer.ShowUnreadable(path, error, false);
        }
        scanned.remedialCount = m_state.RemedialCount;
        scanned.remedialCountAtLastRecord = m_state.RemedialCountAtLastRecord;
        m_state.RemedialCountAtLastRecord = m_state.RemedialCount;
        if (m_reporter) {
            scanned.report = FileReport{path, file.length, m_state.RemedialCount - remedialBefore,
                                        m_state.SafeCount - safeBefore, candidates,
                                        !m_state.ListedRemedial, !m_state.ListedSafe, flagged.flagged, positive, error,
                                        FindingsByPosition(scanned.findings)};
        }
        writer.Submit(std::move(scanned));
    };

    // A folder that must be reachable: a missing medium may be put back and tried again. Any
    // other error ends the run, as nothing of the selection can be read.
    auto reachFolder = [&](const std::string& folder) {
        while (true) {
            DIR* listing = opendir(folder.c_str());
            if (listing) {
                closedir(listing);
                return;
            }
            const int error = errno;
            const std::string mountPoint = MountPointOf(folder);
            if (error == ENOMEDIUM || error == ENODEV) {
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
            scanOneFile(WalkedFile{folder, found->name, found->length}, FileLocation{AT_FDCWD, folder + found->name});
            m_observer.ShowProgress(1, 1);
            summary.FilesChecked = 1;
            summary.BytesScanned = found->length;
        } else {
            const std::string folder = WithTrailingSlash(selection.folder);
            auto tick = [&] {
                goOn();
                m_observer.TickClock();
            };
            struct stat startInfo {};
            ::stat(folder.c_str(), &startInfo);
            auto retryFolder = [&](const std::string& unopened, int error) {
                if (!MediumGone(error, folder, startInfo.st_dev))
                    return false;
                if (m_observer.AskRetryMissingMedia(MountPointOf(unopened)))
                    return true;
                throw RunFailure{};
            };
            FileWalker walker(patterns, selection.includeSubDirs, tick, retryFolder);
            reachFolder(folder);
            // The count applies the walk's own rule, so that it agrees with the files scanned.
            m_observer.ShowCounting(true);
            const FileCount count = walker.CountFiles(
                folder, [&](const FileCount& sofar) { m_observer.ShowCountingProgress(sofar.files, sofar.bytes); });
            summary.TotalBytes = count.bytes;
            if (count.files > 0 || count.folders > 0)
                m_observer.ShowCounts(count.files, count.bytes, count.folders > 0);
            m_observer.ShowCounting(false);

            reachFolder(folder);
            walker.ScanFolderTree(
                folder,
                [&](const WalkedFile& file) {
                    ++summary.FilesChecked;
                    scanOneFile(file, FileLocation{file.folderFd, file.name});
                    summary.BytesScanned += file.length;
                    m_observer.ShowProgress(summary.BytesScanned, summary.TotalBytes);
                    m_observer.ShowFilesScanned(summary.FilesChecked);
                },
                [&](const std::string& unread, const std::string& reason, bool isFolder) {
                    goOn();
                    ScannedFile entry;
                    entry.unexamined = true;
                    entry.unreadable = reason;
                    entry.diagnosis = Diagnosis{unread, false, now()};
                    entry.report.path = unread;
                    entry.report.error = reason;
                    entry.report.folder = isFolder;
                    entry.report.examined = false;
                    ++(isFolder ? summary.unreadableFolders : summary.unreadableFiles);
                    m_observer.ShowUnreadable(unread, reason, isFolder);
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
