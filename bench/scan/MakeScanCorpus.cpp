// Writes a folder tree of generated files for timing whole scan runs: prose with dates here
// and there, program text dense with date formats, UTF-16 text and binary, in files of 4 KiB
// to 4 MiB spread over nested folders, as a disk holds them.
//
//   make_scan_corpus FOLDER MEGABYTES

#include "bench/detect/DetectionCorpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace {

std::string SparseText(std::size_t size, std::uint32_t seed)
{
    // Long prose with a short passage of date usage every 256 KiB.
    std::string text = tqxbench::CandidateFreeText(size, seed);
    for (std::size_t at = 0; at + 2048 < size; at += 256 * 1024)
        text.replace(at, 2048, tqxbench::MixedCorpus(2048, seed + static_cast<std::uint32_t>(at)));
    return text;
}

std::string Binary(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_scan_corpus FOLDER MEGABYTES\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::uint64_t total = std::strtoull(argv[2], nullptr, 10) * 1024 * 1024;
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> scale(12.0, 22.0);   // 4 KiB .. 4 MiB, log-uniform
    std::uint64_t written = 0;
    for (int n = 0; written < total; ++n) {
        const auto size = static_cast<std::size_t>(std::min<double>(std::exp2(scale(random)), double(total - written)));
        const std::uint32_t seed = random();
        const int k = kind(random);
        std::string content;
        const char* extension;
        if (k < 4) {
            content = SparseText(size, seed);
            extension = ".txt";
        } else if (k < 7) {
            content = Binary(size, seed);
            extension = ".dll";
        } else if (k < 9) {
            content = tqxbench::MixedCorpus(size, seed);
            extension = ".bas";
        } else {
            content = tqxbench::Utf16(SparseText(size / 2, seed));
            extension = ".ini";
        }
        const std::filesystem::path folder = root / ("d" + std::to_string(n % 7)) / ("e" + std::to_string(n % 5));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / ("f" + std::to_string(n) + extension), std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        written += content.size();
    }
    std::cout << written << " bytes written under " << root.string() << "\n";
    return 0;
}
