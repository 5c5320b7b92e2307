#pragma once

#include <QListWidget>

#include <functional>
#include <string>

namespace quernal {

// The folder list: the folders from the root down to the selected one, then the selected
// folder's sub-folders. Activating an entry (double-click, Enter) selects that folder.
class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FolderListBox(QWidget* parent = nullptr);

    // The selected folder, without a final "/" (the root is "/").
    const std::string& path() const { return m_path; }
    // Selects the folder and lists it. Returns 0, or the error number when the folder cannot
    // be opened; the list then stays as it was.
    int setPath(const std::string& folder);
    // The number of sub-folders of the selected folder.

    // Whether a folder can be opened: 0 or the error number. The file system's answer unless
    // replaced (a test cannot take a medium out of a drive).
    using FolderProbe = std::function<int(const std::string& folder)>;
    void setFolderProbe(FolderProbe probe) { m_probe = std::move(probe); }

signals:
    // The user selected another folder.
    void pathChanged();

private:
    void OnActivated(QListWidgetItem* item);

    FolderProbe m_probe;
    std::string m_path;
};

} // namespace quernal
