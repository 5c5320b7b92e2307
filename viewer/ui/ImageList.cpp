#include "viewer/ui/ImageList.h"

#include <QApplication>
#include <algorithm>
#include <QStyle>

namespace tasklens {

ImageList::ImageList()
{
    QStyle* style = QApplication::style();
    m_images = {
        {"Leaf1", style->standardIcon(QStyle::SP_FileIcon)},
        {"File", style->standardIcon(QStyle::SP_FileIcon)},
        {"Closed", style->standardIcon(QStyle::SP_DirClosedIcon)},
        {"Open", style->standardIcon(QStyle::SP_DirOpenIcon)},
        {"Leaf", style->standardIcon(QStyle::SP_FileDialogInfoView)},
    };
}

void ImageList::ResetProcessIcons()
{
    m_images.resize(kFixedImages);
}

void ImageList::Insert(int position, const QIcon& icon)
{
    const int at = std::clamp(position - 1, 0, static_cast<int>(m_images.size()));
    m_images.insert(at, Entry {QString(), icon});
}

QIcon ImageList::Icon(const QString& key) const
{
    for (const Entry& entry : m_images) {
        if (entry.key == key)
            return entry.icon;
    }
    return {};
}

QIcon ImageList::Icon(int position) const
{
    if (position < 1 || position > m_images.size())
        return {};
    return m_images[position - 1].icon;
}

} // namespace tasklens
