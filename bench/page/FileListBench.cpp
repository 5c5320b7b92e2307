/*
 * Times how long reading, sorting and filling a large folder's file list blocks the window's event
 * loop. FolderOf writes the folder once per process. Each pass then starts a 1 ms ticker, calls
 * Load, and runs a local event loop until the loader's filled signal quits it. The largest gap
 * between ticks becomes the stall, and the list count is checked against the file count.
 */
#include "audit/scan/FileListLoader.h"

#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A folder of files whose names sort differently from their creation order.
const std::string& FolderOf(int files)
{
    static tqxtest::TempFolder folder;
    // Runs once per process with the count of the first call; a later call with another count gets
    // the same folder unchanged.
    static const bool written = [files] {
        for (int i = 0; i < files; ++i) {
            // 7919 shares no factor with 100000, so i*7919 mod files hits each number once and
            // every name is distinct, e.g. i=1 gives File7919.dat.
            const std::string name = folder.path() + "File" + std::to_string((i * 7919) % files) + ".dat";
            const int descriptor = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            ::close(descriptor);
        }
        return true;
    }();
    (void)written;
    return folder.path();
}

// The longest time the window's event loop was held while the file list of a large folder
// was read, sorted and filled: a timer that should fire every millisecond measures the gaps.
void BM_FileListLongestStall(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string folder = FolderOf(files);
    QListWidget list;
    quernal::FileListLoader loader(list);
    double longestMs = 0;
    double wholeMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&loader, &quernal::FileListLoader::filled, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        QElapsedTimer whole;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // longestMs is never reset, so the counter reports the worst gap over all iterations.
            longestMs = std::max(longestMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        whole.start();
        sinceTick.start();
        ticker.start();
        loader.Load(folder, "*.*", true);
        // The ticker cannot fire while Load runs, so any synchronous work inside it counts as one
        // gap.
        longestMs = std::max(longestMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        loop.exec();
        wholeMs = whole.nsecsElapsed() / 1e6;
        if (list.count() != files)
            state.SkipWithError("the list does not show every file");
    }
    state.counters["longest_stall_ms"] = longestMs;
    state.counters["filled_after_ms"] = wholeMs;
}
BENCHMARK(BM_FileListLongestStall)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Keeps a platform the caller set and otherwise uses offscreen, so the benchmark runs without
    // a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
