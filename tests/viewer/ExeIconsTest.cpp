/*
 * Tests ExeIcons against a private icon theme with two solid 16x16 icons, red for fakeeditor and
 * blue for the generic executable icon. Which icon was chosen is read from the colour of the
 * middle pixel. SetUp saves Qt's process-wide theme search paths and name, and TearDown puts them
 * back.
 */
#include "viewer/ui/ExeIcons.h"

#include "tests/support/TempFolder.h"
#include "tests/support/GuiApplication.h"
#include "tests/viewer/GuiTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tasklens {
namespace {

// A theme of its own, so that the test does not depend on the icons of this machine.
class ExeIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QIcon needs an application before it can draw pixmaps.
        tqxtest::GuiApplication();
        m_oldSearchPaths = QIcon::themeSearchPaths();
        m_oldTheme = QIcon::themeName();
        // One fixed 16-pixel folder, so that every lookup lands on the files written here.
        m_icons.write("icons/tqxtest/index.theme",
                      "[Icon Theme]\nName=tqxtest\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
        WriteIcon("icons/tqxtest/16x16/apps/fakeeditor.png", Qt::red);
        WriteIcon("icons/tqxtest/16x16/apps/application-x-executable.png", Qt::blue);
        QIcon::setThemeSearchPaths({QString::fromStdString(m_icons.path() + "icons")});
        QIcon::setThemeName("tqxtest");
    }

    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_oldSearchPaths);
        QIcon::setThemeName(m_oldTheme);
    }

    void WriteIcon(const std::string& relative, Qt::GlobalColor colour)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(m_icons.file(relative))));
    }

    static QRgb Colour(const QIcon& icon)
    {
        // The middle pixel is enough, because each icon is one solid colour.
        return icon.pixmap(16, 16).toImage().pixel(8, 8);
    }

    tqxtest::TempFolder m_icons;
    QStringList m_oldSearchPaths;
    QString m_oldTheme;
};

TEST_F(ExeIconsTest, ThemeIconByExecutableNameElseTheGenericOne)
{
    ExeIcons icons;
    EXPECT_EQ(Colour(icons.IconFor("/usr/bin/fakeeditor")), QColor(Qt::red).rgb());
    EXPECT_EQ(Colour(icons.IconFor("/opt/tools/FakeEditor")), QColor(Qt::red).rgb()) << "lower-case name as the second try";
    EXPECT_EQ(Colour(icons.IconFor("/usr/bin/unknown-tool")), QColor(Qt::blue).rgb());
    // A kernel thread's name with a slash and a colon still gets the generic icon.
    EXPECT_EQ(Colour(icons.IconFor("kworker/0:1")), QColor(Qt::blue).rgb());
    // An empty name also falls back to the generic icon.
    EXPECT_EQ(Colour(icons.IconFor("")), QColor(Qt::blue).rgb());
}

} // namespace
} // namespace tasklens
