#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace quernal {

// Picks which of the three link texts of a block goes with a finding: 0, 1 or 2 with equal
// chance. Seeded from the system by default; a run seeds one per file from its own seed and
// the file's position in the walk, so that a run can be repeated exactly; tests give a seed to
// get a known sequence.
class LinkIndexSource {
public:
    LinkIndexSource();
    explicit LinkIndexSource(std::uint32_t seed) : m_seed(seed) {}
    LinkIndexSource(std::uint64_t runSeed, std::uint64_t walkPosition);

    int Next();

private:
    std::uint32_t m_seed;
    // Made at the first draw: most files have no finding, and seeding the engine costs more than
    // scanning a small file.
    std::optional<std::mt19937> m_engine;
};

} // namespace quernal
