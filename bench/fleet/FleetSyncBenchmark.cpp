// A fleet synchronised into a throwaway local PostgreSQL server: one generated program folder
// of 10,000 files (10,000 FilesDiag and FileInfo rows, 30,000 FileLog rows) sent under many
// machine keys, first one PC alone (into a store without row security as an earlier version
// made it, then as a registered PC's role into a store with it), then 200 PCs four at a time,
// checked row for row after; then Fleet.rpt printed from that fleet to PDF by quernal-report
// --store. BM_StoreCeiling measures what the store itself takes (as bench/fleet/store-ceiling
// does, in one session), and the end of the run prints the sync's rates against each other
// and against that ceiling.
//
//   TQX_BENCH_FLEET_PCS=N  the fleet's size (default 200)

#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/FleetSync.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/store/AuditDatabases.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace quernal;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 10'000;
constexpr int kFindingsPerFile = 3;
constexpr int kSyncingAtOnce = 4;

tqxtest::PostgresServer* g_server = nullptr;
const tqxtest::TempProgramFolder* g_folder = nullptr;
// The store that BM_FleetFourAtOnce filled and checked; empty before.
std::string g_fleetUrl;
// Rows a second of one PC's sync by kind of store, and of the store's own ceiling.
std::map<std::string, double> g_rates;

constexpr const char* kPcRole = "bench_pc";
constexpr const char* kWithoutRowSecurity = "sync, store without row security";
constexpr const char* kWithRowSecurity = "sync, PC role under row security";
constexpr const char* kCeiling = "store ceiling, one session";

void GenerateAuditTrail(const tqxtest::TempProgramFolder& folder)
{
    Database log = folder.open(AuditDb::Log);
    Database audit = folder.open(AuditDb::TqxAudit);
    for (Database* db : {&log, &audit}) {
        db->execute("PRAGMA journal_mode=OFF");
        db->execute("PRAGMA synchronous=OFF");
    }
    Database::Transaction logWrites(log);
    Database::Transaction auditWrites(audit);
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = "/home/ann/projects/ledger/module" + std::to_string(i / 100) + "/source" +
                                 std::to_string(i) + ".bas";
        log.statement("INSERT INTO FilesDiag (Fname, Positive, User_ID, Auth_Code, Comp_ID, Date_Time, Network) "
                      "VALUES (?1, ?2, 'ANN', '5f2a9c01', 'PC0001', '13/12/2026 10:00:00', 0)")
            .bindAll({FieldValue(path), FieldValue(i % 3 == 0)})
            .run();
        for (int finding = 0; finding < kFindingsPerFile; ++finding)
            log.statement("INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time, "
                          "Positive, Rect, Network) VALUES (?1, ?2, 'dd/MM/yy', 'ANN', '5f2a9c01', 'PC0001', "
                          "'13/12/2026 10:00:00', 1, 0, 0)")
                .bindAll({FieldValue(path), FieldValue(std::to_string(1000 + finding * 4096))})
                .run();
        audit.statement("INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, ProductVer, NoSDates, "
                        "Copyright, Location) VALUES (?1, ?2, 'A', ?3, ?4, '4.0', ?5, 1, 2)")
            .bindAll({FieldValue(path), FieldValue(20000 + i), FieldValue("Vendor " + std::to_string(i % 37)),
                      FieldValue("Product " + std::to_string(i % 11)), FieldValue(i % 4)})
            .run();
    }
    logWrites.commit();
    auditWrites.commit();
}

std::string FreshStore()
{
    const std::string url = g_server->Url(g_server->CreateDatabase());
    StoreConnection store = StoreConnection::Connect(url);
    CreateFleetSchema(store);
    return url;
}

// What a sync sent to this key is forgotten locally, so the same folder serves the next key as
// a PC that never synced.
void ForgetLedger(const std::string& folder)
{
    for (AuditDb db : kAllAuditDbs) {
        Database file = OpenAuditDatabase(folder, db);
        file.execute("DELETE FROM FleetSentKeys");
    }
}

// One PC's sync into a store as an earlier version made it (no roles, no row security, every
// PC as one role that passes by nothing), and as a registered PC's role into a store as this
// version makes it, where the policies bind the role and the server takes no COPY into the
// tables. The two take turns, so that the load of the machine weighs on both alike.
class SyncTarget {
public:
    explicit SyncTarget(bool secured) : m_secured(secured), m_database(g_server->CreateDatabase())
    {
        StoreConnection owner = StoreConnection::Connect(g_server->Url(m_database));
        if (secured)
            CreateFleetSchema(owner);
        else
            CreateFleetTables(owner);
        std::filesystem::copy(g_folder->path(), m_copy.path() + "tqx");
    }

    // Seconds of one PC's first sync, under a key of its own.
    double syncOnce()
    {
        const std::string key = "alone-" + std::to_string(++m_pcs);
        std::string url = g_server->Url(m_database);
        if (m_secured) {
            StoreConnection owner = StoreConnection::Connect(url);
            AddPcRole(owner, kPcRole, key);
            url += std::string(" user=") + kPcRole;
        }
        StoreConnection store = StoreConnection::Connect(url);
        SyncRequest request{m_copy.path() + "tqx/", key, "PC0001"};
        request.verifyEvery = 0;
        const auto start = Clock::now();
        m_rows += SyncToFleet(store, request).sent();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        m_seconds += seconds;
        ForgetLedger(request.programFolder);
        return seconds;
    }
    double rate() const { return static_cast<double>(m_rows) / m_seconds; }
    std::int64_t rows() const { return m_rows; }

private:
    bool m_secured;
    std::string m_database;
    tqxtest::TempFolder m_copy;
    int m_pcs = 0;
    std::int64_t m_rows = 0;
    double m_seconds = 0;
};

void BM_SyncOnePcWithAndWithoutRowSecurity(benchmark::State& state)
{
    SyncTarget plain(false);
    SyncTarget secured(true);
    for (auto _ : state)
        state.SetIterationTime(plain.syncOnce() + secured.syncOnce());
    g_rates[kWithoutRowSecurity] = plain.rate();
    g_rates[kWithRowSecurity] = secured.rate();
    state.counters["rows each"] = static_cast<double>(plain.rows());
    state.counters["rows/s without"] = plain.rate();
    state.counters["rows/s with"] = secured.rate();
}
BENCHMARK(BM_SyncOnePcWithAndWithoutRowSecurity)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// The store's own ceiling for FileLog rows, as bench/fleet/store-ceiling measures it in one
// session: rows made beforehand in an unlogged table on the server go in by one INSERT, so no
// client, network or COPY parsing is timed.
void BM_StoreCeiling(benchmark::State& state)
{
    constexpr int kRows = 250'000;
    const std::string url = g_server->Url(g_server->CreateDatabase());
    StoreConnection store = StoreConnection::Connect(url);
    CreateFleetSchema(store);
    int round = 0;
    std::int64_t rows = 0;
    double seconds = 0;
    for (auto _ : state) {
        ++round;
        store.execute("CREATE UNLOGGED TABLE stage" + std::to_string(round) +
                      " AS SELECT 'pc" + std::to_string(round) +
                      "'::text AS machine_key, decode(md5('" + std::to_string(round) +
                      "' || g), 'hex') AS row_digest, 0 AS occurrence, 'PC1'::text AS comp_id,"
                      " '/home/user/projects/app/src/module' || (g / 30) || '/file' || (g % 997) || '.bas' AS fname,"
                      " to_hex(g * 16) AS offset_text, NULL::text AS linkdate, 'ANN'::text AS user_id,"
                      " 'c63125b2e6'::text AS auth_code, '13/12/2026 18:32:27'::text AS date_time"
                      " FROM generate_series(1, " + std::to_string(kRows) + ") g");
        const auto start = Clock::now();
        store.execute("INSERT INTO quernal.filelog (machine_key, row_digest, occurrence, comp_id, fname, \"offset\","
                      " linkdate, user_id, auth_code, date_time) SELECT * FROM stage" + std::to_string(round));
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        rows += kRows;
    }
    g_rates[kCeiling] = static_cast<double>(rows) / seconds;
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreCeiling)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the run measured of the sync against itself and the store.
void PrintRatios()
{
    for (const auto& [name, rate] : g_rates)
        std::cout << name << ": " << static_cast<long>(rate) << " rows/s\n";
    const auto ratio = [](const char* of, const char* to) {
        if (g_rates.count(of) && g_rates.count(to))
            std::cout << of << " / " << to << ": " << static_cast<int>(100 * g_rates[of] / g_rates[to] + 0.5) << "%\n";
    };
    ratio(kWithRowSecurity, kWithoutRowSecurity);
    ratio(kWithRowSecurity, kCeiling);
    ratio(kWithoutRowSecurity, kCeiling);
}

int FleetSize()
{
    const char* given = std::getenv("TQX_BENCH_FLEET_PCS");
    return given && std::atoi(given) > 0 ? std::atoi(given) : 200;
}

// The fleet: kSyncingAtOnce PCs sync at every moment, each from a folder of its own.
void BM_FleetFourAtOnce(benchmark::State& state)
{
    const int pcs = FleetSize();
    const std::string url = FreshStore();
    for (auto _ : state) {
        std::vector<std::unique_ptr<tqxtest::TempFolder>> copies;
        for (int worker = 0; worker < kSyncingAtOnce; ++worker) {
            copies.push_back(std::make_unique<tqxtest::TempFolder>());
            std::filesystem::copy(g_folder->path(), copies.back()->path() + "tqx");
        }
        std::atomic<int> next{0};
        std::mutex guard;
        std::vector<double> rates;
        std::int64_t sent = 0;
        std::string failure;
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (int worker = 0; worker < kSyncingAtOnce; ++worker) {
            workers.emplace_back([&, worker] {
                const std::string folder = copies[static_cast<std::size_t>(worker)]->path() + "tqx/";
                try {
                    for (int pc = next++; pc < pcs; pc = next++) {
                        StoreConnection store = StoreConnection::Connect(url);
                        const auto begun = Clock::now();
                        const SyncSummary summary = SyncToFleet(store, {folder, "fleet-" + std::to_string(pc), "PC0001"});
                        const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
                        ForgetLedger(folder);
                        std::lock_guard<std::mutex> lock(guard);
                        rates.push_back(static_cast<double>(summary.sent()) / seconds);
                        sent += summary.sent();
                    }
                } catch (const std::exception& error) {
                    std::lock_guard<std::mutex> lock(guard);
                    failure = error.what();
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        // Every PC's every row, once.
        StoreConnection store = StoreConnection::Connect(url);
        const struct {
            const char* table;
            std::int64_t perPc;
        } expected[] = {{"filesdiag", kFiles}, {"filelog", kFiles * kFindingsPerFile}, {"fileinfo", kFiles}};
        for (const auto& table : expected) {
            const StoreResult counts = store.execute(std::string("SELECT count(*), count(DISTINCT machine_key), "
                                                                 "count(*) FILTER (WHERE cleaned_at IS NOT NULL) FROM "
                                                                 "quernal.") +
                                                     table.table + " WHERE machine_key LIKE 'fleet-%'");
            if (std::stoll(counts.text(0, 0)) != table.perPc * pcs || std::stoi(counts.text(0, 1)) != pcs ||
                counts.text(0, 2) != "0") {
                const std::string message = std::string(table.table) + ": " + counts.text(0, 0) + " rows from " +
                                            counts.text(0, 1) + " PCs, " + counts.text(0, 2) + " cleaned";
                state.SkipWithError(message.c_str());
                return;
            }
        }
        g_fleetUrl = url;
        std::sort(rates.begin(), rates.end());
        double total = 0;
        for (double rate : rates)
            total += rate;
        state.counters["PCs"] = pcs;
        state.counters["rows"] = static_cast<double>(sent);
        state.counters["rows/s per PC (mean)"] = total / static_cast<double>(rates.size());
        state.counters["rows/s per PC (slowest)"] = rates.front();
        state.counters["rows/s all PCs"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_FleetFourAtOnce)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Fleet.rpt over the whole fleet (argument 0) or one PC of it (argument 1: --computer with its
// machine key, which is looked up among every PC's keys and computer names), from the start
// of quernal-report to its PDF on disk.
void BM_FleetReport(benchmark::State& state)
{
    if (g_fleetUrl.empty()) {
        state.SkipWithError("no fleet: BM_FleetFourAtOnce fills the store this report reads");
        return;
    }
    tqxtest::TempFolder output;
    const std::string pdf = output.path() + "Fleet.pdf";
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<std::string> arguments{"--store", g_fleetUrl, TQX_FLEET_TEMPLATE, "--pdf", pdf};
        if (state.range(0) == 1)
            arguments.insert(arguments.end(), {"--computer", "fleet-7"});
        const tqxtest::CommandOutcome outcome = tqxtest::RunCommand(QUERNAL_REPORT, arguments);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (outcome.exitCode != 0) {
            state.SkipWithError(outcome.err.c_str());
            return;
        }
    }
    state.counters["PCs"] = FleetSize();
    state.counters["PDF bytes"] = static_cast<double>(std::filesystem::file_size(pdf));
}
BENCHMARK(BM_FleetReport)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    std::string whyNot;
    // The memory and checkpoint spacing that README.md's server set-up gives a fleet store.
    std::unique_ptr<tqxtest::PostgresServer> server =
        tqxtest::PostgresServer::Start(whyNot, {"shared_buffers=2GB", "max_wal_size=8GB"});
    if (!server) {
        std::cout << "bench_fleet_sync: skipped, no PostgreSQL server to sync into: " << whyNot << "\n";
        return 0;
    }
    g_server = server.get();
    tqxtest::TempProgramFolder folder;
    GenerateAuditTrail(folder);
    g_folder = &folder;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
