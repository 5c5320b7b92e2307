#pragma once

#include <QString>

class QWidget;

namespace quernal {

// Saves what the form shows now to a PNG file, as a person would see it on the screen.
// Returns false when the file cannot be written.
bool SaveFormPicture(QWidget& form, const QString& pngPath);

} // namespace quernal
