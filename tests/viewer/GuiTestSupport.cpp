/*
 * Creates the one QApplication the GUI tests need, on the offscreen platform unless the
 * environment names another.
 */
#include "tests/viewer/GuiTestSupport.h"

#include <QApplication>

#include <cstdlib>

namespace tasklens::test {

void EnsureQtApplication()
{
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps references to argc and argv.
    static int argc = 1;
    static char name[] = "tasklens_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace tasklens::test
