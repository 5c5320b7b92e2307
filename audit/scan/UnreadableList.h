#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

namespace quernal {

// A file that could not be read or a folder that could not be listed, and why.
struct UnreadableEntry {
    std::string path;
    std::string reason;
    bool folder = false;
};

// What a run could not read: the counts the run's summary gives and the entries it reported.
struct RunCoverage {
    std::int64_t unreadableFiles = 0;
    std::int64_t unreadableFolders = 0;
    std::vector<UnreadableEntry> entries;
};

// The list of what a run could not read: path, kind and reason, one row each. Modeless.
class UnreadableListDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnreadableListDialog(const std::vector<UnreadableEntry>& entries, QWidget* parent = nullptr);
};

} // namespace quernal
