/*
 * Checks the page's text helpers. FormatDatePicture renders one date through a range of pictures
 * and separators. The drive message builders put a mount point where a drive letter would stand.
 * IsDeviceNotReady decides, from an errno value, a drive kind and a floppy flag, whether a failure
 * counts as missing media.
 */
#include "audit/scan/DatePicture.h"
#include "audit/scan/DriveMessages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using namespace quernal;

// One row of the picture table: the picture, the separator passed with it, and the exact text
// expected for 1 January 2000.
struct PictureCase {
    const char* picture;
    const char* separator;
    const char* shown;
};

TEST(DatePictureTest, FirstOfJanuary2000InEachPicture)
{
    // In these rows an empty picture gives the dd/MM/yyyy text, an unclosed quote still yields its
    // literal text, and a '/' in the picture becomes the separator argument while dots stay dots.
    const std::vector<PictureCase> cases = {
        {"dd/MM/yy", "/", "01/01/00"},
        {"d/MM/yy", "/", "1/01/00"},
        {"dd/MM/yyyy", "/", "01/01/2000"},
        {"", "/", "01/01/2000"},
        {"M/d/yy", "/", "1/1/00"},
        {"mm/dd/yy", "/", "01/01/00"},
        {"dd/MM/yyyy", "-", "01-01-2000"},   // "/" is the system's date separator
        {"yyyy-MM-dd", "/", "2000-01-01"},
        {"dd.MM.yy", "/", "01.01.00"},
        {"y", "/", "0"},
        {"ddd dd MMM yyyy", "/", "Sat 01 Jan 2000"},
        {"dddd, MMMM d, yyyy", "/", "Saturday, January 1, 2000"},
        {"'Day' d", "/", "Day 1"},
        {"'unclosed", "/", "unclosed"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatDatePicture(c.picture, 2000, 1, 1, c.separator), c.shown);
    }
    EXPECT_EQ(FormatDatePicture("dddd d MMMM yyyy", 1999, 12, 31, "/"), "Friday 31 December 1999");
}

TEST(DriveMessagesTest, MountPointTakesTheDriveLettersPlace)
{
    // The expected text keeps the double space before "is" and the CRLF, so the builder's spacing
    // must stay as it is.
    EXPECT_EQ(MissingMediaText("/media/usb/"),
              "Media in drive /media/usb/  is not present! \r\nEnsure that this media is in place for the TQX 2000 "
              "Corrective Procedure.");
    EXPECT_EQ(AccessDeniedInDriveText("/mnt/data/"), "Access denied in drive /mnt/data/ ");
}

struct ReadyCase {
    int error;
    DriveKind kind;
    bool floppy;
    bool notReady;
};

TEST(DriveMessagesTest, MissingMediumOnlyOnRemovableMedia)
{
    // In this table ENOMEDIUM, ENODEV and EIO count on removable and CdRom kinds, and on Unknown
    // only with the floppy flag; Fixed and Remote kinds, EACCES and ENOENT do not.
    const std::vector<ReadyCase> cases = {
        {ENOMEDIUM, DriveKind::Removable, false, true},
        {ENODEV, DriveKind::Removable, false, true},
        {EIO, DriveKind::CdRom, false, true},
        {EIO, DriveKind::Unknown, true, true},
        {EIO, DriveKind::Fixed, false, false},
        {ENOMEDIUM, DriveKind::Remote, false, false},
        {EACCES, DriveKind::Removable, false, false},
        {ENOENT, DriveKind::CdRom, false, false},
    };
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " kind " << static_cast<int>(c.kind));
        EXPECT_EQ(IsDeviceNotReady(c.error, c.kind, c.floppy), c.notReady);
    }
}

} // namespace
