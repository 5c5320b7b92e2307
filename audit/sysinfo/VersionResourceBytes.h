#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quernal {

// Little-endian reads from a buffer, each checked against its end: the parsers of the
// executable formats ask has() before every field they read.
class VersionResourceBytes {
public:
    VersionResourceBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit VersionResourceBytes(const std::vector<std::uint8_t>& bytes)
        : m_data(bytes.data()), m_size(bytes.size()) {}

    std::size_t size() const { return m_size; }
    const std::uint8_t* data() const { return m_data; }
    bool has(std::size_t offset, std::size_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    std::uint8_t u8(std::size_t offset) const { return m_data[offset]; }
    std::uint16_t le16(std::size_t offset) const
    {
        return static_cast<std::uint16_t>(m_data[offset] | (m_data[offset + 1] << 8));
    }
    std::uint32_t le32(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(le16(offset)) |
               (static_cast<std::uint32_t>(le16(offset + 2)) << 16);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace quernal
