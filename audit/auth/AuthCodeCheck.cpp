/*
 * Checks an authorisation code against a stored password hash. ParseArgon2id splits the argon2id
 * text form into its cost numbers, salt and digest. A one-lane hash is then recomputed through the
 * argon2 library, which gets its working memory from BorrowForHash and gives it back through
 * ReturnFromHash, so that memory comes from and returns to the store's pool. Any text that does
 * not parse, has another lane count or comes with a code too long for a 32-bit length goes to
 * libsodium's own verifier instead.
 */
#include "audit/auth/AuthCodeCheck.h"

#include "audit/store/SqliteMemory.h"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

namespace quernal {

namespace {

// What the text form "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<digest>" holds, the
// salt and digest in base64 without padding.
struct Argon2idHash {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 0;
    // The salt and digest have 64 bytes each. A longer salt or digest does not fit, so TakeBase64
    // fails and the hash goes to libsodium.
    std::array<std::uint8_t, 64> salt{};
    std::size_t saltBytes = 0;
    std::array<std::uint8_t, 64> digest{};
    std::size_t digestBytes = 0;
};

// Consumes the prefix only when the text starts with it; on false the text is left as it was.
bool Take(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Reads a decimal number into a 32-bit value; no digit at all, or a value above UINT32_MAX, fails.
// From "19456,t=2" it takes 19456 and leaves ",t=2".
bool TakeNumber(std::string_view& text, std::uint32_t& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// The bytes up to the next '$' or the end; false when they are not base64 or do not fit.
template <std::size_t N>
bool TakeBase64(std::string_view& text, std::array<std::uint8_t, N>& bytes, std::size_t& length)
{
    // With no '$' left, find gives npos, and the minimum makes the rest of the text the segment.
    const std::size_t size = std::min(text.find('$'), text.size());
    const char* stop = nullptr;
    // stop must land at the segment's end, so a character outside the base64 alphabet fails the
    // parse instead of ending the decode early.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), size, nullptr, &length, &stop,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || stop != text.data() + size)
        return false;
    text.remove_prefix(size);
    return true;
}

// The text must match in full: another variant or version, a missing field or trailing text gives
// nullopt.
std::optional<Argon2idHash> ParseArgon2id(std::string_view text)
{
    Argon2idHash hash;
    if (!Take(text, "$argon2id$v=19$m=") || !TakeNumber(text, hash.memoryKiB) || !Take(text, ",t=")
        || !TakeNumber(text, hash.passes) || !Take(text, ",p=") || !TakeNumber(text, hash.lanes)
        || !Take(text, "$") || !TakeBase64(text, hash.salt, hash.saltBytes) || !Take(text, "$")
        || !TakeBase64(text, hash.digest, hash.digestBytes) || !text.empty())
        return std::nullopt;
    return hash;
}

// Matches argon2's allocation callback, returning ARGON2_MEMORY_ALLOCATION_ERROR when the pool
// gives nothing.
int BorrowForHash(std::uint8_t** memory, std::size_t bytes)
{
    *memory = static_cast<std::uint8_t*>(BorrowStoreMemory(bytes));
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void ReturnFromHash(std::uint8_t* memory, std::size_t)
{
    ReturnStoreMemory(memory);
}

} // namespace

bool AuthCodeMatches(const std::string& storedHash, std::string_view code)
{
    std::optional<Argon2idHash> hash = ParseArgon2id(storedHash);
    // Only the parsed one-lane form is computed here. A nonzero result from libsodium counts as no
    // match.
    if (!hash || hash->lanes != 1 || code.size() > UINT32_MAX)
        return crypto_pwhash_str_verify(storedHash.c_str(), code.data(), code.size()) == 0;

    std::array<std::uint8_t, 64> computed{};
    argon2_context context{};
    context.out = computed.data();
    // The output length is the stored digest's length, so the two digests compared have the same
    // length.
    context.outlen = static_cast<std::uint32_t>(hash->digestBytes);
    // Only read: the flag that would have the library clear the code is not set.
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(code.data()));
    context.pwdlen = static_cast<std::uint32_t>(code.size());
    context.salt = hash->salt.data();
    context.saltlen = static_cast<std::uint32_t>(hash->saltBytes);
    context.t_cost = hash->passes;
    context.m_cost = hash->memoryKiB;
    context.lanes = 1;
    context.threads = 1;
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = BorrowForHash;
    context.free_cbk = ReturnFromHash;
    context.flags = ARGON2_DEFAULT_FLAGS;
    // The library compares the digests in constant time and clears its memory before giving it back.
    const bool matches =
        argon2_verify_ctx(&context, reinterpret_cast<const char*>(hash->digest.data()), Argon2_id) == ARGON2_OK;
    // The computed digest is cleared from the stack before returning.
    sodium_memzero(computed.data(), computed.size());
    return matches;
}

} // namespace quernal
