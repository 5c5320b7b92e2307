/*
 * Tests the widget support layer: MessageBox recording and scripted answers, the escape answer for
 * each button set, and nesting of MessageBoxScript. It also covers twip and pixel conversion,
 * saving a form as a PNG, and ModalGuard closing modal dialogs. While a script is active, show()
 * records each box and returns the next queued answer, or the escape answer when none is queued.
 */
#include "audit/widgets/FormPicture.h"
#include "audit/widgets/MessageBox.h"
#include "audit/widgets/Twips.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <stdexcept>

namespace quernal {
namespace {

using Answer = MessageBox::Answer;
using Buttons = MessageBox::Buttons;
using Icon = MessageBox::Icon;

class MessageBoxTest : public tqxtest::GuiTest {};

TEST_F(MessageBoxTest, RecordsEveryBoxWithTitleIconButtonsAndText)
{
    // Given only text and buttons, a box gets the program's default title and the critical icon.
    MessageBox::show("Media in drive /media/cd/ is not present!", Buttons::RetryCancel);
    MessageBox::show(MessageBox::Box{"The Short Date modification", Icon::Question, Buttons::YesNo, "Modify now?"});

    ASSERT_EQ(boxes().boxes().size(), 2u);
    const auto& first = boxes().boxes()[0];
    EXPECT_EQ(first.title, "TQX 2000");
    EXPECT_EQ(first.icon, Icon::Critical);
    EXPECT_EQ(first.buttons, Buttons::RetryCancel);
    EXPECT_EQ(first.text, "Media in drive /media/cd/ is not present!");
    EXPECT_EQ(boxes().boxes()[1].title, "The Short Date modification");
    EXPECT_EQ(boxes().boxes()[1].icon, Icon::Question);
}

TEST_F(MessageBoxTest, GivesQueuedAnswersInOrderThenTheEscapeAnswer)
{
    // Answers queued through MessageBox and through the script object join one queue, consumed in
    // order.
    MessageBox::setNextAnswer(Answer::Yes);
    boxes().setNextAnswer(Answer::Retry);

    EXPECT_EQ(MessageBox::show("one", Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(MessageBox::show("two", Buttons::RetryCancel), Answer::Retry);
    // Nothing queued: a Retry/Cancel box is cancelled, so a retry loop cannot run for ever.
    EXPECT_EQ(MessageBox::show("three", Buttons::RetryCancel), Answer::Cancel);
    EXPECT_EQ(boxes().pendingAnswers(), 0u);
}

TEST(MessageBoxEscape, IsTheAnswerThatChangesNothing)
{
    struct Case {
        Buttons buttons;
        Answer answer;
    };
    // The escape answer is Ok for a lone Ok button, Abort for Abort/Retry/Ignore, and No or Cancel
    // otherwise.
    const Case cases[] = {
        {Buttons::Ok, Answer::Ok},         {Buttons::OkCancel, Answer::Cancel},
        {Buttons::YesNo, Answer::No},      {Buttons::YesNoCancel, Answer::Cancel},
        {Buttons::RetryCancel, Answer::Cancel}, {Buttons::AbortRetryIgnore, Answer::Abort},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBox::EscapeAnswer(c.buttons), c.answer) << static_cast<int>(c.buttons);
}

TEST(MessageBoxScriptLifetime, NestedScriptsRestoreTheOuterOneAndNoScriptRefusesAnswers)
{
    // With no script active, queuing an answer throws std::logic_error.
    EXPECT_THROW(MessageBox::setNextAnswer(Answer::Yes), std::logic_error);
    MessageBoxScript outer;
    {
        // While inner exists it receives the box. Once it ends, boxes go to outer again, and outer
        // never sees the inner box.
        MessageBoxScript inner;
        MessageBox::show("inner");
        EXPECT_EQ(inner.boxes().size(), 1u);
    }
    MessageBox::show("outer");
    EXPECT_EQ(outer.boxes().size(), 1u);
    EXPECT_EQ(outer.boxes()[0].text, "outer");
}

TEST(TwipsRule, ConvertsAt1440TwipsPerInch)
{
    struct Case {
        int twips;
        double dpi;
        int pixels;
    };
    // Results round to the nearest pixel: 567 * 96 / 1440 = 37.8 gives 38, and 7455 * 144 / 1440 =
    // 745.5 gives 746.
    const Case cases[] = {
        {1440, 96, 96}, {1440, 120, 120}, {15, 96, 1}, {3135, 96, 209}, {615, 96, 41},
        {567, 96, 38},  {0, 96, 0},       {7455, 144, 746},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
    EXPECT_EQ(PixelsToTwips(96, 96), 1440);
    // One pixel at 96 dpi is 1440 / 96 = 15 twips.
    EXPECT_EQ(PixelsToTwips(1, 96), 15);
}

class FormPictureTest : public tqxtest::GuiTest {};

TEST_F(FormPictureTest, SavesWhatTheFormShowsAsPng)
{
    tqxtest::TempFolder folder;
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* label = new QLabel("TQX 2000 PC Audit", &form);
    label->setObjectName("Label1");
    label->setStyleSheet("background: rgb(192, 0, 0);");
    layout->addWidget(label);
    form.resize(200, 80);

    const QString path = QString::fromStdString(folder.file("form.png"));
    ASSERT_TRUE(SaveFormPicture(form, path));
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The image is in device pixels, so its size is the form size times the device pixel ratio.
    EXPECT_EQ(image.size(), form.size() * form.devicePixelRatio());
    const QPoint middle = find<QLabel>(&form, "Label1")->geometry().topLeft() + QPoint(2, 2);
    EXPECT_EQ(image.pixelColor(middle).red(), 192);
    // Saving into a folder that does not exist must return false.
    EXPECT_FALSE(SaveFormPicture(form, QString::fromStdString(folder.path() + "missing/form.png")));
}

TEST(ModalGuardTest, ClosesAModalDialogInsteadOfWaitingForAPerson)
{
    // A plain TEST, so the application object is made here.
    tqxtest::GuiApplication();
    tqxtest::ModalGuard guard;
    QDialog dialog;
    dialog.setWindowTitle("About TQX 2000 PC Audit");
    // exec returns Rejected because the guard closes the dialog, and closedWindows records its
    // title.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(guard.closedWindows(), QStringList{"About TQX 2000 PC Audit"});
}

} // namespace
} // namespace quernal
