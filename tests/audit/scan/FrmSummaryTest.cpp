/*
 * Tests FrmSummary, the results dialog. It checks each text filled from SummaryValues and from the
 * win.ini short date, which controls stay hidden, where Close sits, and that Reports is turned off
 * while the dialog is open and back on when it closes. The fixture gives the dialog a temporary
 * program folder whose TQX database feeds the hidden list.
 */
#include "audit/platform/ProfileStrings.h"
#include "audit/scan/FrmSummary.h"
#include "audit/widgets/FormPicture.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempProgramFolder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <memory>

using namespace quernal;

namespace {

class FrmSummaryTest : public tqxtest::GuiTest {
protected:
    tqxtest::TempProgramFolder folder;
    std::string winIni = folder.temp().path() + "win.ini";
    std::vector<bool> reports;

    QPointer<FrmSummary> Open(const SummaryValues& values)
    {
        // Each call of the enable callback is appended to reports, so the vector records the
        // on/off sequence in order.
        auto* dialog = new FrmSummary(values, SummarySettings{winIni, folder.path(), "/", ","},
                                      [this](bool enabled) { reports.push_back(enabled); });
        // QPointer turns null once the dialog is deleted, which is how the tests see that it has
        // gone.
        dialog->show();
        return dialog;
    }
    static QString Text(QWidget* dialog, const char* name)
    {
        // Some named controls are labels and others are line edits. A QLabel is tried first, then
        // the line edit.
        if (auto* label = dialog->findChild<QLabel*>(name))
            return label->text();
        return find<QLineEdit>(dialog, name)->text();
    }
};

TEST_F(FrmSummaryTest, ShowsTheLatestRunWithTheWinIniShortDate)
{
    // With sShortDate set to dd/MM/yy, Text1 shows the date in that format as "01/01/00", while
    // Text2 keeps four year digits.
    ASSERT_TRUE(WriteProfileString(winIni, "intl", "sShortDate", "dd/MM/yy"));
    QPointer<FrmSummary> dialog = Open(SummaryValues{7, 3, 1, 2048, "00:00:03"});
    EXPECT_EQ(dialog->windowTitle(), "Results of Tests");
    EXPECT_EQ(Text(dialog, "Label1"), "The results of the tests you have just made are shown below");
    EXPECT_EQ(Text(dialog, "Label2"), "The System clock on this PC will show for 16 bit applications on 01/01/2000 ");
    EXPECT_EQ(Text(dialog, "Label3"), "The System clock on this PC will show for 32 bit applications on 01/01/2000 ");
    EXPECT_EQ(Text(dialog, "TxtDate"), "dd/MM/yy");
    EXPECT_EQ(Text(dialog, "Text1"), "01/01/00");
    EXPECT_EQ(Text(dialog, "Text2"), "01/01/2000");
    EXPECT_EQ(Text(dialog, "Label4"), "There are");
    EXPECT_EQ(Text(dialog, "Text3"), "7");
    EXPECT_EQ(Text(dialog, "Label5"), "date entries which have been checked and require remedial action.");
    EXPECT_EQ(Text(dialog, "Text4"), "3");
    EXPECT_EQ(Text(dialog, "Label7"), "date entries which have been checked and require no remedial action.");
    EXPECT_EQ(Text(dialog, "Label8"), "A total of");
    EXPECT_EQ(Text(dialog, "Text5"), "1");
    EXPECT_EQ(Text(dialog, "Label9"), "files were checked,");
    // 2048 bytes appears as "2,048", grouped with the separator given in the settings.
    EXPECT_EQ(Text(dialog, "Label10"), "2,048 bytes, time taken 00:00:03.");
    EXPECT_FALSE(find<QLineEdit>(dialog, "TxtDate")->isVisibleTo(dialog));
    EXPECT_FALSE(find<QPushButton>(dialog, "Command6")->isVisibleTo(dialog));
    EXPECT_FALSE(find<QListWidget>(dialog, "DBList1")->isVisibleTo(dialog));
    auto* close = find<QPushButton>(dialog, "Command1");
    EXPECT_EQ(close->text(), "&Close");
    // Close is centred: its x is half of the width the dialog has left over.
    EXPECT_EQ(close->x(), (dialog->width() - close->width()) / 2);
    // A picture of the dialog is saved only when QUERNAL_PICTURES names a folder.
    if (const char* pictures = std::getenv("QUERNAL_PICTURES"))
        SaveFormPicture(*dialog, QString::fromLocal8Bit(pictures) + "/results-of-tests.png");

    // Reports is disabled while the dialog is open, and the dialog goes when it closes.
    EXPECT_EQ(reports, std::vector<bool>{false});
    close->click();
    processEvents();
    // Deferred deletions are flushed so that the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(FrmSummaryTest, WithoutAShortDateKeyAndWithoutFilesTheDesignTextsStay)
{
    // win.ini is never written here, so Text1 keeps its design text "01/01/2000".
    QPointer<FrmSummary> dialog = Open(SummaryValues{0, 0, 0, 0, "00:00:00"});
    EXPECT_EQ(Text(dialog, "Text1"), "01/01/2000");
    EXPECT_EQ(Text(dialog, "Text5"), "0");
    EXPECT_EQ(Text(dialog, "Label10"), "0 bytes, time taken 00:00:00.");
    // Escape ends it like Close.
    dialog->reject();
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    delete dialog.data();
}

TEST_F(FrmSummaryTest, HiddenListHoldsTheShortDateTable)
{
    {
        // The inner block ends the Database object's life before the dialog is opened.
        Database tqx = folder.open(AuditDb::Tqx);
        tqx.execute("INSERT INTO SDate (ShortDate, Element) VALUES ('dd/mm/yy', 'y')");
        tqx.execute("INSERT INTO SDate (ShortDate, Element) VALUES ('mm/dd/yy', 'y')");
    }
    QPointer<FrmSummary> dialog = Open(SummaryValues{});
    auto* list = find<QListWidget>(dialog, "DBList1");
    // The table may already hold rows, so the test needs at least two and checks that the last row
    // is the last one inserted.
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->item(list->count() - 1)->text(), "mm/dd/yy");
    delete dialog.data();
}

} // namespace
