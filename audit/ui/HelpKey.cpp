/*
 * Opens help on F1 through an event filter on the whole application. An F1 press sent to any
 * widget opens the help file at the topic of that widget's top-level window.
 */
#include "audit/ui/HelpKey.h"

#include "audit/ui/HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quernal {

HelpKey::HelpKey(QString helpFile, Topic topic, QWidget& owner)
    : QObject(&owner), m_helpFile(std::move(helpFile)), m_topic(std::move(topic)), m_owner(owner)
{
    qApp->installEventFilter(this);
}

HelpKey::~HelpKey()
{
    qApp->removeEventFilter(this);
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget)
        return false;
    // The help window answers F1 by staying where it is.
    const QWidget* window = widget->window();
    // Returning true still consumes the key, so F1 in the help window does nothing.
    if (qobject_cast<const HelpWindow*>(window))
        return true;
    ShowHelp(m_helpFile, m_topic(*window), &m_owner);
    return true;
}

} // namespace quernal
