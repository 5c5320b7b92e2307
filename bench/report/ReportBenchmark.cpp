// The diagnosed-files report of a large log printed by qn1.rpt: 100,000 FileLog rows to PDF
// (wall time and the process's peak resident memory), and 170,000 rows (about 5,000 pages) in
// the print preview, offscreen: the time until the first page is on the screen, the resident
// memory while the preview is open and paged through, and what is left once it is closed.

#include "audit/platform/linux/LinuxSystemValues.h"
#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportRun.h"
#include "audit/ui/PreviewReportPrinter.h"
#include "audit/ui/ReportPreview.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPdfWriter>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using namespace quernal;

constexpr int kFindings = 100'000;
constexpr int kPreviewFindings = 170'000;

void FillLog(const tqxtest::TempProgramFolder& folder, int findings)
{
    Database log = folder.open(AuditDb::Log);
    log.execute("PRAGMA journal_mode=OFF");
    log.execute("PRAGMA synchronous=OFF");
    Database::Transaction writes(log);
    Statement& finding = log.statement(
        "INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time, Positive, Rect, Network)"
        " VALUES (?1, ?2, '', 'AUDITOR', 'X1Y2Z3', 'PC1', '13/12/2026 10:00:00', 1, 0, 0)");
    for (int number = 0; number < findings; ++number) {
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
    FillLog(folder, kFindings);
    const std::string pdfPath = folder.temp().path() + "qn1.pdf";
    int pages = 0;
    for (auto _ : state) {
        ReportRun run(folder.path(), TQX_DIST_FOLDER "qn1.rpt", {});
        QPdfWriter pdf(QString::fromStdString(pdfPath));
        SetReportPageLayout(run.reportTemplate(), pdf);
        pages = run.print(pdf, HeadingForThisPc(LinuxSystemValues().ComputerName()));
    }
    state.counters["rows"] = kFindings;
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = std::filesystem::file_size(pdfPath) / 1e6;
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_DiagnosedFilesToPdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

double ResidentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

void BM_PreviewOfFiveThousandPages(benchmark::State& state)
{
    tqxtest::GuiApplication();
    tqxtest::TempProgramFolder folder;
    FillLog(folder, kPreviewFindings);
    double firstPageSeconds = 0;
    double openMegabytes = 0;
    double beforeMegabytes = 0;
    double afterMegabytes = 0;
    int pages = 0;
    for (auto _ : state) {
        beforeMegabytes = ResidentMegabytes();
        const auto start = std::chrono::steady_clock::now();
        // The preview runs modal, as the report window opens it; this reads it while it is open.
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            preview->resize(1600, 1000);
            preview->pages().viewport()->grab();
            firstPageSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            pages = preview->pages().pageCount();
            // Paged through as a reader would: the end, then a hundred pages in a row from the middle.
            preview->findChild<QPushButton*>("PreviewLast")->click();
            preview->pages().viewport()->grab();
            for (int page = pages / 2; page < pages / 2 + 100; ++page) {
                preview->pages().showPage(page);
                preview->pages().viewport()->grab();
                openMegabytes = std::max(openMegabytes, ResidentMegabytes());
            }
            preview->accept();
        });
        LinuxSystemValues system;
        PreviewReportPrinter printer(folder.path(), system);
        const QString failure = printer.PrintTemplate(QStringLiteral(TQX_DIST_FOLDER "qn1.rpt"), {});
        if (!failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
        afterMegabytes = ResidentMegabytes();
    }
    state.counters["pages"] = pages;
    state.counters["first_page_s"] = firstPageSeconds;
    state.counters["rss_before_MB"] = beforeMegabytes;
    state.counters["rss_open_MB"] = openMegabytes;
    state.counters["rss_after_close_MB"] = afterMegabytes;
}
BENCHMARK(BM_PreviewOfFiveThousandPages)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
