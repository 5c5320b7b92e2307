#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quernal {

using RowDigest = std::array<unsigned char, 16>;

// What identifies a local row in the fleet store: a digest of its fields and which of the
// rows with that digest it is, counted in rowid order. Rowids cannot serve: they are reused
// once rows are deleted, and a rescan deletes and rewrites a file's rows.
struct RowKey {
    RowDigest digest{};
    std::int64_t occurrence = 0;
    bool operator==(const RowKey&) const = default;
};

struct RowDigestHash {
    std::size_t operator()(const RowDigest& digest) const
    {
        std::size_t value = 0;
        std::memcpy(&value, digest.data(), sizeof value);
        return value;
    }
};

struct RowKeyHash {
    std::size_t operator()(const RowKey& key) const
    {
        return RowDigestHash()(key.digest) ^ static_cast<std::size_t>(key.occurrence) * 0x9E3779B97F4A7C15ULL;
    }
};

using RowKeySet = std::unordered_set<RowKey, RowKeyHash>;

// Builds the digest of one row from its fields in order; a NULL differs from every text.
class RowDigestBuilder {
public:
    RowDigestBuilder();
    void addNull();
    void addText(std::string_view text);
    RowDigest finish();

private:
    crypto_generichash_state m_state;
};

std::string DigestHex(const RowDigest& digest);
// Any bytes as lower-case hex digits.
std::string HexOf(std::string_view bytes);
// False when the text is not 32 hex digits.
bool DigestFromHex(std::string_view hex, RowDigest& digest);

} // namespace quernal
