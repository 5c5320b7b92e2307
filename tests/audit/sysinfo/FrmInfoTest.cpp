/*
 * Tests reading version information from built PE32 files, both as plain texts and through the
 * dialog that shows them. DllWith makes the file bytes, TempFolder writes them, and
 * ReadFileInformation or PrepareFileInfo reads them back. The dialog tests use the boxes, find and
 * processEvents helpers of GuiTest.
 */
#include "audit/sysinfo/FrmInfo.h"
#include "audit/widgets/Twips.h"
#include "tests/audit/sysinfo/ExecutableImageBuilder.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QLabel>
#include <QPushButton>

using namespace quernal;
using namespace tqxtest;

namespace {

// File and product version receive the same words, and the mask covers the six flag bits, so flags
// show exactly as given. With an icon, the group entry and the icon image share id 1, so the group
// can find its image.
std::string DllWith(std::uint32_t fileHigh, std::uint32_t fileLow, std::uint32_t flags, std::uint32_t os,
                    std::uint32_t type, std::uint32_t subtype, bool withIcon = false)
{
    VersionInfoLayout layout;
    layout.fixed = FixedFileInfo{0xFEEF04BD, 0x00010000, fileHigh, fileLow, fileHigh, fileLow, 0x3F, flags, os, type, subtype};
    layout.translations = std::vector<std::uint32_t>{0x040904E4};
    std::vector<ImageResource> resources = {{16, 1, {}, 0x0409, BuildVersionBlock(layout, true)}};
    if (withIcon) {
        resources.push_back({14, 1, {}, 0x0409, BuildIconGroup({{32, 32, 1}})});
        resources.push_back({3, 1, {}, 0x0409, BuildIconImage(32, 32)});
    }
    const Bytes file = BuildExecutable(ImageKind::Pe32, resources);
    return std::string(file.begin(), file.end());
}

class FrmInfoTest : public GuiTest {
protected:
    TempFolder folder;
};

} // namespace

TEST(FileInformation, TextsOfOneFileAfterAnother)
{
    // One folder holds every case, so each file must be read by itself, without the other files
    // affecting it.
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char *fileVersion, *flags, *os, *type, *subtype;
    };
    const Case cases[] = {
        {"SYSTEM/DRIVER.DRV", DllWith(0x00040000, 0x03B60000, 0, 0x00010001, 3, 1), "4.0.950.0", "", "DOS-Win16",
         "Driver", "Printer drv"},
        {"SYSTEM/USER.DLL", DllWith(0x00040000, 0x03B60000, 0, 0x00040004, 2, 1), "4.0.950.0", "", "NT-Win32",
         "DLL", ""},
        {"FONTS/ARIAL.FOT", DllWith(0xFFFF0001, 0, 0x03, 0x00000004, 4, 3), "-1.1.0.0", "Debug PreRel ", "",
         "Font", "TrueType Font"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.bytes);
        const auto texts = ReadFileInformation(path);
        ASSERT_TRUE(texts) << c.name;
        EXPECT_EQ(texts->fullPath, path);
        EXPECT_EQ(texts->location + "/" + texts->fileName, path);
        // The expected name is everything after the first slash of the relative name.
        EXPECT_EQ(texts->fileName, std::string(c.name).substr(std::string(c.name).find('/') + 1));
        EXPECT_EQ(texts->fileVersion, c.fileVersion);
        EXPECT_EQ(texts->productVersion, c.fileVersion);
        EXPECT_EQ(texts->flags, c.flags);
        EXPECT_EQ(texts->os, c.os);
        EXPECT_EQ(texts->type, c.type);
        EXPECT_EQ(texts->subtype, c.subtype);
    }
}

TEST(FileInformation, ShortPathIsThePathOfAnExistingFile)
{
    TempFolder folder;
    const std::string path = folder.write("Long Name.Dll", "x");
    EXPECT_EQ(ShortPathOf(path), path);
    EXPECT_EQ(ShortPathOf(folder.file("missing.dll")), "");
    EXPECT_EQ(ShortPathOf(""), "");
}

TEST_F(FrmInfoTest, FileWithoutVersionResourceGetsTheMessageAndNoDialog)
{
    const std::string path = folder.write("readme.txt", "no resources here");
    // A plain text file has no resources, so no dialog is made and exactly one message box is
    // raised, with OK only.
    EXPECT_EQ(PrepareFileInfo(path), nullptr);
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, "No File Information available!");
    EXPECT_EQ(boxes().boxes()[0].buttons, MessageBox::Buttons::Ok);
    EXPECT_EQ(boxes().boxes()[0].title, "TQX 2000");
}

TEST_F(FrmInfoTest, ShowsNameIconAndFixedRecord)
{
    const std::string path = folder.write("Win/System/QLCORE.DLL", DllWith(0x00040000, 0x03B60000, 0, 0x00040004, 2, 0, true));
    auto dialog = PrepareFileInfo(path);
    ASSERT_TRUE(dialog);
    dialog->show();
    processEvents();
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_EQ(dialog->windowTitle(), "File Information");
    EXPECT_EQ(find<QLabel>(dialog.get(), "Label3")->text(), "\"QLCORE.DLL\"");
    EXPECT_EQ(find<QLabel>(dialog.get(), "Label2")->text(), "System information about file");
    EXPECT_FALSE(find<QLabel>(dialog.get(), "Label1")->isVisible());
    EXPECT_EQ(find<QPushButton>(dialog.get(), "Command1")->text(), "OK");
    // Only A to Z are lowered, which is enough for this ASCII path.
    std::string lowerPath = path;
    for (char& c : lowerPath)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    EXPECT_EQ(dialog->DOSPath().toStdString(), lowerPath);
    const QPixmap icon = find<QLabel>(dialog.get(), "Picture1")->pixmap();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));

    QLabel* label3 = find<QLabel>(dialog.get(), "Label3");
    // x * 2 + width equals the dialog width when the left and right margins are equal; one pixel
    // of slack allows for odd widths.
    EXPECT_LE(std::abs(label3->x() * 2 + label3->width() - dialog->width()), 1);   // centred
    find<QPushButton>(dialog.get(), "Command1")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(FrmInfoTest, FileWithoutIconLeavesTheBoxEmpty)
{
    const std::string path = folder.write("plain.dll", DllWith(0x00010000, 0, 0, 0, 1, 0));
    auto dialog = PrepareFileInfo(path);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(find<QLabel>(dialog.get(), "Picture1")->pixmap().isNull());
}

TEST_F(FrmInfoTest, ShortPathWidensTheDialogOnlyWhenLong)
{
    const std::string shortPath = folder.write("a.dll", DllWith(0x00010000, 0, 0, 0, 2, 0));
    const std::string longPath = folder.write(std::string(60, 'd') + "/" + std::string(60, 'f') + ".dll",
                                              DllWith(0x00010000, 0, 0, 0, 2, 0));
    auto narrow = PrepareFileInfo(shortPath);
    auto wide = PrepareFileInfo(longPath);
    ASSERT_TRUE(narrow && wide);
    // A short path leaves the dialog at 5055 twips. Two 60-character path parts make it grow until
    // its right edge meets Label1's.
    EXPECT_EQ(narrow->width(), TwipsToPixelsX(5055, narrow.get()));
    QLabel* label1 = find<QLabel>(wide.get(), "Label1");
    EXPECT_GT(wide->width(), TwipsToPixelsX(5055, wide.get()));
    EXPECT_EQ(wide->width(), label1->x() + label1->width());
}
