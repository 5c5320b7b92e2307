#pragma once

#include <QListWidget>

#include <functional>
#include <string>

namespace quernal {

// The folder list: the folders from the root down to the selected one, then the selected
// folder's sub-folders. Activating an entry (double-click, Enter) asks for that folder; the
// owner decides whether and how to go there (another drive has its warnings).
class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FolderListBox(QWidget* parent = nullptr);

    // The selected folder, without a final "/" (the root is "/").
    const std::string& path() const { return m_path; }
    // Selects the folder and lists it. Returns 0, or the error number when the folder cannot
    // be opened; the list then stays as it was.
    int setPath(const std::string& folder);
    // Whether a folder can be opened: 0 or the error number. The file system's answer unless
    // replaced (a test cannot take a medium out of a drive).
    using FolderProbe = std::function<int(const std::string& folder)>;
    void setFolderProbe(FolderProbe probe) { m_probe = std::move(probe); }

signals:
    // The user activated the entry of another folder.
    void folderChosen(const std::string& folder);

private:
    void OnActivated(QListWidgetItem* item);

    FolderProbe m_probe;
    std::string m_path;
};

} // namespace quernal
