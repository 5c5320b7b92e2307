#pragma once

#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/RowKey.h"
#include "audit/store/Database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quernal {

// A local table's rows as the fleet store holds them: their keys, their values as the store
// takes them (valid UTF-8 text, the exact bytes of paths that are not), and a digest of that
// content that the store computes alike from its own columns (ContentDigestSql), so a row
// changed in the store is told from the one this PC holds without sending either.
class StoreRowReader {
public:
    StoreRowReader(Database& file, const FleetTable& entry, const std::string& computerName, std::size_t chunkRows);

    // Reads the next chunk of rows in rowid order, each its own short read (so a running
    // scan's commits wait for it only briefly), calling back once per row. False when this
    // was the last chunk.
    bool readChunk(const std::function<void(const StoreRowReader& row)>& onRow);

    const RowKey& key() const { return m_key; }
    // Appends the row in COPY text, in FleetColumns order, under the machine key.
    void appendCopy(std::string& batch, const std::string& machineKey) const;
    // The digest of the row's content and key, as ContentDigestSql gives it.
    std::int64_t contentDigest() const;

private:
    void readRow(const Statement& read);
    template <typename Sink>
    void visitStoreValues(Sink& sink) const;
    const FleetTable& m_entry;
    std::string m_computerName;   // as the store takes it
    std::size_t m_chunkRows;
    Statement m_read;
    std::int64_t m_lastRowId = 0;
    std::unordered_map<RowDigest, std::int64_t, RowDigestHash> m_occurrences;
    std::vector<std::optional<std::string>> m_values;
    RowKey m_key;
};

// Row keys as two array parameters of a statement, hex digests and occurrences, for
// "(row_digest, occurrence) IN (SELECT decode(d, 'hex'), o FROM unnest($n::text[], $m::integer[]) AS k(d, o))".
std::pair<std::string, std::string> KeyArrays(const RowKey* begin, const RowKey* end);

// An SQL expression over a fleet table's columns with the digest StoreRowReader::contentDigest
// gives for the same row (bigint).
std::string ContentDigestSql(const FleetTable& entry);

} // namespace quernal
