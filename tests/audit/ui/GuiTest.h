#pragma once

#include "audit/widgets/MessageBox.h"
#include "tests/support/GuiApplication.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace tqxtest {

// Closes any modal window the moment it is shown and remembers its title, so that a test
// that would otherwise hang in a modal loop fails instead.
class ModalGuard : public QObject {
public:
    ModalGuard();
    ~ModalGuard() override;
    const QStringList& closedWindows() const { return m_closed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList m_closed;
};

// Base of the GUI tests: an application, scripted message boxes (boxes()) and the modal
// guard; controls are found by their object names.
class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    quernal::MessageBoxScript& boxes() { return *m_boxes; }

    // The child of root with that object name; fails the test (by exception) when the
    // control is missing or of another type.
    template <class T>
    static T* find(const QObject* root, const QString& name)
    {
        T* found = root->findChild<T*>(name);
        if (!found)
            throw std::runtime_error("no control named " + name.toStdString() + " of the expected type");
        return found;
    }

    // Lets queued events run without entering a modal loop.
    static void processEvents();

private:
    std::unique_ptr<quernal::MessageBoxScript> m_boxes;
    std::unique_ptr<ModalGuard> m_guard;
};

} // namespace tqxtest
