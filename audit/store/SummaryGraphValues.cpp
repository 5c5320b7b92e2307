/*
 * Computes the points of the four summary graphs from counts that the audit queries bind on the
 * given data sources, and writes the same numbers as text into single fields of GraphsInfo through
 * StoreOneField. The vendor and location graphs turn counts into percentages of their own total,
 * and their legends show those percentages. The file type and location graphs share their
 * ownership totals through ReadOwnershipTotals.
 */
#include "audit/store/SummaryGraphValues.h"

#include "audit/store/AuditQueries.h"
#include "audit/store/DataSource.h"
#include "audit/store/GraphNumberText.h"
#include "audit/store/TableWriters.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace quernal {

namespace {

// The vendor graph names this many vendors, and GraphsInfo has this many pairs of name and share
// fields for them.
constexpr int kNamedVendorSlots = 5;
constexpr int kLightGreen = 10;
constexpr int kLightRed = 12;

// Worked out in double and kept in single precision, so that a third shows as 33.33333.
float Percent(float part, float total)
{
    return static_cast<float>(static_cast<double>(part) / total * 100.0);
}

// any tells an empty result apart from rows whose counts add up to zero.
struct OwnershipTotals {
    bool any = false;
    std::int32_t application = 0;
    std::int32_t user = 0;
};

OwnershipTotals ReadOwnershipTotals(DataSource& data10)
{
    BindOwnershipCounts(data10);
    OwnershipTotals totals;
    for (; !data10.eof(); data10.moveNext()) {
        totals.any = true;
        const auto count = static_cast<std::int32_t>(data10.integer("NumberOfDups"));
        if (data10.boolean("Copyright Field"))
            totals.application += count;
        else
            totals.user += count;
    }
    return totals;
}

} // namespace

// A third, kept as 33.333332, prints as "33.33%".
std::string PercentLegend(float percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(percent));
    return text;
}

GraphValues SetGraph_SDates(DataSource& data3, DataSource& data11)
{
    // Both points start at 0, so a history with one verdict only shows nothing of an
    // earlier computation.
    GraphValues points{{"No Short Date", "", 0.0f, -1}, {"With Short Date", "", 0.0f, -1}};
    BindDiagnosisCounts(data3);
    for (; !data3.eof(); data3.moveNext()) {
        const auto count = static_cast<float>(data3.integer("NumberOfDups"));
        const bool positive = data3.boolean("Positive Field");
        // Each row sets the point of its verdict, so a value is replaced rather than added to. A
        // point keeps colour -1 unless a row of its verdict came.
        GraphPointValue& point = points[positive ? 1 : 0];
        point.value = count;
        point.colour = positive ? kLightRed : kLightGreen;
        StoreOneField(positive ? "G1SDate" : "G1NoSDate", GraphNumberText(count), data11);
    }
    data3.setRecordSource("FilesDiag");
    data3.refresh();
    return points;
}

GraphValues SetGraph_Vendor(DataSource& data10, DataSource& data11)
{
    BindVendorCounts(data10);
    // With no rows, both points read 0.00% and nothing is written to GraphsInfo.
    if (data10.eof())
        return {{"Vendor", PercentLegend(0.0f), 0.0f, -1}, {"Others", PercentLegend(0.0f), 0.0f, -1}};

    struct Slot {
        std::string name;
        float value = 0.0f;
    };
    std::array<Slot, kNamedVendorSlots> slots;
    int named = 0;
    float namedTotal = 0.0f;
    float othersTotal = 0.0f;
    for (; !data10.eof(); data10.moveNext()) {
        const std::string name = data10.text("CompName");
        const auto count = static_cast<float>(data10.integer("NumberOfDups"));
        // Rows named Unknown, and every row after the first five named ones, go to Others. For
        // example, counts of 50, 30 and 10 for three vendors and 10 for Unknown give 50%, 30%, 10%
        // and Others 10%.
        if (name != "Unknown" && named < kNamedVendorSlots) {
            slots[static_cast<std::size_t>(named++)] = {name, count};
            namedTotal += count;
        } else {
            othersTotal += count;
        }
    }
    const float grandTotal = namedTotal + othersTotal;
    // When every count is zero, the values stay 0 rather than being divided by zero.
    if (grandTotal > 0.0f) {
        for (int slot = 0; slot < named; ++slot)
            slots[static_cast<std::size_t>(slot)].value = Percent(slots[static_cast<std::size_t>(slot)].value, grandTotal);
        othersTotal = Percent(othersTotal, grandTotal);
    }

    GraphValues points;
    for (int slot = 0; slot < named; ++slot) {
        const Slot& vendor = slots[static_cast<std::size_t>(slot)];
        points.push_back({vendor.name, PercentLegend(vendor.value), vendor.value, -1});
    }
    points.push_back({"Others", PercentLegend(othersTotal), othersTotal, -1});

    static const std::array<const char*, kNamedVendorSlots> kNames{"G3firstV", "G3secondV", "G3thirdV", "G3fourthV",
                                                                   "G3fifthV"};
    static const std::array<const char*, kNamedVendorSlots> kShares{"G3first", "G3second", "G3third", "G3fourth",
                                                                    "G3fifth"};
    // All five slot pairs are written. A slot that no vendor filled has an empty name, stored as
    // one blank, and a share of 0.
    for (std::size_t slot = 0; slot < kNamedVendorSlots; ++slot) {
        StoreOneField(kNames[slot], slots[slot].name, data11);
        StoreOneField(kShares[slot], GraphNumberText(slots[slot].value), data11);
    }
    StoreOneField("G3sixthV", "Others", data11);
    StoreOneField("G3sixth", GraphNumberText(othersTotal), data11);
    return points;
}

GraphValues SetGraph_FType(DataSource& data10, DataSource& data11)
{
    const OwnershipTotals totals = ReadOwnershipTotals(data10);
    GraphValues points{{"App", "", static_cast<float>(totals.application), -1},
                       {"User", "", static_cast<float>(totals.user), -1}};
    // GraphsInfo is left untouched when the query gave no rows, unlike the location graph, which
    // always writes.
    if (totals.any) {
        StoreOneField("G2App", GraphNumberText(points[0].value), data11);
        StoreOneField("G2User", GraphNumberText(points[1].value), data11);
    }
    return points;
}

GraphValues SetGraph_Location(DataSource& data10, DataSource& data11)
{
    // The system count is read before ReadOwnershipTotals binds its own query on the same data10.
    auto system = static_cast<float>(CountSystemFiles(data10));
    const OwnershipTotals totals = ReadOwnershipTotals(data10);
    auto application = static_cast<float>(totals.application);
    auto user = static_cast<float>(totals.user);
    const float total = system + application + user;
    // For example, 2 system, 1 application and 1 user file give 50, 25 and 25 percent.
    if (total > 0.0f) {
        system = Percent(system, total);
        application = Percent(application, total);
        user = Percent(user, total);
    }
    StoreOneField("G4Sys", GraphNumberText(system), data11);
    StoreOneField("G4App", GraphNumberText(application), data11);
    StoreOneField("G4User", GraphNumberText(user), data11);
    return {{"System Files", PercentLegend(system), system, -1},
            {"Application", PercentLegend(application), application, -1},
            {"User", PercentLegend(user), user, -1}};
}

} // namespace quernal
