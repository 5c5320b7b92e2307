#include "audit/scan/ScanRun.h"

#include "audit/detect/Pattern.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/scan/DetectionPool.h"
#include "audit/scan/DiagnosisLog.h"
#include "audit/scan/FileDetection.h"
#include "audit/scan/FileWalk.h"
#include "audit/scan/FolderListing.h"
#include "audit/scan/SameFileReplay.h"
#include "audit/scan/ScanWriter.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/DiagnosisRows.h"
#include "audit/store/FindingLog.h"
#include "audit/store/SeparatorTableLoader.h"
#include "audit/store/StoreError.h"
#include "audit/text/AsciiText.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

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

// How many files may be handed to the workers ahead of the one the run applies: enough to keep
// every worker busy and the disk reading ahead while a large file holds the head of the walk,
// few enough to bound the memory they hold. Each holds a descriptor (the file's, or its
// folder's) until it is applied, so many cores do not multiply the count without end.
constexpr std::size_t kFilesInFlightPerWorker = 16;
constexpr std::size_t kMostFilesInFlight = 256;
constexpr std::size_t kLeastFilesInFlightPerWorker = 2;

// The first bytes of a file the kernel is asked to read before a worker gets to it, so that a
// cold disk keeps reading while the workers examine the files before it.
constexpr off_t kReadAheadBytes = 8 << 20;

// Where a worker reads a file the walk found. A file to be read is opened here and its first
// bytes asked for ahead; the worker reads through that descriptor. A file that cannot be opened
// here, or that is not read at all (a later name of a file), keeps a handle of its folder, which
// the walk closes when it moves on, or else its path: the worker then meets any error itself.
FileLocation LocationForWorker(const WalkedFile& file, bool readAhead)
{
    const bool inFolder = file.folderFd != AT_FDCWD;
    std::string path = file.path();
    if (readAhead) {
        const int fd = ::openat(file.folderFd, (inFolder ? file.name : path).c_str(),
                                O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, std::min<off_t>(static_cast<off_t>(file.length), kReadAheadBytes),
                            POSIX_FADV_WILLNEED);
            return FileLocation{AT_FDCWD, std::move(path), fd};
        }
    }
    if (inFolder) {
        const int folder = ::fcntl(file.folderFd, F_DUPFD_CLOEXEC, 0);
        if (folder >= 0)
            return FileLocation{folder, file.name};
    }
    return FileLocation{AT_FDCWD, std::move(path)};
}

// What is recorded of a file or folder that could not be read: why, and nothing else of it.
ScannedFile UnreadableEntry(const std::string& path, const std::string& reason, bool folder, std::string timeText)
{
    ScannedFile entry;
    entry.unreadable = reason;
    entry.diagnosis = Diagnosis{path, false, std::move(timeText)};
    entry.report.path = path;
    entry.report.error = reason;
    entry.report.folder = folder;
    entry.report.examined = false;
    return entry;
}

// An entry of the walk in walk order: a file the workers detect, or an entry that could not be
// examined, recorded as it is.
struct WalkEntry {
    std::shared_ptr<InFlightFile> file;
    ScannedFile unexamined;
};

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
    : m_environment(std::move(environment)), m_state(state), m_observer(observer),
      m_jobs(DetectionPool::OnlineProcessors()), m_seed(std::random_device{}())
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
    ScanWriter writer(store, std::move(identity), now, m_reporter, m_commitAge);
    // A stop, or writes that failed, end the scan at the next block, folder entry or file.
    auto goOn = [&] {
        if (m_stopRequested || writer.failed())
            throw RunStopped{};
    };
    // Workers detect the files; this thread applies each file's results strictly in walk
    // order, so that the rows, reports, lists and counts are those of a run on one thread.
    DetectionPool pool(m_jobs, separators, m_seed, OwnershipContext{m_environment.attributes, m_environment.systemDir},
                       goOn);
    const auto jobs = static_cast<std::size_t>(m_jobs);
    const std::size_t maxInFlight =
        std::max(jobs * kLeastFilesInFlightPerWorker, std::min(jobs * kFilesInFlightPerWorker, kMostFilesInFlight));
    std::deque<WalkEntry> inFlight;
    std::int64_t walkPosition = 0;
    // How far the run got, for its progress; the summary counts what was stored.
    std::int64_t filesScanned = 0;
    std::int64_t bytesDone = 0;

    // An entry that could not be read, recorded in its place in the walk.
    auto applyUnreadable = [&](ScannedFile entry) {
        goOn();
        m_observer.ShowUnreadable(entry.diagnosis.path, entry.unreadable, entry.report.folder);
        writer.Submit(std::move(entry));
    };

    // The per-file sequence, once the workers are done with the file. Its writes (its cleared
    // and new findings, diagnosis, ownership record and candidate count) go to the writer as
    // one piece; a file left in the middle writes nothing.
    auto applyFile = [&](InFlightFile& detecting) {
        goOn();
        const FileToDetect& file = detecting.file();
        m_state.CurrentFolder = file.folder;
        m_state.CurrentFileName = file.name;
        const std::string path = m_state.CurrentPath();
        const std::int64_t bytesBefore = bytesDone;
        std::int64_t shown = -1;
        // The page follows the file while it is detected; a stop asked meanwhile ends it here.
        for (bool done = false; !done;) {
            InFlightFile::News news = detecting.Await();
            for (const DetectionEvent& event : news.events) {
                switch (event.kind) {
                case DetectionEvent::Kind::Searching: m_observer.ShowSearching(path); break;
                case DetectionEvent::Kind::Tick:
                    goOn();
                    m_observer.TickClock();
                    if (event.bytesDone && bytesBefore + *event.bytesDone != shown) {
                        shown = bytesBefore + *event.bytesDone;
                        m_observer.ShowProgress(shown, summary.TotalBytes);
                    }
                    break;
                // The path the list shows is the one that opens the file: names are kept exactly.
                case DetectionEvent::Kind::RemedialResult: m_observer.AddRemedialResult(path, path); break;
                case DetectionEvent::Kind::SafeResult: m_observer.AddSafeResult(path, path); break;
                case DetectionEvent::Kind::MissingFile: m_observer.ShowError(event.message); break;
                }
            }
            if (!news.tail.empty())
                m_observer.ShowBlockTail(news.tail);
            done = news.done;
        }
        DetectedFile detected = detecting.TakeResult();
        // A file not read to its end as one reading is no evidence of clean date handling, and
        // what was read of it would disagree with its earlier rows: it is recorded as unreadable
        // only, and its earlier rows stay as they are.
        if (!detected.error.empty()) {
            applyUnreadable(UnreadableEntry(path, detected.error, false, now()));
            return;
        }

        m_state.RemedialCount += detected.remedial;
        m_state.SafeCount += detected.safe;
        const bool positive = detected.remedial != 0;
        ScannedFile scanned;
        scanned.findings = std::move(detected.findings);
        scanned.flagged = detected.flagged;
        scanned.element = std::move(detected.element);
        scanned.diagnosis = Diagnosis{path, positive, now()};
        scanned.ownership = std::move(detected.ownership);
        scanned.remedialCount = m_state.RemedialCount;
        scanned.remedialCountAtLastRecord = m_state.RemedialCountAtLastRecord;
        m_state.RemedialCountAtLastRecord = m_state.RemedialCount;
        if (m_reporter) {
            // The writer adds the findings once they are written, so that they are held once.
            scanned.report = FileReport{path, scanned.ownership.size, detected.remedial, detected.safe,
                                        detected.candidates, detected.listedRemedial, detected.listedSafe,
                                        detected.flagged, positive, {}, {}};
        }
        writer.Submit(std::move(scanned));
        ++filesScanned;
    };

    // Applies the entry at the head of the walk; a file counts into the progress of a folder run.
    auto applyNext = [&] {
        WalkEntry entry = std::move(inFlight.front());
        inFlight.pop_front();
        if (!entry.file) {
            applyUnreadable(std::move(entry.unexamined));
            return;
        }
        applyFile(*entry.file);
        bytesDone += entry.file->file().length;
        if (route == RunRoute::Folder) {
            m_observer.ShowProgress(bytesDone, summary.TotalBytes);
            m_observer.ShowFilesScanned(filesScanned);
        }
    };

    auto addEntry = [&](WalkEntry entry) {
        while (inFlight.size() >= maxInFlight)
            applyNext();
        if (entry.file)
            pool.Add(entry.file);
        inFlight.push_back(std::move(entry));
    };

    // Later names of a file in its folder replay the first one's detection instead of reading it.
    SameFileNames sameFiles;
    auto addFile = [&](const WalkedFile& file) {
        FileToDetect detecting{file.folder, file.name, file.length, {}, walkPosition++};
        sameFiles.Link(file, detecting);
        detecting.location = LocationForWorker(file, !detecting.sameFileAs);
        addEntry(WalkEntry{std::make_shared<InFlightFile>(std::move(detecting)), {}});
    };

    auto applyAll = [&] {
        while (!inFlight.empty())
            applyNext();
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
            addFile(WalkedFile{folder, found->name, found->length});
            applyAll();
            m_observer.ShowProgress(1, 1);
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
            if (m_countFirst) {
                reachFolder(folder);
                // The count applies the walk's own rule, so that it agrees with the files scanned.
                m_observer.ShowCounting(true);
                const FileCount count = walker.CountFiles(
                    folder, [&](const FileCount& sofar) { m_observer.ShowCountingProgress(sofar.files, sofar.bytes); });
                summary.TotalBytes = count.bytes;
                if (count.files > 0 || count.folders > 0)
                    m_observer.ShowCounts(count.files, count.bytes, count.folders > 0);
                m_observer.ShowCounting(false);
            }

            reachFolder(folder);
            walker.ScanFolderTree(
                folder,
                addFile,
                [&](const std::string& unread, const std::string& reason, bool isFolder) {
                    goOn();
                    addEntry(WalkEntry{nullptr, UnreadableEntry(unread, reason, isFolder, now())});
                });
            applyAll();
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
    // Files after the one the run ended in are dropped whole, before anything of them is written.
    pool.Cancel();
    // Whatever ended the run, the files scanned whole are written; a file in progress is not.
    if (const std::optional<std::string> error = writer.Finish(); error && !summary.endedByError)
        failedStore(*error);
    summary.refused = writer.refused();
    const StoredCounts& stored = writer.stored();
    summary.FilesChecked = stored.files;
    summary.BytesScanned = stored.bytes;
    summary.unreadableFiles = stored.unreadableFiles;
    summary.unreadableFolders = stored.unreadableFolders;
    return summary;
}

} // namespace quernal
