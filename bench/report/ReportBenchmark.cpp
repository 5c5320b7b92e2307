// The diagnosed-files report of a large log: 100,000 FileLog rows printed by qn1.rpt to PDF.
// Wall time and the process's peak resident memory are reported.

#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportRun.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <QPdfWriter>

#include <sys/resource.h>

#include <filesystem>

namespace {

using namespace quernal;

constexpr int kFindings = 100'000;

void FillLog(const tqxtest::TempProgramFolder& folder)
{
    Database log = folder.open(AuditDb::Log);
    log.execute("PRAGMA journal_mode=OFF");
    log.execute("PRAGMA synchronous=OFF");
    Database::Transaction writes(log);
    Statement& finding = log.statement(
        "INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time, Positive, Rect, Network)"
        " VALUES (?1, ?2, '', 'AUDITOR', 'X1Y2Z3', 'PC1', '13/12/2026 10:00:00', 1, 0, 0)");
    for (int number = 0; number < kFindings; ++number) {
        const std::string path = "/home/user/projects/p" + std::to_string(number / 500) + "/src/module" +
                                 std::to_string(number / 20) + (number % 7 ? ".dll" : ".txt");
        char offset[16];
        std::snprintf(offset, sizeof offset, "%X", 0x400 + number % 20 * 0x30);
        finding.bindAll({path, std::string(offset)}).run();
    }
    writes.commit();
}

double PeakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;   // kilobytes on Linux
}

void BM_DiagnosedFilesToPdf(benchmark::State& state)
{
    tqxtest::GuiApplication();
    tqxtest::TempProgramFolder folder;
    FillLog(folder);
    const std::string pdfPath = folder.temp().path() + "qn1.pdf";
    int pages = 0;
    for (auto _ : state) {
        ReportRun run(folder.path(), TQX_DIST_FOLDER "qn1.rpt", {});
        QPdfWriter pdf(QString::fromStdString(pdfPath));
        SetReportPageLayout(run.reportTemplate(), pdf);
        pages = run.print(pdf, HeadingForThisPc());
    }
    state.counters["rows"] = kFindings;
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = std::filesystem::file_size(pdfPath) / 1e6;
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_DiagnosedFilesToPdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
