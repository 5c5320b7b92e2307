#pragma once

#include "audit/fleet/RowKey.h"
#include "audit/store/Database.h"

#include <string>
#include <vector>

namespace quernal {

// The record in a local file (its FleetSent table) of which of the file's rows one fleet
// store holds for one machine key. It is written only after the store has committed the
// rows, so after any interruption it names no row the store lacks; rows sent but not yet
// recorded are sent again and the store keeps one of each.
class SyncLedger {
public:
    // target: the store's identity and the machine key, so another store or key starts afresh.
    SyncLedger(Database& file, std::string target) : m_file(file), m_target(std::move(target)) {}

    RowKeySet Load(const char* table);
    void Record(const char* table, const std::vector<RowKey>& keys);
    void Forget(const char* table, const std::vector<RowKey>& keys);

private:
    void Change(const char* sql, const char* table, const std::vector<RowKey>& keys);
    Database& m_file;
    std::string m_target;
};

} // namespace quernal
