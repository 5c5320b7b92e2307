#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quernal {

// The one way the version-resource reader touches a file: sized reads at offsets, so that
// only the headers, tables and resources it needs are read, never a whole file, and a test or
// the fuzzer can hand it bytes from memory.
class VersionResourceSource {
public:
    virtual ~VersionResourceSource() = default;

    // The length the file had when it was opened; reads never go past it.
    virtual std::uint64_t size() const = 0;
    // Reads exactly `length` bytes; false when the range does not lie inside the file or the
    // read fails.
    virtual bool read(std::uint64_t offset, void* into, std::size_t length) const = 0;

    // The bytes of [offset, offset + length), or nothing when the range is not in the file.
    std::optional<std::vector<std::uint8_t>> readBytes(std::uint64_t offset, std::size_t length) const;

protected:
    bool inRange(std::uint64_t offset, std::size_t length) const;
};

class MemoryResourceSource : public VersionResourceSource {
public:
    MemoryResourceSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void* into, std::size_t length) const override;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// A regular file opened read-only. FIFOs, devices, sockets and folders are refused, so that
// asking for the version of such a name can never block or read a device.
class FileResourceSource : public VersionResourceSource {
public:
    static std::unique_ptr<FileResourceSource> Open(const std::string& realPath);
    ~FileResourceSource() override;
    FileResourceSource(const FileResourceSource&) = delete;
    FileResourceSource& operator=(const FileResourceSource&) = delete;

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void* into, std::size_t length) const override;

private:
    FileResourceSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    int m_fd;
    std::uint64_t m_size;
};

} // namespace quernal
