#pragma once

#include <QWidget>

namespace quernal {

// The picture of the first page: the product's name on a dark blue field.
class TitlePicture : public QWidget {
    Q_OBJECT
public:
    explicit TitlePicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The program's icon, drawn: a calendar leaf showing "2000" with a check mark.
QIcon ProgramIcon();

} // namespace quernal
