#pragma once

#include <cstdint>

namespace tqxtest {

// SQLite's file access for the whole test process, through the default file system, with one
// fault: from the n-th call that changes a file on (a write, a truncation, a sync, a file made
// or removed) every such call either fails as a full disk fails, or is dropped while SQLite is
// told it worked, which leaves the files exactly as a kill at that moment would. Calls are
// counted over every file SQLite touches: databases, journals and the journal of a commit
// across files. Syncs are counted but not made. Registered as the default file system for the
// object's life.
class FaultVfs {
public:
    enum class Fault { Fail, Vanish };

    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // Counting starts again at zero; the fault hits the n-th change and all after it.
    void Arm(Fault fault, std::int64_t n);
    // Every call goes through again; counting starts again at zero.
    void Disarm();
    // The changes counted since the last Arm or Disarm.
    std::int64_t changes() const;
    // The fault has struck: a killed process would be gone by now.
    bool struck() const;
};

} // namespace tqxtest
