#pragma once

#include "audit/detect/FindingSink.h"
#include "audit/detect/FlaggedFileSink.h"
#include "audit/detect/ScanContext.h"
#include "audit/detect/ScanObserver.h"
#include "audit/detect/ScanState.h"
#include "audit/detect/SeparatorTable.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tqxtest {

// One LogFinding call as the fakes keep it; the defaulted == lets tests compare whole call lists
// with EXPECT_EQ.
struct LoggedFinding {
    std::int64_t position;
    std::string linkText;
    std::string path;
    bool operator==(const LoggedFinding&) const = default;
};

// Keeps every call in order and, like the finding log, one row per path and position.
class RecordingFindings : public quernal::FindingSink {
public:
    bool LogFinding(std::int64_t position, const std::string& linkText, const std::string& path,
                    const quernal::FindingSite& site) override
    {
        // The check comes before anything is recorded, so the failing call leaves no trace. With
        // failAfter 1 the first call is kept and the second throws; with 0 the very first throws;
        // the default -1 never throws.
        if (failAfter >= 0 && static_cast<int>(calls.size()) >= failAfter)
            throw std::runtime_error("the log database is locked");
        calls.push_back({position, linkText, path});
        sites.push_back(site);
        const auto key = std::make_pair(path, position);
        // Returns whether a row for this path and position already existed; a repeat overwrites
        // that row's link text, so rows keeps only the newest one.
        const bool replaced = rows.count(key) > 0;
        rows[key] = linkText;
        return replaced;
    }
    // Positions in call order, repeats included.
    std::vector<std::int64_t> positions() const
    {
        std::vector<std::int64_t> result;
        for (const LoggedFinding& call : calls)
            result.push_back(call.position);
        return result;
    }
    // One position per row, ordered by path and then position as the map sorts its keys, not by
    // call order.
    std::vector<std::int64_t> rowPositions() const
    {
        std::vector<std::int64_t> result;
        for (const auto& [key, link] : rows)
            result.push_back(key.second);
        return result;
    }

    int failAfter = -1;   // throw once this many findings were logged
    std::vector<LoggedFinding> calls;
    std::vector<quernal::FindingSite> sites;   // beside calls, one per call
    std::map<std::pair<std::string, std::int64_t>, std::string> rows;
};

class RecordingFlaggedFiles : public quernal::FlaggedFileSink {
public:
    void AddFlaggedFile(const std::string& path) override
    {
        // addCalls counts every call, while paths keeps each path once, in the order first seen.
        ++addCalls;
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    // A later element for the same path replaces the earlier one.
    void WriteElement(const std::string& path, const std::string& element) override { elements[path] = element; }

    int addCalls = 0;
    std::vector<std::string> paths;
    std::map<std::string, std::string> elements;
};

class RecordingObserver : public quernal::ScanObserver {
public:
    void ShowSearching(const std::string& path) override { searching.push_back(path); }
    // Copies the view into an owned string, so the recording outlives the buffer the view pointed
    // into.
    void ShowBlockTail(std::string_view tail) override { tails.emplace_back(tail); }
    void AddRemedialResult(const std::string& path) override { remedialList.push_back(path); }
    void AddSafeResult(const std::string& path) override { safeList.push_back(path); }
    void TickClock() override { ++ticks; }
    void ReportMissingFile(const std::string& message) override { missing.push_back(message); }

    std::vector<std::string> searching;
    std::vector<std::string> tails;
    std::vector<std::string> remedialList;
    std::vector<std::string> safeList;
    std::vector<std::string> missing;
    int ticks = 0;
};

// A fresh engine around recording fakes: state for the file /data/f.bin, a fixed link index
// seed, and a separator table that lists letters, digits and a few signs but not
// "/", "-", ".", "," or the blank.
struct EngineFixture {
    EngineFixture() : separators(quernal::SeparatorTable::FromCharacters(DefaultNonSeparators()))
    {
        state.CurrentFolder = "/data/";
        state.CurrentFileName = "f.bin";
        state.linkIndex = quernal::LinkIndexSource(1);
    }

    // Every byte value from 1 to 255 except the five signs, which makes 250 characters; byte 0 is
    // not in the list either.
    static std::string DefaultNonSeparators()
    {
        std::string listed;
        for (int c = 1; c < 256; ++c) {
            if (c != '/' && c != '-' && c != '.' && c != ',' && c != ' ')
                listed += static_cast<char>(c);
        }
        return listed;
    }

    // Tests read findings, flags and observer calls back from the fixture's members after a scan
    // through this context.
    quernal::ScanContext context() { return {state, separators, findings, flagged, observer}; }

    quernal::ScanState state;
    quernal::SeparatorTable separators;
    RecordingFindings findings;
    RecordingFlaggedFiles flagged;
    RecordingObserver observer;
};

// "ab" as UTF-16LE: every character followed by NUL.
inline std::string Wide(std::string_view text)
{
    // The result is twice as long as the input, and it matches UTF-16LE only for single-byte
    // characters.
    std::string wide;
    for (const char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

} // namespace tqxtest
