#include "audit/scan/ScanRun.h"

#include "audit/detect/CandidateCount.h"
#include "audit/detect/Pattern.h"
#include "audit/scan/DiagnosisLog.h"
#include "audit/scan/FileWalk.h"
#include "audit/scan/FolderListing.h"
#include "audit/scan/ScanContext.h"
#include "audit/scan/ScanFile.h"
#include "audit/scan/WriteBatch.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/FindingLog.h"
#include "audit/store/FlaggedFileList.h"
#include "audit/store/ProgramFolder.h"
#include "audit/store/SeparatorTableLoader.h"
#include "audit/store/StoreError.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <optional>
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
// scanned; the run notes what each file added to the result lists.
class FileObserver : public ScanObserver {
public:
    FileObserver(RunObserver& observer, const std::atomic<bool>& stop) : m_observer(observer), m_stop(stop) {}

    void beginFile(const std::string& realPath)
    {
        m_realPath = realPath;
        listedRemedial = false;
        listedSafe = false;
    }

    void ShowSearching(const std::string& path) override { m_observer.ShowSearching(path); }
    void ShowBlockTail(std::string_view tail) override { m_observer.ShowBlockTail(tail); }
    void AddRemedialResult(const std::string& path) override
    {
        listedRemedial = true;
        m_observer.AddRemedialResult(path, m_realPath);
    }
    void AddSafeResult(const std::string& path) override
    {
        listedSafe = true;
        m_observer.AddSafeResult(path, m_realPath);
    }
    void TickClock() override
    {
        if (m_stop)
            throw RunStopped{};
        m_observer.TickClock();
    }
    void ReportMissingFile(const std::string& message) override { m_observer.ShowError(message); }

    bool listedRemedial = false;
    bool listedSafe = false;

private:
    RunObserver& m_observer;
    const std::atomic<bool>& m_stop;
    std::string m_realPath;
};

// Notes whether the file being scanned asked to be on the flagged-file list.
class FlaggedFileRecorder : public FlaggedFileSink {
public:
    explicit FlaggedFileRecorder(FlaggedFileSink& list) : m_list(list) {}
    void AddFlaggedFile(const std::string& path) override
    {
        flagged = true;
        m_list.AddFlaggedFile(path);
    }
    void WriteElement(const std::string& path, const std::string& element) override
    {
        m_list.WriteElement(path, element);
    }
    bool flagged = false;

private:
    FlaggedFileSink& m_list;
};

} // namespace

RunRoute ChooseRoute(const std::string& typedText)
{
    std::string name = LowerCaseAscii(typedText);
    std::string excluded = name;
    if (IsExcludedFile(excluded))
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

    Database log = OpenAuditDatabase(m_environment.programFolder, AuditDb::Log);
    Database audit = OpenAuditDatabase(m_environment.programFolder, AuditDb::TqxAudit);
    Database reference = OpenAuditDatabase(m_environment.programFolder, AuditDb::Tqx);
    const SeparatorTable separators = LoadSeparatorTable(reference);
    const std::string dateSeparator = m_environment.dateSeparator;
    const std::string timeSeparator = m_environment.timeSeparator;
    auto now = [&] { return DiagnosisTimeText(std::time(nullptr), dateSeparator, timeSeparator); };
    FindingLog findings(log, audit, m_environment.identity, now);
    FlaggedFileList flaggedList(reference);
    FlaggedFileRecorder flagged(flaggedList);
    FileObserver fileObserver(m_observer, m_stopRequested);
    ScanContext context{m_state, separators, findings, flagged, fileObserver};
    OwnershipCounter ownershipCounter{m_state.RemedialCountAtLastRecord};
    const OwnershipContext ownership{m_environment.attributes, m_environment.systemDir};

    // The per-file sequence: one file's cleared findings, new findings, diagnosis, ownership
    // record and candidate count are committed together or not at all.
    WriteBatch writes({&log, &audit, &reference});
    auto scanOneFile = [&](const WalkedFile& file) {
        m_state.CurrentFolder = file.folder;
        m_state.CurrentFileName = file.lowerName;
        const std::string path = file.displayPath();
        m_state.CandidateCount = 0;
        m_state.ListedRemedial = true;
        m_state.ListedSafe = true;
        const std::int64_t remedialBefore = m_state.RemedialCount;
        const std::int64_t safeBefore = m_state.SafeCount;
        fileObserver.beginFile(file.realPath);
        flagged.flagged = false;

        writes.BeginFile();
        ClearFileLog(log, path);
        findings.FileLogCleared(path);
        std::string error;
        for (bool wide : {false, true}) {
            m_state.WidePass = wide;
            ScanOutcome outcome = ScanFile(file.realPath, context);
            if (outcome.status != ScanOutcome::Status::Completed && error.empty())
                error = outcome.message;
        }
        m_state.WidePass = false;
        const bool positive = m_state.RemedialCount != remedialBefore;
        LogDiagnosis(log, audit, Diagnosis{path, file.realPath, positive, now()}, m_environment.identity,
                     m_state.RemedialCount, ownershipCounter, ownership);
        m_state.RemedialCountAtLastRecord = ownershipCounter.remedialCountAtLastRecord;
        const std::int64_t candidates = m_state.CandidateCount;
        WriteCandidateCount(path, m_state, flagged);
        writes.EndFile();

        if (m_reporter) {
            m_reporter(FileReport{path, file.realPath, file.length, m_state.RemedialCount - remedialBefore,
                                  m_state.SafeCount - safeBefore, candidates, fileObserver.listedRemedial,
                                  fileObserver.listedSafe, flagged.flagged, positive, error,
                                  ReadFileFindings(log, path)});
        }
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

    // The store failed under the run: the run ends, telling the volume and the store's reason.
    auto failedStore = [&](const StoreError& error) {
        summary.endedByError = true;
        summary.errorText = "0, Access denied for drive " + MountPointOf(selection.folder) + " \r\n" + error.what();
        m_observer.ShowError(summary.errorText);
    };

    try {
        if (route == RunRoute::SingleFile) {
            const std::string folder = WithTrailingSlash(selection.folder);
            m_state.CurrentFolder = folder;
            // The name was typed in any case; the file is the folder's entry of that name.
            std::optional<ListedFile> found;
            for (const ListedFile& entry : ListFolderFiles(folder, "*")) {
                if (LowerCaseAscii(entry.name) == m_state.CurrentFileName &&
                    (!found || entry.name == selection.typedText))
                    found = entry;
            }
            if (!found) {
                m_observer.ShowError("File not found\r\n" + folder + m_state.CurrentFileName);
                return summary;
            }
            m_observer.ShowCounts(1, found->length, false);
            summary.TotalBytes = found->length;
            scanOneFile(WalkedFile{folder, m_state.CurrentFileName, folder + found->name, found->length});
            m_observer.ShowProgress(1, 1);
            summary.FilesChecked = 1;
            summary.BytesScanned = found->length;
        } else {
            const std::string folder = WithTrailingSlash(selection.folder);
            auto tick = [&] {
                if (m_stopRequested)
                    throw RunStopped{};
                m_observer.TickClock();
            };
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
                    std::string name = entry.name;
                    if (!IsExcludedFile(name)) {
                        summary.TotalBytes += entry.length;
                        ++files;
                    }
                    tick();
                }
                m_observer.ShowCounts(files, summary.TotalBytes, false);
            }
            m_observer.ShowCounting(false);

            reachFolder(folder);
            walker.ScanFolderTree(folder, [&](const WalkedFile& file) {
                ++summary.FilesChecked;
                scanOneFile(file);
                summary.BytesScanned += file.length;
                m_observer.ShowProgress(summary.BytesScanned, summary.TotalBytes);
                m_observer.ShowFilesScanned(summary.FilesChecked);
            });
        }
    } catch (const RunStopped&) {
        summary.stopped = true;
    } catch (const RunFailure& failure) {
        summary.endedByError = true;
        summary.errorText = failure.text;
        if (!failure.text.empty())
            m_observer.ShowError(failure.text);
    } catch (const StoreError& error) {
        failedStore(error);
    }
    // Whatever ended the run, the files scanned whole are kept; a file in progress is not.
    try {
        writes.Commit();
    } catch (const StoreError& error) {
        if (!summary.endedByError)
            failedStore(error);
    }
    return summary;
}

} // namespace quernal
