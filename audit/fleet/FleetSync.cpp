#include "audit/fleet/FleetSync.h"

#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/FleetVerify.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/fleet/StoreRows.h"
#include "audit/fleet/SyncLedger.h"
#include "audit/store/AuditDatabases.h"

#include <map>
#include <optional>

namespace quernal {

namespace {

// What a batch gathers before the server gets it: enough that each send is worth its call.
constexpr std::size_t kStreamBytes = 256 * 1024;

// The store's columns of a table in the order a batch carries them.
std::string ColumnList(const FleetTable& entry)
{
    std::string columns;
    for (const std::string& column : FleetColumns(entry))
        columns += (columns.empty() ? "" : ", ") + QuotedIdentifier(column);
    return columns;
}

class TableSender {
public:
    TableSender(StoreConnection& store, Database& file, const FleetTable& entry, const SyncRequest& request,
                const std::string& target, const SyncFaultPoints& faults, bool straightCopy)
        : m_store(store), m_file(file), m_entry(entry), m_request(request), m_ledger(file, target), m_faults(faults),
          m_straightCopy(straightCopy), m_name(entry.local->name), m_storeTable(FleetTableName(entry)),
          m_stage("pg_temp." + QuotedIdentifier("stage_" + FleetName(m_name))), m_columns(ColumnList(entry))
    {
    }

    TableSync Run()
    {
        TableSync result;
        result.table = m_name;
        RowKeySet unseen = m_ledger.Load(m_name);
        StoreRowReader reader(m_file, m_entry, m_request.computerName, m_request.batchRows);
        for (bool more = true; more;) {
            more = reader.readChunk([&](const StoreRowReader& row) {
                ++result.held;
                if (unseen.erase(row.key()) == 0)
                    AddToBatch(row);
            });
            if (m_keys.size() >= m_request.batchRows || (!more && !m_keys.empty()))
                result.sent += SendBatch();
        }
        result.cleaned = MarkCleaned(std::vector<RowKey>(unseen.begin(), unseen.end()));
        return result;
    }

private:
    void AddToBatch(const StoreRowReader& row)
    {
        if (!m_transaction) {
            // The batch's rows stream into the table as they are made; the server takes them in
            // while this side reads and digests the next ones. Where row security binds this
            // role, the server takes no COPY into the table, and the rows stream into the
            // staging table instead.
            m_transaction.emplace(m_store);
            if (!m_straightCopy)
                CreateStage();
            m_store.execute("SAVEPOINT straight_in");
            m_store.beginCopy("COPY " + (m_straightCopy ? m_storeTable : m_stage) + " (" + m_columns + ") FROM STDIN");
        }
        row.appendCopy(m_batch, m_request.machineKey);
        m_keys.push_back(row.key());
        if (m_batch.size() - m_streamed >= kStreamBytes) {
            m_store.putCopyData(std::string_view(m_batch).substr(m_streamed));
            m_streamed = m_batch.size();
        }
    }

    std::int64_t SendBatch()
    {
        if (!EndStraightCopy()) {
            CreateStage();
            m_store.copyIn("COPY " + m_stage + " (" + m_columns + ") FROM STDIN", m_batch);
            InsertStagedKeepingHeld();
        } else if (!m_straightCopy && !InsertStagedStraight()) {
            InsertStagedKeepingHeld();
        }
        if (m_faults.batchCopied)
            m_faults.batchCopied(m_name);
        m_transaction->commit();
        m_transaction.reset();
        if (m_faults.batchCommitted)
            m_faults.batchCommitted(m_name);
        m_ledger.Record(m_name, m_keys);
        const auto sent = static_cast<std::int64_t>(m_keys.size());
        m_batch.clear();
        m_streamed = 0;
        m_keys.clear();
        return sent;
    }

    void CreateStage()
    {
        m_store.execute("CREATE TEMP TABLE IF NOT EXISTS " + m_stage + " ON COMMIT DELETE ROWS AS SELECT " +
                        m_columns + " FROM " + m_storeTable + " WITH NO DATA");
    }

    // Nearly always the store lacks every row of a batch, which then goes straight into the
    // table (or the staging table, from which one plain INSERT takes it). When it holds one
    // already (a batch whose commit was not recorded here before an interruption, or an equal
    // row that came back after cleaning), the batch takes the slower way that keeps the rows
    // the store holds. False then, with nothing of the batch in the table.
    bool EndStraightCopy()
    {
        return UnlessHeld("straight_in", [&] {
            m_store.putCopyData(std::string_view(m_batch).substr(m_streamed));
            m_store.endCopy();
        });
    }

    bool InsertStagedStraight()
    {
        m_store.execute("SAVEPOINT staged_in");
        return UnlessHeld("staged_in", [&] {
            m_store.execute("INSERT INTO " + m_storeTable + " (" + m_columns + ") SELECT " + m_columns + " FROM " +
                            m_stage);
        });
    }

    // Runs a step that stores the batch's rows; false, with all since the savepoint undone,
    // when the store holds one of them already.
    bool UnlessHeld(const std::string& savepoint, const std::function<void()>& step)
    {
        try {
            step();
        } catch (const FleetError& error) {
            if (error.sqlState() != kUniqueViolation)
                throw;
            m_store.execute("ROLLBACK TO SAVEPOINT " + savepoint);
            return false;
        }
        m_store.execute("RELEASE SAVEPOINT " + savepoint);
        return true;
    }

    // A row the store has already is kept as it is; one it had marked as cleaned is held by
    // this PC again (an equal row came back), so it is live again; its synced_at stays the
    // time it first arrived, which a PC may not change.
    void InsertStagedKeepingHeld()
    {
        m_store.execute("INSERT INTO " + m_storeTable + " AS held (" + m_columns + ") SELECT " + m_columns + " FROM " +
                        m_stage +
                        " ON CONFLICT (machine_key, row_digest, occurrence) DO UPDATE SET cleaned_at = NULL"
                        " WHERE held.cleaned_at IS NOT NULL");
    }

    std::int64_t MarkCleaned(const std::vector<RowKey>& gone)
    {
        if (gone.empty())
            return 0;
        for (std::size_t start = 0; start < gone.size(); start += m_request.batchRows) {
            const std::size_t end = std::min(gone.size(), start + m_request.batchRows);
            const auto [digests, occurrences] = KeyArrays(gone.data() + start, gone.data() + end);
            m_store.execute("UPDATE " + m_storeTable +
                                " SET cleaned_at = now() WHERE machine_key = $1 AND cleaned_at IS NULL AND"
                                " (row_digest, occurrence) IN (SELECT decode(d, 'hex'), o FROM"
                                " unnest($2::text[], $3::integer[]) AS gone(d, o))",
                            {m_request.machineKey, digests, occurrences});
        }
        // Stopped before this, the next sync finds the same rows gone and marks them again,
        // which changes nothing in the store.
        RowKeySet kept = m_ledger.Load(m_name);
        for (const RowKey& key : gone)
            kept.erase(key);
        m_ledger.Replace(m_name, kept);
        return static_cast<std::int64_t>(gone.size());
    }

    StoreConnection& m_store;
    Database& m_file;
    const FleetTable& m_entry;
    const SyncRequest& m_request;
    SyncLedger m_ledger;
    const SyncFaultPoints& m_faults;
    const bool m_straightCopy;
    const char* m_name;
    std::string m_storeTable;
    std::string m_stage;
    std::string m_columns;
    // The open batch: its store transaction, its rows in COPY text, how much of that the
    // server has, and the rows' keys.
    std::optional<StoreConnection::Transaction> m_transaction;
    std::string m_batch;
    std::size_t m_streamed = 0;
    std::vector<RowKey> m_keys;
};

} // namespace

std::int64_t SyncSummary::sent() const
{
    std::int64_t total = 0;
    for (const TableSync& table : tables)
        total += table.sent;
    return total;
}

std::int64_t SyncSummary::repaired() const
{
    std::int64_t total = 0;
    for (const TableSync& table : tables)
        total += table.repair ? table.repair->repaired() : 0;
    return total;
}

std::int64_t SyncSummary::cleaned() const
{
    std::int64_t total = 0;
    for (const TableSync& table : tables)
        total += table.cleaned;
    return total;
}

SyncSummary SyncToFleet(StoreConnection& store, const SyncRequest& request, const SyncFaultPoints& faults)
{
    if (request.batchRows == 0)
        throw FleetError("a sync batch needs at least one row");
    SyncSummary summary;
    std::string target;
    StoreProtection protection;
    try {
        target = FleetStoreId(store) + "/" + request.machineKey;
        CheckFleetTables(store);
        protection = ProtectionOf(store);
        CheckKeyRegistered(store, protection, request.machineKey);
    } catch (const FleetError& error) {
        // A role the store's owner never registered may not even look at the schema.
        if (error.sqlState() != kInsufficientPrivilege)
            throw;
        throw NotRegistered(store.execute("SELECT current_user").text(0, 0), request.machineKey);
    }
    summary.unprotectedStore = !protection.policies;
    // Two syncs of one PC at once (a timer and a scan's own) would each send what the other is
    // sending; the second waits for nothing and says so.
    StoreResult locked = store.execute("SELECT pg_try_advisory_lock(hashtextextended($1, 0))",
                                       {"quernal sync " + request.machineKey});
    if (locked.text(0, 0) != "t")
        throw FleetError("Another sync of this PC's rows (machine key " + request.machineKey +
                         ") is running. Try again when it has ended.");
    // A batch is recorded here as sent once its commit returns, so the commit must be on the
    // server's disk by then: a store that commits without waiting would lose, in a crash,
    // rows that no later sync sends again. Such a store waits for this session's commits.
    store.execute("SELECT set_config('synchronous_commit', 'local', false)"
                  " WHERE current_setting('synchronous_commit') = 'off'");
    // A batch staged on its way in stays in the session's memory for temporary tables, rather
    // than the default 8MB spilling to disk; settable only before the session's first one.
    store.execute("SELECT set_config('temp_buffers', '64MB', false)");
    std::map<AuditDb, Database> files;
    auto fileOf = [&](AuditDb db) -> Database& {
        auto file = files.find(db);
        if (file == files.end()) {
            file = files.emplace(db, OpenAuditDatabase(request.programFolder, db)).first;
            SyncLedger::TakeOverEarlierRecord(file->second);
        }
        return file->second;
    };
    SyncLedger verifyCount(fileOf(FleetTables().front().db), target);
    const int since = verifyCount.SyncsSinceVerify();
    const bool verify =
        request.verify || since == kVerifyUnderWay || (request.verifyEvery > 0 && since + 1 >= request.verifyEvery);
    verifyCount.SetSyncsSinceVerify(verify ? kVerifyUnderWay : since + 1);
    for (const FleetTable& entry : FleetTables()) {
        Database& file = fileOf(entry.db);
        summary.tables.push_back(TableSender(store, file, entry, request, target, faults, !protection.rowSecurity).Run());
        if (verify)
            summary.tables.back().repair = VerifyFleetTable(store, file, entry, request, !protection.ownKeysOnly);
    }
    if (verify)
        verifyCount.SetSyncsSinceVerify(0);
    store.execute("SELECT pg_advisory_unlock(hashtextextended($1, 0))", {"quernal sync " + request.machineKey});
    return summary;
}

} // namespace quernal
