#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace quernal {

// F1 anywhere in the program, modal dialogs included: the help at the topic of the window
// that has the focus. Watches the whole application while it lives.
class HelpKey : public QObject {
    Q_OBJECT
public:
    // topic gives the help keyword for a top-level window of the program.
    using Topic = std::function<QString(const QWidget& window)>;

    HelpKey(QString helpFile, Topic topic, QWidget& owner);
    ~HelpKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_helpFile;
    Topic m_topic;
    QWidget& m_owner;
};

} // namespace quernal
