/*
 * Keeps, in a local database file, which rows each fleet target has received. Row keys are packed
 * into blobs of at most 5000 keys, one blob per FleetSentKeys row. Load merges every blob of a
 * target and table into one set. Record appends blobs in one transaction; Replace deletes the
 * table's blobs and writes the given set in the same transaction. The row under table name ""
 * holds the sync count as decimal text, not packed keys. TakeOverEarlierRecord converts the older
 * one-row-per-key table and drops it.
 */
#include "audit/fleet/SyncLedger.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace quernal {

namespace {

// A packed key: the digest, then the occurrence in four bytes, least significant first.
constexpr std::size_t kPackedKeySize = RowDigest().size() + 4;
// Keys per packed row when a whole record is written at once.
constexpr std::size_t kKeysPerRow = 5000;

// The occurrence is cut to 32 bits and written least significant byte first. Occurrence 258
// becomes bytes 02 01 00 00 after the digest.
void AppendPacked(std::string& packed, const RowKey& key)
{
    packed.append(reinterpret_cast<const char*>(key.digest.data()), key.digest.size());
    const auto occurrence = static_cast<std::uint32_t>(key.occurrence);
    for (int i = 0; i < 4; ++i)
        packed += static_cast<char>(occurrence >> (8 * i));
}

// A damaged tail only makes its rows go out again, which the store takes as repeats.
void AddUnpacked(std::string_view packed, RowKeySet& keys)
{
    // Only whole keys are read. Bytes past the last multiple of kPackedKeySize are skipped.
    for (std::size_t at = 0; at + kPackedKeySize <= packed.size(); at += kPackedKeySize) {
        RowKey key;
        std::copy_n(packed.data() + at, key.digest.size(), key.digest.data());
        std::uint32_t occurrence = 0;
        // Each byte goes through unsigned char so a byte above 0x7F is not sign-extended where
        // char is signed.
        for (int i = 0; i < 4; ++i)
            occurrence |= static_cast<std::uint32_t>(static_cast<unsigned char>(packed[at + key.digest.size() + i]))
                          << (8 * i);
        key.occurrence = occurrence;
        keys.insert(key);
    }
}

void Insert(Database& file, const std::string& target, const char* table, const std::string& packed)
{
    file.statement("INSERT INTO FleetSentKeys (Target, TableName, Keys) VALUES (?1, ?2, ?3)")
        .bindText(1, target)
        .bindText(2, table)
        .bindBlob(3, packed)
        .run();
}

template <typename Keys>
void InsertAll(Database& file, const std::string& target, const char* table, const Keys& keys)
{
    std::string packed;
    for (const RowKey& key : keys) {
        AppendPacked(packed, key);
        // A blob is written as soon as it holds exactly kKeysPerRow keys. So 12000 keys give blobs
        // of 5000, 5000 and 2000.
        if (packed.size() == kKeysPerRow * kPackedKeySize) {
            Insert(file, target, table, packed);
            packed.clear();
        }
    }
    if (!packed.empty())
        Insert(file, target, table, packed);
}

} // namespace

void SyncLedger::TakeOverEarlierRecord(Database& file)
{
    if (!file.hasTable("FleetSent"))
        return;
    // The new packed rows and the DROP TABLE commit together in this one transaction.
    Database::Transaction transaction(file);
    std::map<std::pair<std::string, std::string>, std::vector<RowKey>> records;
    Statement earlier = file.prepare("SELECT Target, TableName, Digest, Occurrence FROM FleetSent");
    while (earlier.step()) {
        RowKey key;
        // A damaged entry only makes its row go out again, which the store takes as a repeat.
        if (!DigestFromHex(earlier.columnText(2), key.digest))
            continue;
        key.occurrence = earlier.columnInteger(3);
        // Keys are grouped by target and table name, so each pair gets blobs of its own.
        records[{earlier.columnText(0), earlier.columnText(1)}].push_back(key);
    }
    for (const auto& [owner, keys] : records)
        InsertAll(file, owner.first, owner.second.c_str(), keys);
    file.execute("DROP TABLE FleetSent");
    transaction.commit();
}

RowKeySet SyncLedger::Load(const char* table)
{
    RowKeySet keys;
    Statement query = m_file.prepare("SELECT Keys FROM FleetSentKeys WHERE Target = ?1 AND TableName = ?2");
    query.bindText(1, m_target).bindText(2, table);
    while (query.step())
        AddUnpacked(query.columnBlob(0), keys);
    return keys;
}

void SyncLedger::Record(const char* table, const std::vector<RowKey>& keys)
{
    Database::Transaction transaction(m_file);
    InsertAll(m_file, m_target, table, keys);
    transaction.commit();
}

void SyncLedger::Replace(const char* table, const RowKeySet& keys)
{
    Database::Transaction transaction(m_file);
    m_file.statement("DELETE FROM FleetSentKeys WHERE Target = ?1 AND TableName = ?2")
        .bindText(1, m_target)
        .bindText(2, table)
        .run();
    InsertAll(m_file, m_target, table, keys);
    transaction.commit();
}

int SyncLedger::SyncsSinceVerify()
{
    Statement query = m_file.prepare("SELECT Keys FROM FleetSentKeys WHERE Target = ?1 AND TableName = ''");
    query.bindText(1, m_target);
    if (!query.step())
        return 0;
    const std::string count = query.columnBlob(0);
    // The count is read back from decimal text, so kVerifyUnderWay round-trips as "-1". A missing
    // row or empty blob reads as 0.
    return count.empty() ? 0 : std::atoi(count.c_str());
}

void SyncLedger::SetSyncsSinceVerify(int syncs)
{
    Database::Transaction transaction(m_file);
    m_file.statement("DELETE FROM FleetSentKeys WHERE Target = ?1 AND TableName = ''").bindText(1, m_target).run();
    // The count is stored as decimal text in the Keys blob. The delete before it leaves at most
    // one such row per target.
    Insert(m_file, m_target, "", std::to_string(syncs));
    transaction.commit();
}

} // namespace quernal
