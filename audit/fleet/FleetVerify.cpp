/*
 * Checks one fleet table against the store and repairs the store. TableVerifier sizes the buckets
 * from the local row count, sums the local rows per bucket, asks the store for the same sums and
 * keeps the buckets that differ. For those buckets it fetches the store's row keys with their
 * content digests and cleaned marks. It then walks the local rows again and sorts each one into
 * resent, changed or unmarked, and counts what only the store holds. Repair stages the rows in a
 * session temporary table, inserts them, may rewrite changed content and clears cleaned marks, all
 * in one transaction.
 */
#include "audit/fleet/FleetVerify.h"

#include "audit/fleet/StoreConnection.h"
#include "audit/fleet/StoreRows.h"

#include <map>
#include <set>
#include <unordered_map>

namespace quernal {

namespace {

// Rows per bucket that a disagreeing bucket sends across in full, at most.
constexpr std::int64_t kBucketRows = 512;

// One bucket's row count and the XOR of its rows' content digests; a bucket agrees only when both
// values match.
struct BucketSum {
    std::int64_t rows = 0;
    std::int64_t digest = 0;
    bool operator==(const BucketSum&) const = default;
};

// A store row's content digest and whether its cleaned_at is set.
struct StoredRow {
    std::int64_t digest;
    bool cleaned;
};

class TableVerifier {
public:
    TableVerifier(StoreConnection& store, Database& file, const FleetTable& entry, const SyncRequest& request,
                  bool mayRewrite)
        : m_store(store), m_file(file), m_entry(entry), m_request(request), m_mayRewrite(mayRewrite),
          m_table(FleetTableName(entry)),
          m_stage("pg_temp." + QuotedIdentifier("stage_" + FleetName(entry.local->name)))
    {
    }

    TableRepair Run()
    {
        // Sets m_bits first; every bucket number below depends on it.
        ChooseBuckets();
        const std::set<int> disagreeing = DisagreeingBuckets(LocalSums());
        // Equal sums in every bucket mean no row keys cross the network and nothing is repaired.
        if (disagreeing.empty())
            return {};
        std::unordered_map<RowKey, StoredRow, RowKeyHash> stored = StoredRows(disagreeing);
        TableRepair repair;
        std::string resend;   // COPY text of the rows to send again or rewrite
        std::vector<RowKey> unmark;
        // A second full local scan. ForEachLocalRow builds a fresh reader, so occurrences count
        // from zero again and match the keys of the first scan.
        ForEachLocalRow([&](const StoreRowReader& row) {
            if (!disagreeing.count(BucketOf(row.key())))
                return;
            const auto found = stored.find(row.key());
            // A local row whose key the store lacks, cleaned or live, is sent again.
            if (found == stored.end()) {
                ++repair.resent;
                row.appendCopy(resend, m_request.machineKey);
                return;
            }
            // A row this PC still holds but the store marked cleaned has its mark cleared; if its
            // content also differs, it is resent as well.
            if (found->second.cleaned) {
                ++repair.unmarked;
                unmark.push_back(row.key());
            }
            if (found->second.digest != row.contentDigest()) {
                ++repair.changed;
                row.appendCopy(resend, m_request.machineKey);
            }
            // Erasing matched keys leaves in stored only the rows this PC does not hold.
            stored.erase(found);
        });
        // Of those, only live rows count as foreign; cleaned rows the PC no longer has are left
        // alone.
        for (const auto& [key, row] : stored)
            repair.foreign += row.cleaned ? 0 : 1;
        repair.rewritten = m_mayRewrite;
        // The rewrite runs only when some content differs and the role allows it. Otherwise
        // changed rows go through the insert, which skips existing keys, and are only counted.
        Repair(resend, unmark, repair.changed > 0 && m_mayRewrite);
        return repair;
    }

private:
    void ChooseBuckets()
    {
        Statement count = m_file.prepare("SELECT count(*) FROM " + QuotedIdentifier(m_entry.local->name));
        count.step();
        const std::int64_t rows = count.columnInteger(0);
        // Adds one bit while a bucket would still average more than kBucketRows rows, up to 16
        // bits. For 100000 rows, 100000>>7 is 781, which is over 512, so m_bits becomes 8 (256
        // buckets of about 390 rows). For 512 rows or fewer it stays 0 and all rows fall in bucket
        // 0.
        while (m_bits < 16 && (rows >> m_bits) > kBucketRows)
            ++m_bits;
    }

    // The bucket of a key: the first m_bits bits of its digest.
    int BucketOf(const RowKey& key) const { return (key.digest[0] << 8 | key.digest[1]) >> (16 - m_bits); }

    // The same bucket number as BucketOf, computed by the server from the bytea row_digest, so
    // both sides group rows alike.
    std::string BucketSql() const
    {
        return "(((get_byte(row_digest, 0) << 8) | get_byte(row_digest, 1)) >> " + std::to_string(16 - m_bits) + ")";
    }

    // Calls readChunk until it reports the last chunk; batchRows sets the chunk size.
    void ForEachLocalRow(const std::function<void(const StoreRowReader& row)>& onRow)
    {
        StoreRowReader reader(m_file, m_entry, m_request.computerName, m_request.batchRows);
        while (reader.readChunk(onRow)) {
        }
    }

    std::map<int, BucketSum> LocalSums()
    {
        std::map<int, BucketSum> sums;
        ForEachLocalRow([&](const StoreRowReader& row) {
            BucketSum& sum = sums[BucketOf(row.key())];
            ++sum.rows;
            sum.digest ^= row.contentDigest();
        });
        return sums;
    }

    std::set<int> DisagreeingBuckets(const std::map<int, BucketSum>& local)
    {
        // Only live rows (cleaned_at IS NULL) enter the store's sums, so a row the store marked
        // cleaned counts as missing and its bucket disagrees.
        StoreResult result = m_store.execute("SELECT " + BucketSql() + ", count(*), bit_xor(" +
                                                 ContentDigestSql(m_entry) + ") FROM " + m_table +
                                                 " WHERE machine_key = $1 AND cleaned_at IS NULL GROUP BY 1",
                                             {m_request.machineKey});
        std::map<int, BucketSum> stored;
        for (int row = 0; row < result.rows(); ++row)
            stored[std::stoi(result.text(row, 0))] = {std::stoll(result.text(row, 1)), std::stoll(result.text(row, 2))};
        std::set<int> disagreeing;
        for (const auto& [bucket, sum] : local) {
            const auto other = stored.find(bucket);
            if (other == stored.end() || !(other->second == sum))
                disagreeing.insert(bucket);
        }
        // A bucket present only in the store also disagrees: it holds rows under this key that the
        // PC does not have.
        for (const auto& [bucket, sum] : stored) {
            if (!local.count(bucket))
                disagreeing.insert(bucket);
        }
        return disagreeing;
    }

    // Every row of the buckets under this key, cleaned or not.
    std::unordered_map<RowKey, StoredRow, RowKeyHash> StoredRows(const std::set<int>& buckets)
    {
        // Builds an array literal such as {3,17,200}, which is sent as text and cast to integer[]
        // by the server.
        std::string list = "{";
        for (int bucket : buckets)
            list += (list.size() > 1 ? "," : "") + std::to_string(bucket);
        // Cleaned rows are fetched too, so Run can tell a cleaned row the PC still holds (to
        // unmark) from one it no longer has.
        StoreResult result = m_store.execute("SELECT encode(row_digest, 'hex'), occurrence, " +
                                                 ContentDigestSql(m_entry) + ", cleaned_at IS NOT NULL FROM " +
                                                 m_table + " WHERE machine_key = $1 AND " + BucketSql() +
                                                 " = ANY($2::integer[])",
                                             {m_request.machineKey, list + "}"});
        std::unordered_map<RowKey, StoredRow, RowKeyHash> rows;
        for (int row = 0; row < result.rows(); ++row) {
            RowKey key;
            // A digest that is not 32 lower-case hex digits is skipped, so that row takes part in
            // no comparison.
            if (!DigestFromHex(result.text(row, 0), key.digest))
                continue;
            key.occurrence = std::stoll(result.text(row, 1));
            // PostgreSQL prints a boolean as t or f in text results.
            rows[key] = {std::stoll(result.text(row, 2)), result.text(row, 3) == "t"};
        }
        return rows;
    }

    void Repair(const std::string& resend, const std::vector<RowKey>& unmark, bool rewrite)
    {
        // Any throw before commit leaves the transaction open, and its destructor rolls back, so
        // the store keeps none of this table's repair.
        StoreConnection::Transaction transaction(m_store);
        if (!resend.empty()) {
            std::string columns;
            for (const std::string& column : FleetColumns(m_entry))
                columns += (columns.empty() ? "" : ", ") + QuotedIdentifier(column);
            // The stage copies the table's columns but no rows. It lives in this session's
            // pg_temp, is created once per session, and ON COMMIT DELETE ROWS empties it at every
            // commit.
            m_store.execute("CREATE TEMP TABLE IF NOT EXISTS " + m_stage + " ON COMMIT DELETE ROWS AS SELECT " +
                            columns + " FROM " + m_table + " WITH NO DATA");
            m_store.copyIn("COPY " + m_stage + " (" + columns + ") FROM STDIN", resend);
            // A key already in the store keeps its row untouched, so changed content reaches the
            // store only through the rewrite.
            m_store.execute("INSERT INTO " + m_table + " (" + columns + ") SELECT " + columns + " FROM " + m_stage +
                            " ON CONFLICT (machine_key, row_digest, occurrence) DO NOTHING");
            // Must follow the COPY, because the rewrite reads the staged rows.
            if (rewrite)
                m_store.execute(RewriteSql());
        }
        if (!unmark.empty()) {
            // Hex digests and occurrences as two array texts, which the server unnests in pairs.
            const auto [digests, occurrences] = KeyArrays(unmark.data(), unmark.data() + unmark.size());
            m_store.execute("UPDATE " + m_table +
                                " SET cleaned_at = NULL WHERE machine_key = $1 AND (row_digest, occurrence) IN"
                                " (SELECT decode(d, 'hex'), o FROM unnest($2::text[], $3::integer[]) AS k(d, o))",
                            {m_request.machineKey, digests, occurrences});
        }
        transaction.commit();
    }

    // The staged rows' content over the store's rows of the same keys.
    std::string RewriteSql() const
    {
        const std::vector<std::string> columns = FleetColumns(m_entry);
        std::string set;
        // Starts at index 3, past machine_key, row_digest and occurrence, which serve as the match
        // keys below.
        for (std::size_t i = 3; i < columns.size(); ++i) {
            const std::string column = QuotedIdentifier(columns[i]);
            set += (set.empty() ? "" : ", ") + column + " = staged." + column;
        }
        return "UPDATE " + m_table + " AS held SET " + set + " FROM " + m_stage +
               " AS staged WHERE held.machine_key = staged.machine_key AND held.row_digest = staged.row_digest"
               " AND held.occurrence = staged.occurrence";
    }

    StoreConnection& m_store;
    Database& m_file;
    const FleetTable& m_entry;
    const SyncRequest& m_request;
    const bool m_mayRewrite;
    const std::string m_table;
    const std::string m_stage;
    int m_bits = 0;
};

} // namespace

TableRepair VerifyFleetTable(StoreConnection& store, Database& file, const FleetTable& entry,
                             const SyncRequest& request, bool mayRewrite)
{
    return TableVerifier(store, file, entry, request, mayRewrite).Run();
}

} // namespace quernal
