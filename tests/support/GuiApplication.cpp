#include "tests/support/GuiApplication.h"

#include <QApplication>

#include <cstdlib>

namespace tqxtest {

QApplication& GuiApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "guitest";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone, and tearing the
    // application down after them crashes a test program that has passed.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

} // namespace tqxtest
