#include "audit/scan/ScanFile.h"

#include "audit/detect/DateKeywords.h"
#include "audit/detect/TwoDigitYearScan.h"
#include "audit/scan/DosDateCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quernal {

namespace {

constexpr std::size_t kTailShown = 3000;

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const FileLocation& location)
        : m_fd(location.fd >= 0
                   ? location.fd
                   : ::openat(location.folderFd, location.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)),
          m_owned(location.fd < 0)
    {
    }
    ~ReadOnlyFile()
    {
        if (m_owned && m_fd >= 0)
            ::close(m_fd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Reads exactly size bytes at offset; a file that ends sooner (it shrank while being
    // scanned) is a read failure.
    void readAt(char* buffer, std::size_t size, std::int64_t offset) const
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(m_fd, buffer + done, size - done,
                                        static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(errno));
            if (got == 0)
                throw std::runtime_error("the file became shorter while it was scanned");
            done += static_cast<std::size_t>(got);
        }
    }

private:
    int m_fd;
    bool m_owned;   // opened here, not handed over open
};

void RunDetectors(std::string_view block, ScanContext& context)
{
    ScanState& state = context.state;
    ClearDosCallMarks(state);
    if (!state.WidePass) {
        FindDosDateCalls(block, state);
        ScanTwoDigitYears(block, context);
    } else {
        // Every two-byte stem holds a NUL byte, which text files lack: one byte search
        // spares the two-byte searches of the block.
        state.BlockMayHoldNul = block.find('\0') != std::string_view::npos;
        ScanTwoDigitYearsWide(block, context);
        if (state.BlockMayHoldNul ? HasDateKeywordInEitherForm(block) : HasDateKeyword(block))
            LocateDateKeywords(block, context);
        state.BlockMayHoldNul = true;
    }
}

// The bytes of the file being scanned, when its passes can share one read.
struct HeldFile {
    FileScanner::Buffer* buffer = nullptr;   // where a file short enough is read whole, and a longer one each block
    std::optional<std::string_view> bytes;   // the whole file, once read
    // The length the first pass found, which the second reads too: a file that grows meanwhile
    // is read as far as the first pass read it, so that both passes see one and the same bytes.
    std::optional<std::int64_t> length;
};

ScanOutcome ScanPass(const std::string& path, const FileLocation& location, ScanContext& context, HeldFile& heldFile,
                     WidePassElsewhere* elsewhere)
{
    ScanState& state = context.state;
    state.ScanFileLength = 0;

    std::int64_t length = 0;
    std::optional<ReadOnlyFile> file;
    // The lines the pass before counted in the same held bytes serve this pass too.
    const bool heldBefore = heldFile.bytes.has_value();
    if (heldFile.bytes) {
        length = static_cast<std::int64_t>(heldFile.bytes->size());
    } else {
        file.emplace(location);
        if (!file->isOpen()) {
            const int error = errno;
            if (error == ENOENT) {
                const std::string message = "File not found\r\n" + path;
                context.observer.ReportMissingFile(message);
                return {ScanOutcome::Status::FileMissing, message};
            }
            return {ScanOutcome::Status::Failed, std::string("cannot open the file: ") + std::strerror(error)};
        }
        struct stat info {};
        if (::fstat(file->fd(), &info) != 0)
            return {ScanOutcome::Status::Failed, std::string("cannot read the file's length: ") + std::strerror(errno)};
        if (!S_ISREG(info.st_mode))
            return {ScanOutcome::Status::Failed, "not a regular file"};
        // Only the length the file had when its first pass began is read.
        if (!heldFile.length)
            heldFile.length = static_cast<std::int64_t>(info.st_size);
        length = *heldFile.length;
        // A file read a block at a time is read from start to end: a larger read-ahead keeps a
        // cold disk streaming. One read whole asks for all of it at once anyway.
        if (!heldFile.buffer || length > FileScanner::kHeldFileLimit)
            ::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
        if (heldFile.buffer && length <= FileScanner::kHeldFileLimit) {
            try {
                file->readAt(heldFile.buffer->data(), static_cast<std::size_t>(length), 0);
                heldFile.bytes = std::string_view(heldFile.buffer->data(), static_cast<std::size_t>(length));
            } catch (const std::exception&) {
                // Read a block at a time instead, so that the blocks before a bad one are
                // still examined.
            }
        }
    }
    const bool held = heldFile.bytes.has_value();
    if (elsewhere)
        elsewhere->Offer(length, heldFile.bytes);

    state.ScanFileLength = length;
    state.BlockIndex = 0;
    state.LastAnalysedPos = 0;
    state.BlockOverlap = state.WidePass ? kWideOverlap : kNarrowOverlap;
    if (!heldBefore)
        state.Lines.Begin(state.WidePass);
    if (held)
        state.Lines.Hold(*heldFile.bytes, 0);
    context.observer.ShowSearching(state.CurrentPath());

    // A file not held is read a block at a time into the scanner's buffer, or else into a
    // block of this pass's own.
    std::string ownBlock;
    char* block = nullptr;
    if (!held && heldFile.buffer) {
        block = heldFile.buffer->data();
    } else if (!held) {
        ownBlock.resize(static_cast<std::size_t>(kBlockSize));
        block = ownBlock.data();
    }
    try {
        for (std::int64_t k = 0;; ++k) {
            const std::int64_t offset = k * (kBlockSize - state.BlockOverlap);
            const std::int64_t size = std::min(kBlockSize, length - offset);
            std::string_view text;
            if (held) {
                text = heldFile.bytes->substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
            } else {
                // The block before is let go here: its lines are counted first.
                if (k > 0)
                    state.Lines.Release(offset);
                file->readAt(block, static_cast<std::size_t>(size), offset);
                text = {block, static_cast<std::size_t>(size)};
                state.Lines.Hold(text, offset);
            }
            context.observer.ShowBlockTail(text.substr(text.size() - std::min(text.size(), kTailShown)));
            RunDetectors(text, context);
            ++state.BlockIndex;
            context.observer.TickClock();
            if (offset + size >= length)
                break;
        }
    } catch (const std::exception& error) {
        return {ScanOutcome::Status::Failed, error.what()};
    }
    return {};
}

} // namespace

ScanOutcome ScanFile(const std::string& path, ScanContext& context)
{
    HeldFile nothingHeld;
    return ScanPass(path, FileLocation{AT_FDCWD, path}, context, nothingHeld, nullptr);
}

ScanOutcome ScanWidePass(const std::string& path, const FileLocation& location, std::int64_t length,
                         std::optional<std::string_view> held, ScanContext& context)
{
    context.state.WidePass = true;
    HeldFile heldElsewhere{nullptr, held, length};
    return ScanPass(path, location, context, heldElsewhere, nullptr);
}

FileScanner::Buffer::~Buffer()
{
    if (m_data)
        ::munmap(m_data, static_cast<std::size_t>(kHeldFileLimit));
}

char* FileScanner::Buffer::data()
{
    if (!m_data) {
        // Reserved, not taken: pages come as reads first fill them, and stay for the next
        // files. Large pages spare the reads most of their page faults.
        void* room = ::mmap(nullptr, static_cast<std::size_t>(kHeldFileLimit), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(room, static_cast<std::size_t>(kHeldFileLimit), MADV_HUGEPAGE);
        m_data = static_cast<char*>(room);
    }
    return m_data;
}

std::string FileScanner::ScanBothPasses(const std::string& path, ScanContext& context)
{
    return ScanBothPasses(path, FileLocation{AT_FDCWD, path}, context);
}

std::string FileScanner::ScanBothPasses(const std::string& path, const FileLocation& location, ScanContext& context,
                                        WidePassElsewhere* elsewhere)
{
    HeldFile heldFile{&m_contents, std::nullopt, std::nullopt};
    std::string error;
    for (bool wide : {false, true}) {
        context.state.WidePass = wide;
        std::optional<ScanOutcome> outcome = wide && elsewhere ? elsewhere->Collect() : std::nullopt;
        if (!outcome)
            outcome = ScanPass(path, location, context, heldFile, wide ? nullptr : elsewhere);
        if (outcome->status == ScanOutcome::Status::FileMissing && error.empty())
            error = "the file was removed before it was read";
        else if (outcome->status != ScanOutcome::Status::Completed && error.empty())
            error = outcome->message;
    }
    context.state.WidePass = false;
    m_length = heldFile.length.value_or(0);
    m_held = heldFile.bytes;
    if (!error.empty())
        m_held.reset();
    return error;
}

} // namespace quernal
