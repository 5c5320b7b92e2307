#pragma once

#include "audit/detect/ScanContext.h"

#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>

namespace quernal {

// How one pass over a file ended. A failed pass leaves the findings of its earlier blocks
// logged; the per-file sequence goes on either way.
struct ScanOutcome {
    enum class Status { Completed, FileMissing, Failed };
    Status status = Status::Completed;
    std::string message;   // why the pass ended early, for diagnostics
};

// One pass over the file at path (the real path; the records use the state's display path):
// reads it in blocks of 65529 bytes that overlap by 19 bytes in the single-byte pass and 38
// in the two-byte pass (WidePass), and hands each block to the pass's detectors. Holds one
// block at a time. A missing file is reported to the observer; any other failure (an
// unreadable file, a store error inside a detector) ends the pass without a message.
ScanOutcome ScanFile(const std::string& path, ScanContext& context);

// Where the two-byte pass of a file may run while this thread runs its single-byte pass.
class WidePassElsewhere {
public:
    virtual ~WidePassElsewhere() = default;
    // The file is open and its length known; held is the whole file when it was read into
    // memory. The two-byte pass may be handed out now.
    virtual void Offer(std::int64_t length, std::optional<std::string_view> held) = 0;
    // Once the single-byte pass is over: how the two-byte pass ended when it ran elsewhere
    // (its results are then taken in), or none when it is to run here.
    virtual std::optional<ScanOutcome> Collect() = 0;
};

// Where a file is opened: by its name inside an open folder, so that a file whose path is
// longer than the system's path limit still opens; or by its path. A file the walk has opened
// already is read through that descriptor instead, which its holder closes.
struct FileLocation {
    int folderFd = AT_FDCWD;
    std::string name;
    int fd = -1;
};

// The two-byte pass alone, as the per-file sequence runs it after the single-byte pass: over
// held, the bytes of the whole file that another scanner read, or else reading the length bytes
// the single-byte pass read from location.
ScanOutcome ScanWidePass(const std::string& path, const FileLocation& location, std::int64_t length,
                         std::optional<std::string_view> held, ScanContext& context);

// Both passes over one file, as the per-file sequence runs them. A file of up to kHeldFileLimit
// bytes is read once into a buffer that both passes share (and that is kept for the next
// file); a longer one is read a block at a time in each pass. Returns why the first failed
// pass ended, or an empty text.
class FileScanner {
public:
    static constexpr std::int64_t kHeldFileLimit = 16 << 20;

    // path names the file in texts; location, when given, is where it is opened. elsewhere,
    // when given, may run the two-byte pass while the single-byte pass runs here.
    std::string ScanBothPasses(const std::string& path, ScanContext& context);
    std::string ScanBothPasses(const std::string& path, const FileLocation& location, ScanContext& context,
                               WidePassElsewhere* elsewhere = nullptr);
    // The bytes both passes of the last file saw, when it was read whole into the buffer and
    // neither pass failed; valid until the next file is scanned.
    std::optional<std::string_view> HeldContents() const { return m_held; }
    // How many bytes of the last file both passes read: its length when the first pass began.
    std::int64_t ScannedLength() const { return m_length; }

    // Room for the longest file held, reserved once and kept for every file the scanner
    // reads: memory is taken only as far as files have filled it, and a file no longer than
    // the ones before it reads into memory already there. Longer files read each block into it.
    class Buffer {
    public:
        Buffer() = default;
        ~Buffer();
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        char* data();

    private:
        char* m_data = nullptr;
    };

private:
    Buffer m_contents;
    std::optional<std::string_view> m_held;
    std::int64_t m_length = 0;
};

} // namespace quernal
