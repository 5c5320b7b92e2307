#include "audit/scan/MountWatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace quernal {

MountWatch::MountWatch(QObject* parent) : QObject(parent)
{
    m_descriptor = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Exception, this);
    // The kernel clears the mark when it reports it, so nothing needs to be read.
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatch::mountsChanged);
}

MountWatch::~MountWatch()
{
    delete m_notifier;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace quernal
