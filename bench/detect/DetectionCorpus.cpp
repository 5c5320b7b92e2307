/*
 * Generates repeatable benchmark corpora: a seeded std::mt19937 draws the words, separators, date
 * formats and random bytes, so the same size and seed always give the same bytes. MixedCorpus
 * builds its prose pieces by calling CandidateFreeText with seeds drawn from its own generator and
 * wraps some of them with Utf16. WriteRepeated then tiles any generated chunk out to a file of the
 * wanted size.
 */
#include "bench/detect/DetectionCorpus.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace tqxbench {

namespace {

const std::vector<std::string>& Words()
{
    static const std::vector<std::string> words{"the", "audit", "of", "files", "on", "this", "machine", "shows",
                                                "which", "programs", "handle", "their", "numbers", "and", "records",
                                                "in", "a", "table", "with", "columns", "for", "each", "value"};
    return words;
}

} // namespace

std::string Utf16(const std::string& text)
{
    // Each input byte becomes two output bytes, so "ab" becomes "a\0b\0".
    std::string wide;
    wide.reserve(2 * text.size());
    for (const char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

std::string CandidateFreeText(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> word(0, Words().size() - 1);
    std::uniform_int_distribution<int> punctuation(0, 11);
    std::string text;
    // The extra room covers the last word and separator, which may overshoot size before the trim.
    text.reserve(size + 16);
    while (text.size() < size) {
        text += Words()[word(random)];
        const int p = punctuation(random);
        // Separator odds from the 0 to 11 draw: one in twelve ". ", one in twelve ",\n", and
        // otherwise a blank.
        text += p == 0 ? ". " : p == 1 ? ",\n" : " ";
    }
    // Cuts the text to exactly size bytes, possibly in the middle of a word.
    text.resize(size);
    return text;
}

std::string MixedCorpus(std::size_t size, std::uint32_t seed)
{
    static const std::vector<std::string> formats{
        " dd/mm/yy ", " yy-mm-dd ", " mm/dd/yyyy ", " d.m.yy ", " yyyy-mm-dd ", " MM/dd/yy ", "Format(x, \"Short Date\")",
        " Medium Date ", "General Date", " Long Date ", " Date() ", " yearly ", " today ", " copy ", "yyYY"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::size_t> format(0, formats.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string corpus;
    // No piece exceeds about 700 bytes, so 4096 bytes of extra room hold the last overshoot before
    // the trim.
    corpus.reserve(size + 4096);
    while (corpus.size() < size) {
        // Piece odds from the 0 to 9 draw: half are plain prose with a format, three in ten are
        // UTF-16 prose with a format, and two in ten are binary.
        const int k = kind(random);
        if (k < 5) {
            // Prose with a format now and then.
            corpus += CandidateFreeText(600, random());
            corpus += formats[format(random)];
        } else if (k < 8) {
            corpus += Utf16(CandidateFreeText(300, random()) + formats[format(random)]);
        } else {
            // Binary: random bytes with a DOS date read and service calls.
            for (int i = 0; i < 700; ++i)
                corpus += static_cast<char>(byte(random));
            corpus += "\xB4\x2A\xCD\x21";
        }
    }
    corpus.resize(size);
    return corpus;
}

void WriteRepeated(const std::string& path, const std::string& chunk, std::uint64_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uint64_t written = 0;
    while (written < size) {
        // The last part may be a partial chunk: a 4 MiB chunk for 10 MiB writes 4, then 4, then 2
        // MiB.
        const std::uint64_t part = std::min<std::uint64_t>(chunk.size(), size - written);
        out.write(chunk.data(), static_cast<std::streamsize>(part));
        written += part;
    }
    // A failed write leaves the stream in a failed state, so this one check after the loop reports
    // a failure in any of the writes.
    if (!out)
        throw std::runtime_error("cannot write the benchmark corpus " + path);
}

} // namespace tqxbench
