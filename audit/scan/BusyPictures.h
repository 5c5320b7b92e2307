#pragma once

#include <QPixmap>

namespace quernal {

// Picture n (1 to 8) of the busy animation: a magnifying glass that circles over a page of
// text, one eighth of a turn further in each picture.
QPixmap BusyPicture(int frame, int size);

} // namespace quernal
