#include "audit/scan/LinkIndexSource.h"

namespace quernal {

LinkIndexSource::LinkIndexSource() : m_engine(std::random_device{}()) {}

int LinkIndexSource::Next()
{
    return std::uniform_int_distribution<int>(0, 2)(m_engine);
}

} // namespace quernal
