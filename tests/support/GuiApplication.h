#pragma once

class QApplication;

namespace tqxtest {

// The one QApplication of a GUI test program, offscreen unless QT_QPA_PLATFORM says otherwise.
QApplication& GuiApplication();

} // namespace tqxtest
