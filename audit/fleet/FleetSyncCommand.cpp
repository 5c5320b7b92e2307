#include "audit/fleet/FleetSyncCommand.h"

#include "audit/fleet/FleetError.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/store/StoreError.h"

#include <ostream>

namespace quernal {

SyncOutcome RunFleetSync(const std::string& url, const SyncRequest& request, const char* program, std::ostream& out,
                         std::ostream& err)
{
    try {
        StoreConnection store = StoreConnection::Connect(url);
        const SyncSummary summary = SyncToFleet(store, request);
        if (summary.unprotectedStore)
            err << program << ": warning: the fleet store has no roles or row security (it was made by an earlier "
                               "version), so it does not protect PCs from each other: any PC's role can change "
                               "this PC's rows. Its owner runs quernal-setup --store URL --create-schema once.\n";
        for (const TableSync& table : summary.tables)
            out << table.table << ": " << table.held << " held, " << table.sent << " sent, " << table.cleaned
                << " marked cleaned\n";
        out << "Synced as machine " << request.machineKey << ": " << summary.sent() << " rows sent, "
            << summary.cleaned() << " marked cleaned\n";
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
