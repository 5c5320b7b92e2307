#pragma once

#include "audit/detect/FindingSink.h"
#include "audit/detect/Identity.h"
#include "audit/store/Database.h"
#include "audit/store/LargePageAllocator.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quernal {

// The Offset text of a finding at a 1-based file position: position - 4 in upper-case
// hexadecimal; below zero (positions 1 to 3) the eight-digit two's-complement form.
std::string FindingOffsetText(std::int64_t position);

// A finding as its FileLog row will hold it.
struct PendingFinding {
    std::int64_t position = 0;   // 1-based, as the detection gave it
    std::string offset;
    std::string linkText;   // empty: no link date
    std::time_t foundAt = 0;   // the second it was found; its text is made as the row is written
    FindingSite site;       // for the reports; never written to the databases
    bool operator==(const PendingFinding&) const = default;
};

// A file's findings, in the order their rows are written.
using PendingFindings = std::vector<PendingFinding, LargePageAllocator<PendingFinding>>;

// The findings of the scan of one file, held until the file's writes. The file's earlier rows
// are cleared before its scan is written, so the only row a finding can replace is one of the
// same scan at the same offset: the later finding takes its place at the end, as a deleted
// and re-added row would.
class FileFindings : public FindingSink {
public:
    // now gives the second each finding is found in.
    explicit FileFindings(std::function<std::time_t()> now);

    // The file whose findings follow; the findings of the one before are dropped.
    void Begin(std::string path);
    // Returns true when the finding replaced an earlier one at the same offset. Findings come
    // for the file begun only.
    bool LogFinding(std::int64_t position, const std::string& linkText, const std::string& path,
                    const FindingSite& site) override;
    // Findings of the file begun that were found elsewhere after the ones logged so far, in
    // order, each with the second it was found in, as if each had been logged in turn.
    void Add(PendingFindings later);
    // The findings in the order their rows are written; the list is then empty.
    PendingFindings Take();

private:
    // Where in m_findings the finding at each offset of the file is: an open-addressing table
    // keyed by the offset's value, kept between files, so that a finding costs no allocation.
    class OffsetSlots {
    public:
        // The slot of the offset: its index is kEmpty when the offset is new (the caller fills it).
        std::size_t& Find(std::uint64_t offset);
        bool Holds(std::uint64_t offset) const;
        void Clear();

        static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);

    private:
        struct Slot {
            std::uint64_t offset = 0;
            std::size_t index = kEmpty;
        };
        // The slot that holds the offset, or the empty one where it would go.
        std::size_t Probe(std::uint64_t offset) const;
        void Grow();
        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };

    // Puts the finding last, in the place of one at the same offset; true when it took one's.
    bool Place(PendingFinding finding);
    // Makes the table say where in findings each of their offsets is.
    void IndexByOffset(const PendingFindings& findings);

    std::function<std::time_t()> m_now;
    std::string m_path;
    PendingFindings m_findings;   // a replaced finding is left with an empty offset
    OffsetSlots m_byOffset;
    std::size_t m_replaced = 0;
};

// Writes the findings of a scanned file whose FileLog rows were just cleared: one FileLog row
// per finding with who scanned, and its FileComp offset row in the audit database, where a
// row of an earlier scan with the same path and offset is replaced. The caller groups the
// writes of whole files in transactions on both databases.
// timeText gives the "dd/mm/yyyy hh:nn:ss" text of the second a finding was found in.
void WriteFileFindings(Database& log, Database& audit, const std::string& path, const PendingFindings& findings,
                       const Identity& identity, const std::function<std::string(std::time_t)>& timeText);

} // namespace quernal
