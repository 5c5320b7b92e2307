/*
 * Builds the tree's image list: five fixed images under keys, two of them drawn here with QPainter
 * and the rest taken from the desktop style, followed by unkeyed process icons added through
 * Insert. Lookup by key scans in order and returns the first match; lookup by position is 1-based.
 * Both return a null QIcon when nothing matches. ResetProcessIcons trims the list back to the
 * fixed five.
 */
#include "viewer/ui/ImageList.h"

#include <QApplication>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>

#include <algorithm>

namespace tasklens {

namespace {

constexpr int kImageSize = 32;

// Desktop themes draw open and closed folders nearly alike at tree size, so the branch
// images are drawn here, where the difference shows.
QIcon FolderImage(bool open)
{
    QPixmap image(kImageSize, kImageSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8a, 0x6d, 0x1c), 1.5));
    painter.setBrush(QColor(0xe0, 0xb0, 0x3a));
    // The folder's back with its tab; only the front panel drawn below differs between open and
    // closed.
    painter.drawPolygon(QPolygonF({{3, 8}, {12, 8}, {15, 11}, {29, 11}, {29, 27}, {3, 27}}));
    if (open) {
        painter.setBrush(QColor(0xf8, 0xd8, 0x78));
        painter.drawPolygon(QPolygonF({{7, 15}, {31, 15}, {27, 27}, {3, 27}}));
    } else {
        painter.setBrush(QColor(0xf0, 0xc4, 0x50));
        painter.drawRect(QRectF(3, 14, 26, 13));
    }
    return QIcon(image);
}

QIcon LeafImage()
{
    QPixmap image(kImageSize, kImageSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2f, 0x5f, 0x8f), 1.5));
    painter.setBrush(QColor(0x9c, 0xc3, 0xe6));
    painter.drawEllipse(QPointF(16, 16), 6, 6);
    return QIcon(image);
}

} // namespace

ImageList::ImageList()
{
    QStyle* style = QApplication::style();
    m_images = {
        {"Leaf1", style->standardIcon(QStyle::SP_FileIcon)},
        {"File", style->standardIcon(QStyle::SP_FileIcon)},
        {"Closed", FolderImage(false)},
        {"Open", FolderImage(true)},
        {"Leaf", LeafImage()},
    };
}

void ImageList::ResetProcessIcons()
{
    m_images.resize(kFixedImages);
}

void ImageList::Insert(int position, const QIcon& icon)
{
    // Positions are 1-based and clamped, so position 9 on a list of 6 gives clamp(8, 0, 6) = 6, an
    // append.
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
    // Position 1 is "Leaf1"; zero, negatives or anything past Count() give a null icon.
    if (position < 1 || position > m_images.size())
        return {};
    return m_images[position - 1].icon;
}

} // namespace tasklens
