/*
 * Fills a Qt list with the chain of folders from the root down to the selected folder, shown with
 * open-folder icons, then that folder's sub-folders with closed icons. Each row is indented two
 * spaces per level. Each row keeps its full path as raw bytes in a user role, so the path does not
 * depend on how its name decodes for display. setPath probes the folder before it changes
 * anything. Activating a row emits folderChosen only for a folder other than the selected one.
 */
#include "audit/scan/FolderListBox.h"

#include "audit/platform/ProgramFolder.h"
#include "audit/scan/FolderListing.h"

#include <QFile>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <dirent.h>

namespace quernal {

namespace {

constexpr int kPathRole = Qt::UserRole;

// Drops trailing slashes but keeps the root: "/home//" becomes "/home", and "/" or "" become "/".
std::string WithoutFinalSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder.empty() ? "/" : folder;
}

// Decodes the name's bytes with Qt's file-name decoding, for display only.
QString Shown(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// The default probe opens the folder and closes it at once; it returns errno on failure and 0 on
// success.
int OpenFolder(const std::string& folder)
{
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return errno;
    closedir(listing);
    return 0;
}

} // namespace

FolderListBox::FolderListBox(QWidget* parent) : QListWidget(parent), m_probe(OpenFolder)
{
    connect(this, &QListWidget::itemActivated, this, &FolderListBox::OnActivated);
}

int FolderListBox::setPath(const std::string& folder)
{
    const std::string path = WithoutFinalSlash(folder);
    // Returning before clear() leaves the list and m_path as they were when the folder cannot be
    // opened.
    if (const int error = m_probe(path); error != 0)
        return error;

    std::vector<std::string> subFolders = ListSubFolders(path);
    // Sorted by the shown text, without regard to case.
    std::sort(subFolders.begin(), subFolders.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(Shown(a), Shown(b), Qt::CaseInsensitive) < 0;
    });

    m_path = path;
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The open folders from the root down: "/", "/home", "/home/ann".
    std::vector<std::string> chain{"/"};
    // Example "/home/ann": the first slash after the root is at 5, which adds "/home". The next
    // find gives npos, so substr takes the whole path and the loop ends. For "/" the loop never
    // runs.
    for (std::size_t slash = path.find('/', 1); chain.back() != path; slash = path.find('/', slash + 1))
        chain.push_back(path.substr(0, slash));
    int depth = 0;
    for (const std::string& open_folder : chain) {
        const std::string name = open_folder == "/" ? "/" : open_folder.substr(open_folder.rfind('/') + 1);
        auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + Shown(name), this);
        item->setData(kPathRole, QByteArray::fromStdString(open_folder));
        ++depth;
    }
    // The selected folder is the last row of the chain.
    setCurrentRow(count() - 1);
    const std::string base = WithTrailingSlash(path);
    for (const std::string& name : subFolders) {
        // Here depth equals the chain's length, so sub-folders sit one level deeper than the
        // selected folder.
        auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + Shown(name), this);
        item->setData(kPathRole, QByteArray::fromStdString(base + name));
    }
    return 0;
}

void FolderListBox::OnActivated(QListWidgetItem* item)
{
    const std::string folder = item->data(kPathRole).toByteArray().toStdString();
    if (folder != m_path)
        emit folderChosen(folder);
}

} // namespace quernal
