#pragma once

#include <QString>

class QWidget;

namespace tasklens {

// Every box of the viewer goes through this service, so that tests record the boxes
// instead of entering a modal loop.
class MessageBox {
public:
    enum class Icon { Critical, Information };

    virtual ~MessageBox() = default;
    // An empty title leaves the box with the program's name, as a box without a title of its own has.
    virtual void Show(QWidget* parent, const QString& title, const QString& text, Icon icon) = 0;
};

// The real boxes.
class QtMessageBox : public MessageBox {
public:
    void Show(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
};

} // namespace tasklens
