/*
 * Tests ReportPreview with a page painter that records each page number it is asked for. The
 * dialog is shown without a modal loop, and the visible viewport is forced to paint. The tests
 * check that only pages in view get painted and that the buttons and page spin box move the view.
 * They also check that pages already painted at the same scale are not asked for again, and that a
 * ReportError thrown while painting closes the dialog with its message.
 */
#include "audit/report/ReportError.h"
#include "audit/ui/ReportPreview.h"
#include "tests/support/GuiApplication.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <set>

using namespace quernal;

namespace {

class ReportPreviewTest : public ::testing::Test {
protected:

    // Shows the preview without a modal loop and lets it paint what is in view.
    static void paintView(ReportPreview& preview) { preview.pages().viewport()->grab(); }

    // Members are initialized in declaration order, so this member must stay above printer.
    QApplication& application = tqxtest::GuiApplication();   // before the printer
    QPrinter printer{QPrinter::HighResolution};
    std::set<int> painted;
};

TEST_F(ReportPreviewTest, AFiveThousandPagePreviewPaintsOnlyThePagesInView)
{
    ReportPreview preview(printer, 5000, [this](QPainter& painter, int page) {
        painted.insert(page);
        painter.fillRect(QRectF(0, 0, 100, 100), Qt::black);
    }, [](QPrinter&) {});
    preview.resize(1000, 700);
    preview.show();
    paintView(preview);
    EXPECT_EQ(preview.findChild<QLabel*>("PreviewPageCount")->text(), "of 5000");
    EXPECT_EQ(preview.findChild<QSpinBox*>("PreviewPageNumber")->value(), 1);
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(*painted.begin(), 1);
    // A 1000 by 700 view holds page 1 and at most part of page 2.
    EXPECT_LE(painted.size(), 2u);

    painted.clear();
    preview.findChild<QPushButton*>("PreviewLast")->click();
    paintView(preview);
    EXPECT_EQ(painted.count(5000), 1u);
    EXPECT_LE(painted.size(), 2u);
    EXPECT_EQ(preview.findChild<QSpinBox*>("PreviewPageNumber")->value(), 5000);

    painted.clear();
    preview.findChild<QSpinBox*>("PreviewPageNumber")->setValue(2500);
    paintView(preview);
    // Setting the spin box moves the view itself, not just the number shown.
    EXPECT_EQ(preview.pages().currentPage(), 2500);
    EXPECT_EQ(painted.count(2500), 1u);

    // Pages seen once come from the cache.
    painted.clear();
    preview.findChild<QPushButton*>("PreviewFirst")->click();
    paintView(preview);
    // Page 1 was painted in the first view at this scale, so returning to it asks the painter for
    // nothing.
    EXPECT_TRUE(painted.empty());

    // The whole page in view: smaller, so painted again.
    preview.findChild<QPushButton*>("PreviewWholePage")->click();
    paintView(preview);
    EXPECT_EQ(painted.count(1), 1u);
}

TEST_F(ReportPreviewTest, APageThatCannotBePaintedClosesThePreviewWithItsText)
{
    ReportPreview preview(printer, 3, [](QPainter&, int) -> void {
        throw ReportError("The database file /p/LOG.dat is missing.");
    }, [](QPrinter&) {});
    preview.resize(800, 600);
    preview.show();
    paintView(preview);
    // The thrown ReportError's text is kept as the failure, and the dialog ends rejected and
    // hidden.
    EXPECT_EQ(preview.failure(), "The database file /p/LOG.dat is missing.");
    EXPECT_EQ(preview.result(), QDialog::Rejected);
    EXPECT_FALSE(preview.isVisible());
}

} // namespace
