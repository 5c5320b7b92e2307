#pragma once

#include <QIcon>
#include <QList>
#include <QString>

namespace tasklens {

// The tree's images: five fixed ones under their keys ("Leaf1", "File", "Closed", "Open",
// "Leaf"), then one icon per process of the current refresh at position n + 5 (1-based).
class ImageList {
public:
    ImageList();

    // Drops the process icons of the previous refresh; the fixed images stay.
    void ResetProcessIcons();
    void Insert(int position, const QIcon& icon);

    QIcon Icon(const QString& key) const;
    QIcon Icon(int position) const;
    int Count() const { return static_cast<int>(m_images.size()); }

    static constexpr int kFixedImages = 5;

private:
    struct Entry {
        QString key;
        QIcon icon;
    };
    QList<Entry> m_images;
};

} // namespace tasklens
