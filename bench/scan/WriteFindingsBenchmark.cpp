// The writer's floor on a tree dense with findings: only the rows a scan must store for them,
// with nothing read or detected. The generated 500 MB corpus gives 800 files and about 84
// findings each; the time below is what any scan of it spends writing, whatever its workers do.

#include "audit/scan/DiagnosisLog.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/FindingLog.h"
#include "audit/store/WriteBatch.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace quernal;

constexpr int kFiles = 800;
constexpr int kFindingsPerFile = 84;

PendingFindings FindingsOfOneFile()
{
    PendingFindings findings;
    for (int i = 0; i < kFindingsPerFile; ++i) {
        const std::int64_t position = 1000 + 977 * static_cast<std::int64_t>(i);
        findings.push_back({position, FindingOffsetText(position), i % 3 == 0 ? "" : "12/05/98",
                            1797186747, {}});
    }
    return findings;
}

void BM_WriteFindingsOfADenseTree(benchmark::State& state)
{
    const PendingFindings findings = FindingsOfOneFile();
    const Identity identity{"BENCH", "c63125b2e6", "BENCH"};
    DiagnosisClock clock("/", ":");
    const auto timeText = [&clock](std::time_t when) { return clock.TextOf(when); };
    for (auto _ : state) {
        tqxtest::TempProgramFolder folder;
        Database store = OpenScanDatabases(folder.path());
        const auto start = std::chrono::steady_clock::now();
        {
            WriteBatch writes({&store}, std::chrono::hours(1));
            for (int file = 0; file < kFiles; ++file) {
                const std::string path = "tree-500/d" + std::to_string(file % 7) + "/e" + std::to_string(file % 13) +
                                         "/f" + std::to_string(file) + ".txt";
                writes.BeginFile();
                WriteFileFindings(store, store, path, findings, identity, timeText);
                writes.EndFile();
            }
            writes.Commit();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["rows"] = 2.0 * kFiles * kFindingsPerFile;
    state.counters["rows/s"] =
        benchmark::Counter(2.0 * kFiles * kFindingsPerFile, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteFindingsOfADenseTree)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
