// The result pages and the report window over a large audit: 1,000,000 file records,
// 2,000,000 finding offsets, a finding log and a diagnosis history of 1,000,000 rows each,
// shown through the real windows (offscreen).

#include "audit/ui/FrmMain.h"
#include "audit/ui/FrmRep.h"
#include "audit/ui/QueryGridModel.h"
#include "audit/ui/ReportGrid.h"
#include "audit/widgets/MessageBox.h"
#include "tests/support/FakeAuditHost.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <random>

namespace {

using namespace quernal;

constexpr int kFiles = 1'000'000;
constexpr int kOffsets = 2'000'000;
constexpr int kCompanies = 3000;
// One file in ten carries short dates, with twenty offsets each on average.
constexpr int kFilesWithShortDates = kFiles / 10;

std::string CompanyName(int number)
{
    return "Vendor " + std::to_string(number) + " Software Ltd";
}

void FillAudit(const tqxtest::TempProgramFolder& folder)
{
    std::mt19937 random(2000);
    // Few companies own most files, as on a real disk; a third of the files name none.
    std::geometric_distribution<int> company(0.01);
    Database audit = folder.open(AuditDb::TqxAudit);
    Database log = folder.open(AuditDb::Log);
    // Making the data is not what is measured: no journal, no waiting for the disk.
    for (Database* db : {&audit, &log}) {
        db->execute("PRAGMA journal_mode=OFF");
        db->execute("PRAGMA synchronous=OFF");
        db->execute("PRAGMA cache_size=-262144");
    }
    Database::Transaction auditWrites(audit);
    Database::Transaction logWrites(log);
    Statement& file = audit.statement("INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, ProductVer, "
                                      "NoSDates, Copyright, Location) VALUES (?1, ?2, 'A', ?3, ?4, '1.0', ?5, ?6, ?7)");
    Statement& offset = audit.statement("INSERT INTO FileComp (PathName, Hex) VALUES (?1, ?2)");
    Statement& diagnosis = log.statement("INSERT INTO FilesDiag (Fname, Positive, User_ID, Auth_Code, Comp_ID, "
                                         "Date_Time, Network) VALUES (?1, ?2, 'AUDITOR', 'X', 'PC', "
                                         "'13/12/2026 10:00:00', 0)");
    Statement& finding = log.statement("INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, "
                                       "Date_Time, Positive, Rect, Network) VALUES (?1, ?2, ' ', 'AUDITOR', 'X', "
                                       "'PC', '13/12/2026 10:00:00', 1, 0, 0)");
    int offsetsLeft = kOffsets;
    for (int number = 0; number < kFiles; ++number) {
        const std::string path = "/home/user/projects/p" + std::to_string(number / 1000) + "/src/file" +
                                 std::to_string(number) + (number % 7 ? ".dll" : ".txt");
        const bool known = number % 3 != 0;
        const std::string owner = known ? CompanyName(std::min(company(random), kCompanies - 1)) : "Unknown";
        const std::string product = known ? owner.substr(0, owner.find(' ', 7)) + " Suite " + std::to_string(number % 4)
                                          : "Unknown";
        const bool withDates = number % (kFiles / kFilesWithShortDates) == 0;
        const int offsets = withDates ? std::min(offsetsLeft, 20) : 0;
        offsetsLeft -= offsets;
        file.bindAll({path, number * 37 % 900000, owner, product, offsets, known, number % 5 == 0 ? 1 : 0}).run();
        for (int at = 0; at < offsets; ++at)
            offset.bindAll({path, std::to_string(0x400 + at * 0x30)}).run();
        diagnosis.bindAll({path, withDates}).run();
        finding.bindAll({path, std::to_string(0x400 + number % 0x1000)}).run();
    }
    auditWrites.commit();
    logWrites.commit();
}

// One main window over the large audit for every benchmark of this program.
struct LargeAudit {
    LargeAudit()
    {
        tqxtest::GuiApplication();
        FillAudit(folder);
        window = std::make_unique<FrmMain>(folder.path(), pc.host, pc.state);
        window->Load();
        tabs = window->findChild<QTabWidget*>("SSTab1");
    }

    // The page as the user sees it: opened and painted with its first rows.
    void open(FrmMain::Page page)
    {
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        tabs->currentWidget()->repaint();
    }

    tqxtest::TempProgramFolder folder;
    tqxtest::FakeAuditHost pc{folder.temp().path() + "win.ini"};
    MessageBoxScript boxes;
    std::unique_ptr<FrmMain> window;
    QTabWidget* tabs = nullptr;
};

LargeAudit& Audit()
{
    static LargeAudit audit;
    return audit;
}

// A page opened from another page and painted with its first rows.
void BM_OpenPage(benchmark::State& state)
{
    LargeAudit& audit = Audit();
    const auto page = static_cast<FrmMain::Page>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        audit.open(FrmMain::kAuditPage);
        state.ResumeTiming();
        audit.open(page);
    }
    if (!audit.boxes.boxes().empty())
        state.SkipWithError(audit.boxes.boxes().front().text.toStdString().c_str());
}
BENCHMARK(BM_OpenPage)->Arg(FrmMain::kApplicationPage)->Arg(FrmMain::kFileInformationPage)
    ->Arg(FrmMain::kRemedialPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// A click on the company with the most files in the list of the Remedial Information page.
void BM_ClickLargestCompany(benchmark::State& state)
{
    LargeAudit& audit = Audit();
    audit.open(FrmMain::kRemedialPage);
    auto* list3 = audit.window->findChild<QListWidget*>("List3");
    QListWidgetItem* largest = list3->item(0);
    for (auto _ : state) {
        emit list3->itemClicked(largest);
        audit.window->findChild<QTableView*>("DBGrid1")->viewport()->repaint();
    }
    state.counters["offsets"] = audit.window->gridModel(1)->rowCount();
}
BENCHMARK(BM_ClickLargestCompany)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// The start of the program over the large audit: the company list is filled.
void BM_FillOwnerList(benchmark::State& state)
{
    LargeAudit& audit = Audit();
    for (auto _ : state)
        audit.window->FillOwnerList();
}
BENCHMARK(BM_FillOwnerList)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// The summary page right after a scan run: the four graphs worked out and stored.
void BM_ComputeGraphs(benchmark::State& state)
{
    LargeAudit& audit = Audit();
    for (auto _ : state) {
        state.PauseTiming();
        audit.open(FrmMain::kAuditPage);
        audit.window->MarkChartsStale();
        state.ResumeTiming();
        audit.open(FrmMain::kSummaryPage);
    }
    if (!audit.window->ChartsLoaded)
        state.SkipWithError("the graphs were not computed");
}
BENCHMARK(BM_ComputeGraphs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// From the top of the file information list to its last row, painted.
void BM_ScrollFileInformationToTheEnd(benchmark::State& state)
{
    LargeAudit& audit = Audit();
    auto* grid = audit.window->findChild<QTableView*>("DBGrid3");
    for (auto _ : state) {
        state.PauseTiming();
        audit.open(FrmMain::kAuditPage);
        audit.open(FrmMain::kFileInformationPage);
        state.ResumeTiming();
        grid->scrollToBottom();
        grid->viewport()->repaint();
    }
    const int rows = grid->model()->rowCount();
    const QString last = grid->model()->index(rows - 1, 0).data().toString();
    if (rows != kFiles || (!last.endsWith("file999999.txt") && !last.endsWith("file999999.dll")))
        state.SkipWithError(("the grid does not end on the last file: " + last.toStdString()).c_str());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ScrollFileInformationToTheEnd)
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

// "Reports" pressed with the graphs current: the report window loaded, shown and painted
// with the first rows of the finding log.
void BM_OpenReportWindow(benchmark::State& state)
{
    LargeAudit& audit = Audit();
    audit.open(FrmMain::kSummaryPage);
    auto* reports = audit.window->findChild<QPushButton*>("Command3");
    int findings = 0;
    for (auto _ : state) {
        reports->click();
        FrmRep* report = audit.window->reportWindow();
        QApplication::processEvents();
        report->repaint();
        state.PauseTiming();
        findings = report->findChild<ReportGrid*>("DBGrid1")->model().rowCount();
        report->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["findings"] = findings;
    if (audit.window->reportWindow())
        state.SkipWithError("the report window stayed loaded after closing");
    if (!audit.boxes.boxes().empty())
        state.SkipWithError(audit.boxes.boxes().front().text.toStdString().c_str());
}
BENCHMARK(BM_OpenReportWindow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
