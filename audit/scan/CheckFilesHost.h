#pragma once

namespace quernal {

// What the Check Files page needs of the main window around a run: the controls outside the
// page that a run disables, hides and enables again, and the window's own refreshes.
class CheckFilesHost {
public:
    virtual ~CheckFilesHost() = default;

    // SSTab1: while a run works the user cannot change pages.
    virtual void SetPagesEnabled(bool enabled) = 0;
    // Command7 "Close".
    virtual void SetCloseEnabled(bool enabled) = 0;
    // Command3 "Reports" (also disabled while the results dialog is open).
    virtual void SetReportsEnabled(bool enabled) = 0;
    // Command22 "Full Re&port".
    virtual void HideFullReport() = 0;
    // Command17 "Clean &Database".
    virtual void SetCleanDatabaseVisible(bool visible) = 0;
    // Whether the audit database holds anything that cleaning would remove.
    virtual bool isFullDB() = 0;

    // The company list of the "Remedial Information" page, after every run.
    virtual void FillOwnerList() = 0;
    // ChartsLoaded = false: the graphs are computed again from the new data.
    virtual void MarkChartsStale() = 0;
    // Page 6 "Summary Information" and the menu entry mnuCleanDB, which an empty audit
    // database had disabled.
    virtual void EnableSummaryPage() = 0;
};

} // namespace quernal
