#pragma once

#include <QObject>

class QSocketNotifier;

namespace quernal {

// Tells when a file system is mounted or unmounted while the program runs. The kernel marks
// the mount table's file as exceptional (POLLPRI) when the table changes; without the file
// nothing is reported.
class MountWatch : public QObject {
    Q_OBJECT
public:
    explicit MountWatch(QObject* parent = nullptr);
    ~MountWatch() override;

signals:
    void mountsChanged();

private:
    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quernal
