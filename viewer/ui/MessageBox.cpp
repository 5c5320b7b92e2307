/*
 * Shows a modal box with one OK button and the Critical or Information icon; exec blocks until the
 * box is closed.
 */
#include "viewer/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace tasklens {

void QtMessageBox::Show(QWidget* parent, const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::Information,
                    title.isEmpty() ? QApplication::applicationName() : title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace tasklens
