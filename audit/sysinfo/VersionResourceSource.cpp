/*
 * Implements the checked reads that every source shares, plus two concrete sources: one over a
 * caller's memory buffer and one over a regular file opened by descriptor. readBytes and both read
 * overrides test the range with inRange against size() before touching any data, so a failed range
 * check never copies a single byte. A FileResourceSource can only be made through Open, and it
 * holds the descriptor until its destructor closes it.
 */
#include "audit/sysinfo/VersionResourceSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quernal {

bool VersionResourceSource::inRange(std::uint64_t offset, std::size_t length) const
{
    const std::uint64_t total = size();
    // The test subtracts instead of adding offset and length, so large values cannot wrap round:
    // with total 100, offset 90 and length 20 it asks whether 20 <= 10, which is false. Offset 100
    // with length 0 is in range, and an offset past the end fails the first test before the
    // subtraction could underflow.
    return offset <= total && length <= total - offset;
}

std::optional<std::vector<std::uint8_t>> VersionResourceSource::readBytes(std::uint64_t offset,
                                                                          std::size_t length) const
{
    if (!inRange(offset, length))
        return std::nullopt;
    // A zero-length request gives an empty vector without calling read, because data() of an empty
    // vector may be null.
    std::vector<std::uint8_t> bytes(length);
    if (length > 0 && !read(offset, bytes.data(), length))
        return std::nullopt;
    return bytes;
}

bool MemoryResourceSource::read(std::uint64_t offset, void* into, std::size_t length) const
{
    if (!inRange(offset, length))
        return false;
    if (length > 0)
        std::memcpy(into, m_data + offset, length);
    return true;
}

std::unique_ptr<FileResourceSource> FileResourceSource::Open(const std::string& realPath)
{
    // O_NONBLOCK keeps open() from waiting on a FIFO before fstat() can refuse it.
    const int fd = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    // A negative st_size is refused here, before the cast to unsigned below would turn it into a
    // huge size.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileResourceSource>(
        new FileResourceSource(fd, static_cast<std::uint64_t>(info.st_size)));
}

FileResourceSource::~FileResourceSource()
{
    ::close(m_fd);
}

bool FileResourceSource::read(std::uint64_t offset, void* into, std::size_t length) const
{
    if (!inRange(offset, length))
        return false;
    auto* out = static_cast<char*>(into);
    while (length > 0) {
        // pread takes the offset with each call and moves no file position, so a const source can
        // read at any offset. A short read goes round the loop again for the rest.
        const ssize_t got = ::pread(m_fd, out, length, static_cast<off_t>(offset));
        // A read cut short by a signal is retried with the same offset and length.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;   // an error, or the file shrank since it was opened
        out += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace quernal
