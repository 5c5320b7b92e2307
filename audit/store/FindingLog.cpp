#include "audit/store/FindingLog.h"

#include "audit/store/OwnershipRecord.h"
#include "audit/text/HexText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quernal {

namespace {

// The value an Offset text stands for: the texts of two findings are equal exactly when these are.
std::uint64_t OffsetValue(std::int64_t position)
{
    const std::int64_t offset = position - 4;
    return offset < 0 ? static_cast<std::uint32_t>(offset) : static_cast<std::uint64_t>(offset);
}

} // namespace

std::string FindingOffsetText(std::int64_t position)
{
    return HexText(OffsetValue(position));
}

std::size_t FileFindings::OffsetSlots::Probe(std::uint64_t offset) const
{
    const std::size_t mask = m_slots.size() - 1;
    // Fibonacci hashing spreads offsets that differ in their low bits only.
    std::size_t at = static_cast<std::size_t>((offset * 0x9E3779B97F4A7C15u) >> 32) & mask;
    while (m_slots[at].index != kEmpty && m_slots[at].offset != offset)
        at = (at + 1) & mask;
    return at;
}

std::size_t& FileFindings::OffsetSlots::Find(std::uint64_t offset)
{
    if ((m_used + 1) * 2 > m_slots.size())
        Grow();
    Slot& slot = m_slots[Probe(offset)];
    if (slot.index == kEmpty) {
        slot.offset = offset;
        ++m_used;
    }
    return slot.index;
}

bool FileFindings::OffsetSlots::Holds(std::uint64_t offset) const
{
    return !m_slots.empty() && m_slots[Probe(offset)].index != kEmpty;
}

void FileFindings::OffsetSlots::Clear()
{
    if (m_used == 0)
        return;
    // A table grown for a file of very many findings is not swept for every small file after it.
    if (m_slots.size() > 4096 && m_used * 16 < m_slots.size())
        m_slots = std::vector<Slot>(std::bit_ceil(m_used * 4));
    else
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_used = 0;
}

void FileFindings::OffsetSlots::Grow()
{
    const std::size_t size = std::max<std::size_t>(64, m_slots.size() * 2);
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(size));
    m_used = 0;
    for (const Slot& slot : old) {
        if (slot.index != kEmpty)
            Find(slot.offset) = slot.index;
    }
}

FileFindings::FileFindings(std::function<std::time_t()> now) : m_now(std::move(now)) {}

void FileFindings::Begin(std::string path)
{
    m_path = std::move(path);
    m_findings.clear();
    m_byOffset.Clear();
    m_replaced = 0;
}

bool FileFindings::LogFinding(std::int64_t position, const std::string& linkText, const std::string& path,
                              const FindingSite& site)
{
    if (path != m_path)
        throw std::logic_error("a finding for " + path + " while " + m_path + " is scanned");
    return Place({position, FindingOffsetText(position), linkText, m_now(), site});
}

bool FileFindings::Place(PendingFinding finding)
{
    std::size_t& at = m_byOffset.Find(OffsetValue(finding.position));
    const bool replaces = at != OffsetSlots::kEmpty;
    if (replaces) {
        m_findings[at].offset.clear();
        ++m_replaced;
    }
    at = m_findings.size();
    m_findings.push_back(std::move(finding));
    return replaces;
}

void FileFindings::Add(PendingFindings later)
{
    if (later.size() <= m_findings.size()) {
        m_findings.reserve(m_findings.size() + later.size());
        for (PendingFinding& finding : later)
            Place(std::move(finding));
        return;
    }
    // The longer list takes the shorter one in front of it, so that the many findings of a large
    // file are not copied into new memory. A finding of the earlier ones at an offset a later one
    // has is the one replaced.
    IndexByOffset(later);
    std::erase_if(m_findings, [this](const PendingFinding& finding) {
        return finding.offset.empty() || m_byOffset.Holds(OffsetValue(finding.position));
    });
    later.insert(later.begin(), std::make_move_iterator(m_findings.begin()), std::make_move_iterator(m_findings.end()));
    m_findings = std::move(later);
    m_replaced = 0;
    IndexByOffset(m_findings);
}

void FileFindings::IndexByOffset(const PendingFindings& findings)
{
    m_byOffset.Clear();
    for (std::size_t i = 0; i < findings.size(); ++i)
        m_byOffset.Find(OffsetValue(findings[i].position)) = i;
}

PendingFindings FileFindings::Take()
{
    if (m_replaced != 0)
        std::erase_if(m_findings, [](const PendingFinding& finding) { return finding.offset.empty(); });
    PendingFindings findings = std::move(m_findings);
    Begin(m_path);
    return findings;
}

namespace {

// A statement's start and end cost more than the row it inserts, so a file's rows go in by
// groups, a statement to each. Group sizes are powers of two up to kLargestGroup: a handful of
// prepared statements serve any number of rows, in order.
constexpr std::size_t kLargestGroup = 32;
static_assert(std::has_single_bit(kLargestGroup), "groups halve down to one row");

// An INSERT of a group of rows: head, then rowValues once per row with each '#' numbered on
// from firstPerRow. The numbers below firstPerRow hold the values the rows share.
class GroupedInsert {
public:
    GroupedInsert(std::string_view head, std::string_view rowValues, int firstPerRow)
        : m_perRow(static_cast<int>(std::ranges::count(rowValues, '#'))), m_firstPerRow(firstPerRow)
    {
        for (std::size_t rows = 1, slot = 0; rows <= kLargestGroup; rows *= 2, ++slot) {
            std::string& sql = m_sql[slot];
            sql.assign(head).append(" VALUES ");
            int next = firstPerRow;
            for (std::size_t row = 0; row < rows; ++row) {
                if (row != 0)
                    sql += ',';
                for (const char c : rowValues) {
                    if (c == '#')
                        sql.append("?").append(std::to_string(next++));
                    else
                        sql += c;
                }
            }
        }
    }

    // Inserts count rows: bindShared(statement) binds the shared values of a statement,
    // bindRow(statement, row, firstIndex) the values of one row from firstIndex on.
    template <typename BindShared, typename BindRow>
    void Run(Database& database, std::size_t count, BindShared bindShared, BindRow bindRow) const
    {
        std::size_t done = 0;
        while (done < count) {
            std::size_t slot = m_sql.size() - 1;
            std::size_t rows = kLargestGroup;
            while (rows > count - done) {
                rows /= 2;
                --slot;
            }
            Statement& insert = database.statement(m_sql[slot]);
            bindShared(insert);
            for (std::size_t row = 0; row < rows; ++row)
                bindRow(insert, done + row, m_firstPerRow + static_cast<int>(row) * m_perRow);
            insert.run();
            // The rows' texts are bound in place: the reset lets go of them.
            insert.reset();
            done += rows;
        }
    }

private:
    std::array<std::string, std::bit_width(kLargestGroup)> m_sql;   // 1, 2, 4, ..., kLargestGroup rows
    int m_perRow;
    int m_firstPerRow;
};

} // namespace

void WriteFileFindings(Database& log, Database& audit, const std::string& path, const PendingFindings& findings,
                       const Identity& identity, const std::function<std::string(std::time_t)>& timeText)
{
    if (findings.empty())
        return;
    // Offset rows of an earlier scan stay until a finding at their offset replaces them; a
    // path without any needs no search for them.
    Statement& any = audit.statement("SELECT EXISTS (SELECT 1 FROM FileComp WHERE PathName = ?1 COLLATE BINARY)");
    any.bind(1, FieldValue(path));
    const bool hadOffsetRows = !any.step() || any.columnInteger(0) != 0;
    any.reset();

    // A file's findings are mostly found within a second or two: each second's text is made
    // once, and stays in place while the statements that bind it run.
    std::map<std::time_t, std::string> texts;
    const auto textOf = [&](std::time_t when) -> const std::string& {
        auto at = texts.find(when);
        if (at == texts.end())
            at = texts.emplace(when, timeText(when)).first;
        return at->second;
    };
    static const GroupedInsert logRows(
        "INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time)",
        "(?1,#,#,?2,?3,?4,#)", 5);
    logRows.Run(
        log, findings.size(),
        [&](Statement& insert) {
            insert.bindText(1, path);
            insert.bindText(2, identity.CurrentUserID);
            insert.bindText(3, identity.CurrentAuthCode);
            insert.bindText(4, identity.CurrentCompID);
        },
        [&](Statement& insert, std::size_t row, int first) {
            const PendingFinding& finding = findings[row];
            insert.bindTextInPlace(first, finding.offset);
            if (finding.linkText.empty())
                insert.bind(first + 1, FieldValue());
            else
                insert.bindTextInPlace(first + 1, finding.linkText);
            insert.bindTextInPlace(first + 2, textOf(finding.foundAt));
        });

    if (hadOffsetRows) {
        for (const PendingFinding& finding : findings) {
            std::string recordOffset = finding.offset;
            RecordFindingOffset(audit, path, recordOffset);
        }
        return;
    }
    // Each offset of the scan comes once, so none replaces another.
    static const GroupedInsert offsetRows("INSERT INTO FileComp (PathName, Hex)", "(?1,#)", 2);
    offsetRows.Run(
        audit, findings.size(), [&](Statement& insert) { insert.bindText(1, path); },
        [&](Statement& insert, std::size_t row, int first) { insert.bindTextInPlace(first, findings[row].offset); });
}

} // namespace quernal
