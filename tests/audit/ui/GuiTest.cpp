/*
 * Keeps GUI tests from hanging in modal loops. ModalGuard is an event filter on the whole
 * application that notes each modal window as it is shown and closes it on a later event-loop
 * turn. GuiTest gives each test a fresh message-box script and guard, and its TearDown fails the
 * test if the guard closed anything.
 */
#include "tests/audit/ui/GuiTest.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace tqxtest {

ModalGuard::ModalGuard()
{
    QCoreApplication::instance()->installEventFilter(this);
}

ModalGuard::~ModalGuard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ModalGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && window->isWindow() && window->isModal()) {
            m_closed << (window->windowTitle().isEmpty() ? window->objectName() : window->windowTitle());
            // Closing is queued rather than done inside the Show event, and using the window as
            // context drops the call if the window is destroyed first.
            QTimer::singleShot(0, window, [window] {
                if (auto* dialog = qobject_cast<QDialog*>(window))
                    dialog->reject();
                else
                    window->close();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void GuiTest::SetUpTestSuite()
{
    GuiApplication();
}

void GuiTest::SetUp()
{
    GuiApplication();
    m_boxes = std::make_unique<quernal::MessageBoxScript>();
    m_guard = std::make_unique<ModalGuard>();
}

void GuiTest::TearDown()
{
    EXPECT_TRUE(m_guard->closedWindows().isEmpty())
        << "a modal window was opened: " << m_guard->closedWindows().join(", ").toStdString();
    // The guard is destroyed before the boxes, in reverse order of creation.
    m_guard.reset();
    m_boxes.reset();
}

void GuiTest::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace tqxtest
