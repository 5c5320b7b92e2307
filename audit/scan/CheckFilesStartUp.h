#pragma once

namespace quernal {

// The start-up steps that belong to the Check Files page, run by the main window's start-up
// in their places between its own steps.
class CheckFilesStartUp {
public:
    virtual ~CheckFilesStartUp() = default;
    virtual void ClearIncludeSubDirs() = 0;          // before the file-type list
    virtual void FillFileTypeList() = 0;             // Combo1
    virtual void ListSystemAndReadOnlyFiles() = 0;   // the attribute filters of FileList and File1
    virtual void ResetFindingCounters() = 0;         // RemedialCount, SafeCount
    virtual void PrepareProgressDisplays() = 0;      // Label1, Label23, Shape1
    virtual void PlaceProgressBar() = 0;             // ProgressBar1
    virtual void RunSelectionChangeHandlers() = 0;   // DirList, then Text7
};

} // namespace quernal
