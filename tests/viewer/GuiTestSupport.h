/*
 * A MessageBox that records each box's title, text and icon in call order instead of showing
 * anything, so tests can inspect them.
 */
#pragma once

#include "viewer/ui/MessageBox.h"

#include <QString>

#include <vector>

namespace tasklens::test {

// Records every box instead of showing it.
class RecordingMessageBox : public MessageBox {
public:
    struct Box {
        QString title;
        QString text;
        Icon icon;
    };

    // The parent widget is ignored.
    void Show(QWidget*, const QString& title, const QString& text, Icon icon) override { m_boxes.push_back({title, text, icon}); }
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    std::vector<Box> m_boxes;
};

} // namespace tasklens::test
