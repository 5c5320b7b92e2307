/*
 * Times the process viewer against a fake proc tree: reading a snapshot through ProcFsSource, a
 * full Refresh of the FrmLens window, and expanding or collapsing the whole tree. FakeProcRoot
 * writes each fake system once and keeps it for the life of the process, so all benchmarks read
 * the same files. In the tree benchmarks only the switch is timed, not the refresh before it.
 */
#include "viewer/core/ProcessSnapshot.h"
#include "viewer/platform/linux/ProcFsSource.h"
#include "viewer/ui/FrmLens.h"
#include "viewer/ui/LensTreeView.h"

#include "tests/support/TempFolder.h"
#include "tests/viewer/FakeProc.h"
#include "tests/support/GuiApplication.h"
#include "tests/viewer/GuiTestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <map>

namespace {

constexpr int kProcesses = 500;
constexpr int kModules = 40; // the executable and 39 libraries
constexpr int kThreads = 5;

// One fake system per number of processes, written once for every benchmark of this program.
const std::string& FakeProcRoot(int processes = kProcesses)
{
    static std::map<int, tqxtest::TempFolder> folders;
    // try_emplace builds a folder only for a new count, so made is true once per count and the
    // files are written only then; std::map keeps the returned path valid across later insertions.
    auto [place, made] = folders.try_emplace(processes);
    if (made) {
        for (int i = 0; i < processes; ++i) {
            // Process ids step by ten from 1000, so 500 processes use 1000 to 5990.
            const auto pid = static_cast<std::uint32_t>(1000 + i * 10);
            tasklens::test::WriteFakeProcess(place->second.path(),
                                             tasklens::test::TypicalProcess(pid, "/usr/bin/program" + std::to_string(i), kModules - 1, kThreads));
        }
    }
    return place->second.path();
}

void BM_ReadSnapshot(benchmark::State& state)
{
    tasklens::ProcFsSource source(FakeProcRoot());
    for (auto _ : state) {
        // Only reading the fake system into a snapshot is timed here, with no window.
        const tasklens::ProcessSnapshot snapshot = tasklens::TakeSnapshot(source);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_ReadSnapshot)->Unit(benchmark::kMillisecond);

// The click of "&Refresh": reading the system and rebuilding the whole tree and counts.
void BM_RefreshTree(benchmark::State& state)
{
    tasklens::ProcFsSource source(FakeProcRoot());
    tasklens::test::RecordingMessageBox boxes;
    tasklens::FrmLens window(source, boxes, [] { return tasklens::HostVersion {tasklens::HostVersion::Platform::Linux, 0, 0, "bench"}; });
    window.show();
    for (auto _ : state)
        window.Refresh();
    if (window.Tree()->topLevelItemCount() != kProcesses)
        state.SkipWithError("the tree does not hold every process");
    state.counters["processes"] = kProcesses;
}
BENCHMARK(BM_RefreshTree)->Unit(benchmark::kMillisecond);

// "&Expand" after a refresh (every leaf made and every node opened), or "&Collapse" after
// that (every node closed again while the whole open tree is shown).
void SwitchWholeTree(benchmark::State& state, bool collapse)
{
    tasklens::ProcFsSource source(FakeProcRoot(static_cast<int>(state.range(0))));
    tasklens::test::RecordingMessageBox boxes;
    tasklens::FrmLens window(source, boxes, [] { return tasklens::HostVersion {tasklens::HostVersion::Platform::Linux, 0, 0, "bench"}; });
    window.show();
    for (auto _ : state) {
        // Refresh rebuilds the tree on each pass, so the timed switch starts from the same state;
        // for a collapse, the tree is opened first and its posted events are handled outside the
        // timing.
        state.PauseTiming();
        window.Refresh();
        if (collapse) {
            window.Tree()->SetAllExpanded(true);
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        window.Tree()->SetAllExpanded(!collapse);
        // Handling posted events inside the timing counts the work the switch leaves queued.
        QCoreApplication::processEvents();
    }
}

void BM_ExpandAll(benchmark::State& state)
{
    SwitchWholeTree(state, false);
}
BENCHMARK(BM_ExpandAll)->Arg(300)->Arg(kProcesses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CollapseAllAfterExpand(benchmark::State& state)
{
    SwitchWholeTree(state, true);
}
BENCHMARK(BM_CollapseAllAfterExpand)->Arg(300)->Arg(kProcesses)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    tqxtest::GuiApplication();
    benchmark::Initialize(&argc, argv);
    // Stops with status 1 on a flag the library does not know.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
