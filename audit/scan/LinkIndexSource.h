#pragma once

#include <cstdint>
#include <random>

namespace quernal {

// Picks which of the three link texts of a block goes with a finding: 0, 1 or 2 with equal
// chance. Seeded from the system by default; a run seeds one per file from its own seed and
// the file's position in the walk, so that a run can be repeated exactly; tests give a seed to
// get a known sequence.
class LinkIndexSource {
public:
    LinkIndexSource();
    explicit LinkIndexSource(std::uint32_t seed) : m_engine(seed) {}
    LinkIndexSource(std::uint64_t runSeed, std::uint64_t walkPosition);

    int Next();

private:
    std::mt19937 m_engine;
};

} // namespace quernal
