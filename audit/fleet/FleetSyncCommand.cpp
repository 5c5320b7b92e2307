/*
 * Runs one fleet sync for a command-line program and turns its result into printed lines and an
 * outcome code. RunFleetSync connects to the store at the URL and calls SyncToFleet. It writes one
 * line per table, that table's verify repairs through PrintRepair, and a total line to out; the
 * warning and any failure go to err with the program's name in front. FleetError maps to
 * StoreFailed and StoreError to LocalFilesFailed, so the caller can tell a store failure from a
 * local-file failure.
 */
#include "audit/fleet/FleetSyncCommand.h"

#include "audit/fleet/FleetError.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/store/StoreError.h"

#include <ostream>

namespace quernal {

namespace {

// Prints one line for each nonzero count and nothing when every count is zero; changed rows get
// one of two lines, depending on whether the PC's role could rewrite them.
void PrintRepair(const std::string& table, const TableRepair& repair, const std::string& machineKey,
                 std::ostream& out)
{
    if (repair.resent)
        out << table << ": verify sent again " << repair.resent << " rows the store had lost\n";
    if (repair.unmarked)
        out << table << ": verify took back " << repair.unmarked << " cleaned marks this PC never set\n";
    if (repair.changed && repair.rewritten)
        out << table << ": verify rewrote " << repair.changed << " rows the store held changed\n";
    if (repair.changed && !repair.rewritten)
        out << table << ": verify found " << repair.changed << " rows of machine " << machineKey
            << " changed in the store, which this PC's role may not rewrite: the store's owner deletes them and "
               "the next quernal-sync --verify sends them again\n";
    if (repair.foreign)
        out << table << ": verify found " << repair.foreign << " rows under machine key " << machineKey
            << " that this PC never had (written by another role before the store had row security)\n";
}

} // namespace

SyncOutcome RunFleetSync(const std::string& url, const SyncRequest& request, const char* program, std::ostream& out,
                         std::ostream& err)
{
    try {
        StoreConnection store = StoreConnection::Connect(url);
        const SyncSummary summary = SyncToFleet(store, request);
        // The warning goes to err but leaves the outcome Done, since the sync itself finished.
        if (summary.unprotectedStore)
            err << program << ": warning: the fleet store has no roles or row security (it was made by an earlier "
                               "version), so it does not protect PCs from each other: any PC's role can change "
                               "this PC's rows. Its owner runs quernal-setup --store URL --create-schema once.\n";
        for (const TableSync& table : summary.tables) {
            out << table.table << ": " << table.held << " held, " << table.sent << " sent, " << table.cleaned
                << " marked cleaned\n";
            if (table.repair)
                PrintRepair(table.table, *table.repair, request.machineKey, out);
        }
        out << "Synced as machine " << request.machineKey << ": " << summary.sent() << " rows sent, "
            << summary.cleaned() << " marked cleaned\n";
        // repaired() counts changed rows only when rewritten, so changed 3, rewritten false,
        // resent 0 and unmarked 0 prints "nothing to repair" after the per-table lines have
        // reported them.
        if (summary.verified())
            out << "Verified the store's rows of machine " << request.machineKey << ": "
                << (summary.repaired() ? std::to_string(summary.repaired()) + " rows repaired" : "nothing to repair")
                << "\n";
        return SyncOutcome::Done;
    } catch (const FleetError& error) {
        err << program << ": " << error.what() << "\n";
        return SyncOutcome::StoreFailed;
    } catch (const StoreError& error) {
        err << program << ": " << error.what() << "\n";
        return SyncOutcome::LocalFilesFailed;
    }
}

} // namespace quernal
