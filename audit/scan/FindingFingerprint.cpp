/*
 * Gives each finding of a file's report a fingerprint, in the order of report.findings. For each
 * finding it builds a recipe from the plain path, the rule id and up to 32 bytes of the file on
 * either side of the finding. It hashes the recipe with libsodium's generic hash into 32 hex
 * digits. The file is opened once and its stream is reused for every finding, so each read first
 * clears the stream's state and then seeks.
 */
#include "audit/scan/FindingFingerprint.h"

#include "audit/scan/SarifLog.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace quernal {

namespace {

constexpr std::int64_t kContextBytes = 32;

// The bytes of the file from `from` for up to `count` bytes; fewer at its end, none when it
// cannot be read.
std::string ReadBytes(std::ifstream& file, std::int64_t from, std::int64_t count)
{
    // Sized for the whole request, then cut to what was read. Example: from 40 with count 74 in a
    // 50-byte file reads 10 bytes, so 10 are kept.
    std::string bytes(static_cast<std::size_t>(count), '\0');
    // A short read sets eof and fail bits; without clearing them, the seek and read for a later
    // finding would do nothing.
    file.clear();
    file.seekg(from);
    file.read(bytes.data(), count);
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

std::string HexHash(const std::string& text)
{
    // A 16-byte unkeyed digest, written as two lowercase hex digits per byte, so 32 characters.
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
    std::string hex;
    char digits[3];
    for (unsigned char byte : hash) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

} // namespace

std::vector<std::string> FindingFingerprints(const FileReport& report)
{
    std::ifstream file(report.path, std::ios::binary);
    std::map<std::string, int> seen;
    std::vector<std::string> fingerprints;
    for (const LoggedFinding& finding : report.findings) {
        const FindingSite& site = finding.site;
        // The window starts 32 bytes before the finding but never before offset 0. Example: offset
        // 100, length 10 gives bytes 68 to 142; offset 10 gives bytes 0 to 52. A finding without a
        // length counts as length 0.
        const std::int64_t from = std::max<std::int64_t>(site.byteOffset - kContextBytes, 0);
        const std::int64_t to = site.byteOffset + site.byteLength.value_or(0) + kContextBytes;
        std::string recipe = PlainPath(report.path);
        // NUL separators keep path and rule from running into each other, so different pairs
        // cannot join into the same text.
        recipe += '\0';
        recipe += RuleId(site.rule);
        recipe += '\0';
        if (file)
            recipe += ReadBytes(file, from, to - from);
        std::string fingerprint = HexHash(recipe);
        // Counting is keyed on the bare hash. The first finding keeps it unchanged, the second
        // equal one gets ":2", the third ":3".
        if (const int occurrence = ++seen[fingerprint]; occurrence > 1)
            fingerprint += ':' + std::to_string(occurrence);
        fingerprints.push_back(std::move(fingerprint));
    }
    return fingerprints;
}

} // namespace quernal
