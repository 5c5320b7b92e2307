#include "audit/detect/LinkIndexSource.h"

namespace quernal {

LinkIndexSource::LinkIndexSource() : m_seed(std::random_device{}()) {}

namespace {

// One step of the SplitMix64 generator: every bit of the input reaches every bit of the output.
std::uint64_t Mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15u;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

} // namespace

LinkIndexSource::LinkIndexSource(std::uint64_t runSeed, std::uint64_t walkPosition)
    // Neighbouring files and neighbouring seeds draw unrelated sequences; seeding from one
    // number costs a file little, unlike a seed sequence.
    : m_seed(static_cast<std::uint32_t>(Mix(runSeed ^ Mix(walkPosition))))
{
}

int LinkIndexSource::Next()
{
    if (!m_engine)
        m_engine.emplace(m_seed);
    return std::uniform_int_distribution<int>(0, 2)(*m_engine);
}

} // namespace quernal
