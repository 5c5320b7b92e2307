/*
 * Builds 16-byte row digests with libsodium's generic hash over tagged, length-prefixed fields,
 * and converts digests to and from lower-case hex.
 */
#include "audit/fleet/RowKey.h"

namespace quernal {

RowDigestBuilder::RowDigestBuilder()
{
    // An unkeyed hash with its output length set to RowDigest's 16 bytes; finish asks for the same
    // length.
    crypto_generichash_init(&m_state, nullptr, 0, RowDigest().size());
}

void RowDigestBuilder::addNull()
{
    // Tag 0 marks NULL, while text starts with tag 1, so a NULL never hashes like any text, not
    // even the empty one.
    const unsigned char tag = 0;
    crypto_generichash_update(&m_state, &tag, 1);
}

void RowDigestBuilder::addText(std::string_view text)
{
    // The tag and length keep ("ab", "c") apart from ("a", "bc").
    unsigned char head[9] = {1};
    const std::uint64_t length = text.size();
    // The length goes in little-endian order: "ab" gives the head 01 02 00 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        head[1 + i] = static_cast<unsigned char>(length >> (8 * i));
    crypto_generichash_update(&m_state, head, sizeof head);
    crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

RowDigest RowDigestBuilder::finish()
{
    RowDigest digest;
    crypto_generichash_final(&m_state, digest.data(), digest.size());
    return digest;
}

std::string DigestHex(const RowDigest& digest)
{
    return HexOf(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string HexOf(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        // High nibble first: the byte 0x3F gives "3f".
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

bool DigestFromHex(std::string_view hex, RowDigest& digest)
{
    // Only exactly 32 digits fill a 16-byte digest; upper-case letters also return false.
    if (hex.size() != digest.size() * 2)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = nibble(hex[2 * i]), low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        digest[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

} // namespace quernal
