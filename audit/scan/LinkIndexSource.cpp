#include "audit/scan/LinkIndexSource.h"

namespace quernal {

LinkIndexSource::LinkIndexSource() : m_engine(std::random_device{}()) {}

LinkIndexSource::LinkIndexSource(std::uint64_t runSeed, std::uint64_t walkPosition)
{
    // Every bit of both numbers reaches the engine's whole state, so that neighbouring files
    // and neighbouring seeds draw unrelated sequences.
    std::seed_seq words{static_cast<std::uint32_t>(runSeed), static_cast<std::uint32_t>(runSeed >> 32),
                        static_cast<std::uint32_t>(walkPosition), static_cast<std::uint32_t>(walkPosition >> 32)};
    m_engine.seed(words);
}

int LinkIndexSource::Next()
{
    return std::uniform_int_distribution<int>(0, 2)(m_engine);
}

} // namespace quernal
