#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quernal {

// "About TQX 2000 PC Audit": product name, version, the maker's notices. Home followed by
// Shift + Ctrl + Alt shows the credits.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showCredits();

    bool mtHome = false;
    QPushButton* m_ok = nullptr;
    QLabel* m_label5 = nullptr;
    QLabel* m_credits = nullptr;
};

} // namespace quernal
