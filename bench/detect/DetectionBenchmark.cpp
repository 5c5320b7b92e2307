// Throughput of the two passes of the date detection over generated files, the cost of
// logging findings into a real program folder, and the memory a pass needs as files grow.
#include "audit/detect/SeparatorTable.h"
#include "audit/scan/DiagnosisLog.h"
#include "audit/scan/ScanFile.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/FindingLog.h"
#include "audit/store/FlaggedFileList.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/SeparatorTableLoader.h"
#include "bench/detect/DetectionCorpus.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace quernal;

namespace {

class NullObserver : public ScanObserver {
public:
    void ShowSearching(const std::string&) override {}
    void ShowBlockTail(std::string_view) override {}
    void AddRemedialResult(const std::string&) override {}
    void AddSafeResult(const std::string&) override {}
    void TickClock() override {}
    void ReportMissingFile(const std::string&) override {}
};

class CountingFindings : public FindingSink {
public:
    bool LogFinding(std::int64_t, const std::string&, const std::string&, const FindingSite&) override
    {
        ++count;
        return false;
    }
    std::int64_t count = 0;
};

class NullFlaggedFiles : public FlaggedFileSink {
public:
    void AddFlaggedFile(const std::string&) override {}
    void WriteElement(const std::string&, const std::string&) override {}
};

// A program folder made by the setup code, removed at exit; the corpus files live beside it.
struct BenchFolder {
    BenchFolder()
    {
        Database reference = program.open(AuditDb::Tqx);
        separators = LoadSeparatorTable(reference);
    }

    std::string corpus(const std::string& name, const std::string& chunk, std::uint64_t size)
    {
        const std::string path = program.temp().path() + name;
        if (!std::filesystem::exists(path))
            tqxbench::WriteRepeated(path, chunk, size);
        return path;
    }

    tqxtest::TempProgramFolder program;
    SeparatorTable separators;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

// A scan state of its own for a file of the corpus, whose findings are only counted.
struct BenchEngine {
    explicit BenchEngine(const std::string& fileName)
    {
        state.CurrentFolder = "/bench/";
        state.CurrentFileName = fileName;
    }
    ScanState state;
    CountingFindings findings;
    NullFlaggedFiles flagged;
    NullObserver observer;
    ScanContext context{state, Folder().separators, findings, flagged, observer};
};

constexpr std::uint64_t kCorpusSize = 64ull << 20;

void RunPass(benchmark::State& run, const std::string& path, bool wide)
{
    BenchEngine engine("corpus.bin");
    CountingFindings& findings = engine.findings;
    engine.state.WidePass = wide;
    ScanFile(path, engine.context);   // warm the page cache
    findings.count = 0;
    for (auto _ : run) {
        const ScanOutcome outcome = ScanFile(path, engine.context);
        if (outcome.status != ScanOutcome::Status::Completed)
            run.SkipWithError(outcome.message.c_str());
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * std::filesystem::file_size(path)));
    run.counters["findings_per_pass"] = static_cast<double>(findings.count) / static_cast<double>(run.iterations());
}

void BM_Pass_CandidateFreeText(benchmark::State& run)
{
    const std::string path = Folder().corpus("free.txt", tqxbench::CandidateFreeText(4 << 20, 1), kCorpusSize);
    RunPass(run, path, run.range(0) != 0);
}
BENCHMARK(BM_Pass_CandidateFreeText)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Pass_MixedCorpus(benchmark::State& run)
{
    const std::string path = Folder().corpus("mixed.bin", tqxbench::MixedCorpus(4 << 20, 2), kCorpusSize);
    RunPass(run, path, run.range(0) != 0);
}
BENCHMARK(BM_Pass_MixedCorpus)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both passes of a worker's file scanner over files of growing size, from 256 KiB to the
// longest one it holds, on a new thread with a new scanner each time as each run's workers
// start: what reading a file whole costs, page faults included (a buffer that grew with each
// file took them anew).
void BM_BothPasses_HeldFilesOfGrowingSize(benchmark::State& run)
{
    std::vector<std::string> paths;
    std::uint64_t bytes = 0;
    for (std::uint64_t size = 256 << 10; size <= static_cast<std::uint64_t>(FileScanner::kHeldFileLimit); size *= 2) {
        paths.push_back(Folder().corpus("free-" + std::to_string(size) + ".txt", tqxbench::CandidateFreeText(1 << 20, 4), size));
        bytes += size;
    }
    BenchEngine engine("corpus.bin");
    long faults = 0;
    double cpuSeconds = 0;
    std::string error;
    for (auto _ : run) {
        std::thread worker([&] {
            rusage before{};
            ::getrusage(RUSAGE_THREAD, &before);
            FileScanner scanner;
            for (const std::string& path : paths) {
                if (std::string failed = scanner.ScanBothPasses(path, engine.context); !failed.empty())
                    error = std::move(failed);
            }
            rusage after{};
            ::getrusage(RUSAGE_THREAD, &after);
            faults += after.ru_minflt - before.ru_minflt;
            const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
            cpuSeconds += seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) - seconds(before.ru_stime);
        });
        worker.join();
        if (!error.empty())
            run.SkipWithError(error.c_str());
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * bytes));
    run.counters["page_faults"] = static_cast<double>(faults) / static_cast<double>(run.iterations());
    run.counters["worker_cpu_ms"] = 1000 * cpuSeconds / static_cast<double>(run.iterations());
}
BENCHMARK(BM_BothPasses_HeldFilesOfGrowingSize)->UseRealTime()->Unit(benchmark::kMillisecond);

// Findings of files with 1000 findings each, held per file and then written into the real
// log and audit databases, each file's writes in one transaction.
void BM_LogFindings(benchmark::State& run)
{
    constexpr int kPerFile = 1000;
    const int kFiles = static_cast<int>(run.range(0)) / kPerFile;
    const Identity identity{"BENCH", "FP", "PC"};
    for (auto _ : run) {
        run.PauseTiming();
        const tqxtest::TempProgramFolder& program = Folder().program;
        std::filesystem::remove(program.file(AuditDb::Log));
        std::filesystem::remove(program.file(AuditDb::TqxAudit));
        SetUpProgramFolder(program.path(), program.temp().path() + "no-shipped-files/");
        Database log = program.open(AuditDb::Log);
        Database audit = program.open(AuditDb::TqxAudit);
        FileFindings findings([] { return std::time(nullptr); });
        DiagnosisClock clock("/", ":");
        run.ResumeTiming();
        for (int file = 0; file < kFiles; ++file) {
            const std::string path = "/bench/file" + std::to_string(file) + ".bin";
            findings.Begin(path);
            for (int i = 0; i < kPerFile; ++i)
                findings.LogFinding(100 + 37 * i, "1004C", path, {});
            Database::Transaction logWrites(log);
            Database::Transaction auditWrites(audit);
            WriteFileFindings(log, audit, path, findings.Take(), identity,
                              [&clock](std::time_t when) { return clock.TextOf(when); });
            logWrites.commit();
            auditWrites.commit();
        }
    }
    run.SetItemsProcessed(run.iterations() * kFiles * kPerFile);
}
BENCHMARK(BM_LogFindings)->ArgName("findings")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory after a two-pass scan of a 10 MB and then of a 1 GB file: the growth
// between the two is what a pass needs beyond one block.
void BM_PeakMemory(benchmark::State& run)
{
    const std::uint64_t size = static_cast<std::uint64_t>(run.range(0)) << 20;
    const std::string path =
        Folder().corpus("mixed-" + std::to_string(run.range(0)) + "MB.bin", tqxbench::MixedCorpus(4 << 20, 3), size);
    BenchEngine engine("big.bin");
    for (auto _ : run) {
        for (const bool wide : {false, true}) {
            engine.state.WidePass = wide;
            ScanFile(path, engine.context);
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    run.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * 2 * size));
    std::filesystem::remove(path);
}
BENCHMARK(BM_PeakMemory)->ArgName("MB")->Arg(10)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
