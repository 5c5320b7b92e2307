/*
 * Checks the preview printer's failure paths and the size of its window. A template or data file
 * that cannot be used makes PrintTemplate return the error text instead of a preview.
 * ReportPreviewGeometry places the preview on the primary screen.
 */
#include "audit/platform/fake/FakeSystemValues.h"
#include "audit/ui/PreviewReportPrinter.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/TempProgramFolder.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace quernal;

namespace {

// Only what returns before the preview opens is tried here: a test never opens a modal loop.
TEST(PreviewReportPrinterTest, AReportThatCannotRunReturnsItsTextInsteadOfOpeningThePreview)
{
    tqxtest::GuiApplication();
    tqxtest::TempProgramFolder folder;
    FakeSystemValues system;
    PreviewReportPrinter printer(folder.path(), system);
    EXPECT_EQ(printer.PrintTemplate("qn1.rpt", "log.dat"),
              QString::fromStdString("The report template " + folder.path() + "qn1.rpt is missing or cannot be read."));

    // Once the template exists, the run gets past it and fails on the data file name instead.
    folder.temp().write("tqx/qn1.rpt", "title T\ndata log.dat\nsection table\nsource FileLog\ncolumn Fname F\n");
    EXPECT_EQ(printer.PrintTemplate("qn1.rpt", "win.ini"),
              "The data file \"win.ini\" is not one of the program folder's databases TQX.dat, LOG.dat, TQXAUDIT.dat, "
              "SysInfo.dat.");
    folder.temp().write("tqx/qn1.rpt", "title T\ndata log.dat\nsection table\nsource FileLog\ncolumn Fnam F\n");
    // LOG.DAT in capitals passes the data file check, so the error moves on to the misspelt field
    // on the template's fifth line, its column line.
    EXPECT_TRUE(printer.PrintTemplate("qn1.rpt", "LOG.DAT").contains("line 5: the source FileLog has no field \"Fnam\""));
}

TEST(PreviewReportPrinterTest, ThePreviewFillsTheScreensWidthAndALittleLessThanItsHeight)
{
    tqxtest::GuiApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    const QRect preview = ReportPreviewGeometry(*screen);
    EXPECT_EQ(preview.topLeft(), area.topLeft());
    EXPECT_LE(preview.width(), area.width());
    EXPECT_GE(preview.width(), area.width() - 2);
    // The percentages use integer arithmetic: on a screen 1000 pixels high, the height must lie
    // strictly between 940 and 960.
    EXPECT_LT(preview.height(), area.height() * 96 / 100);
    EXPECT_GT(preview.height(), area.height() * 94 / 100);
}

} // namespace
