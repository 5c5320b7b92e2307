/*
 * Tests the help viewer in three stages. First it checks the shipped help HTML: its links stay
 * inside the file, its contents list covers every section, and its template table matches the .rpt
 * files beside it. Then it checks AnchorForKeyword's keyword lookup. Last it drives HelpWindow
 * through ShowHelp over a generated fixture file in a temporary folder. Window tests find the
 * single open HelpWindow among the application's top-level widgets and read its HelpText browser's
 * source fragment and scroll position. Message boxes are read from the recorded boxes. The
 * fixture's owner widget is passed to every ShowHelp call, so destroying it must take the window
 * with it.
 */
#include "audit/ui/HelpDocument.h"
#include "audit/ui/HelpWindow.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>

#include <cstdio>
#include <memory>
#include <string>

namespace quernal {
namespace {

// ---- The help file that ships ----

QString ShippedHelpText()
{
    // The path comes from the build as TQX_SHIPPED_HELP_FILE; callers treat an empty string as a
    // file that could not be read.
    return QString::fromStdString(tqxtest::ReadFile(TQX_SHIPPED_HELP_FILE));
}

// The ids of the section headings, in file order.
QStringList SectionIds(const QString& html)
{
    QStringList ids;
    // Matches an h2 or h3 opening tag with an id attribute anywhere inside it and captures the id
    // value. Headings of other levels, or without an id, are not counted. Static, so the pattern
    // is compiled once for all calls.
    static const QRegularExpression heading(R"re(<h[23][^>]*\bid="([^"]+)")re");
    for (const auto& match : heading.globalMatch(html))
        ids << match.captured(1);
    return ids;
}

// The link targets written between the contents heading and the next h2 heading.
QStringList ContentsLinks(const QString& html)
{
    // A missing contents heading gives an empty list, so the callers' own checks on the section
    // ids report the problem.
    const qsizetype start = html.indexOf(R"(id="contents")");
    if (start < 0)
        return {};
    // The search starts inside the contents heading's own tag, past its "<h2", so this finds the
    // next section's heading. With no later h2 the block runs to the end of the file.
    qsizetype end = html.indexOf("<h2", start);
    if (end < 0)
        end = html.size();
    QStringList links;
    static const QRegularExpression href(R"re(href="([^"]*)")re");
    // Hrefs are taken verbatim, so links within the file appear as "#id", which is how
    // ListsEverySectionInItsContents looks them up.
    for (const auto& match : href.globalMatch(html.mid(start, end - start)))
        links << match.captured(1);
    return links;
}

// Laying out a document needs the application's fonts.
class ShippedHelpFile : public tqxtest::GuiTest {};

// Parses the shipped file with QTextDocument, as the window shows it. Every link from HelpLinks
// must be a fragment that names one of the HelpAnchors. ASSERT stops at the first link that leaves
// the file, because mid(1) of it would name nothing.
TEST_F(ShippedHelpFile, IsOneDocumentWhoseLinksAllLeadToItsOwnSections)
{
    const QString html = ShippedHelpText();
    ASSERT_FALSE(html.isEmpty()) << "cannot read " << TQX_SHIPPED_HELP_FILE;
    QTextDocument document;
    document.setHtml(html);

    const QStringList anchors = HelpAnchors(document);
    EXPECT_TRUE(anchors.contains("contents"));
    const QStringList links = HelpLinks(document);
    EXPECT_FALSE(links.isEmpty());
    for (const QString& link : links) {
        ASSERT_TRUE(link.startsWith('#')) << "link out of the file: " << link.toStdString();
        EXPECT_TRUE(anchors.contains(link.mid(1))) << "no anchor for " << link.toStdString();
    }
    // Nothing is fetched from anywhere else when the file is shown.
    for (const char* outside : {"src=", "<script", "<link", "@import", "url(", "http:", "https:"})
        EXPECT_FALSE(html.contains(QLatin1String(outside), Qt::CaseInsensitive)) << outside;
}

// Cross-checks the raw HTML against the parsed document. Each heading id the regex finds must
// survive parsing as an anchor, and each one except contents must be linked from the contents
// block. More than ten sections shows the regex actually matched the file.
TEST_F(ShippedHelpFile, ListsEverySectionInItsContents)
{
    const QString html = ShippedHelpText();
    const QStringList sections = SectionIds(html);
    const QStringList contents = ContentsLinks(html);
    ASSERT_TRUE(sections.contains("contents"));
    ASSERT_GT(sections.size(), 10);
    QTextDocument document;
    document.setHtml(html);
    const QStringList anchors = HelpAnchors(document);
    for (const QString& id : sections) {
        EXPECT_TRUE(anchors.contains(id)) << id.toStdString() << " is no anchor of the shown document";
        if (id != "contents") {
            EXPECT_TRUE(contents.contains("#" + id)) << id.toStdString() << " is missing from the contents";
        }
    }
}

// ---- The keyword ----

TEST(AnchorForKeyword, FindsTheAnchorWhateverItsCaseElseTheContents)
{
    // "Messages" is stored capitalised to show that the returned anchor keeps its stored case
    // whatever case the keyword uses.
    const QStringList anchors{"contents", "check-files", "Messages"};
    struct Case {
        const char* keyword;
        const char* anchor;
    };
    // The match is on the whole keyword, case-insensitive, with surrounding spaces trimmed. The
    // prefix "check" does not reach "check-files", and empty or unknown keywords fall back to
    // "contents".
    const Case cases[] = {
        {"contents", "contents"},  {"CONTENTS", "contents"},   {"check-files", "check-files"},
        {"Check-Files", "check-files"}, {"messages", "Messages"}, {" messages ", "Messages"},
        {"no such topic", "contents"},  {"", "contents"},       {"check", "contents"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnchorForKeyword(anchors, c.keyword), c.anchor) << c.keyword;
}

// ---- The window ----

// A help file with three sections far apart, a link between them and links out of the file.
std::string FixtureHelp()
{
    // Eighty filler paragraphs between headings make each section start at a different scroll
    // position, which OpensAtTheAnchorTheKeywordNames compares.
    std::string filler;
    for (int i = 0; i < 80; ++i)
        filler += "<p>Line " + std::to_string(i) + " of a long section.</p>\n";
    // "other.html#Second" shares its fragment with a real anchor, so only its file part marks it
    // as leaving the help file.
    return "<html><body>\n<h2 id=\"contents\">Contents</h2>\n"
           "<p><a href=\"#first\">First</a> <a href=\"#Second\">Second</a></p>\n" +
           filler + "<h2 id=\"first\">First</h2>\n<p>See <a href=\"#Second\">the second</a>, " +
           "<a href=\"other.html#Second\">another file</a> and <a href=\"mailto:x@example.org\">mail</a>.</p>\n" +
           filler + "<h2 id=\"Second\">Second</h2>\n" + filler + "</body></html>\n";
}

class HelpWindowTest : public tqxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // helpFile holds the full path that write returns for the fixture file.
        helpFile = QString::fromStdString(folder.write("ZEZIREZ.HLP", FixtureHelp()));
    }

    // The open help windows of the program.
    static QList<HelpWindow*> helpWindows()
    {
        QList<HelpWindow*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* help = qobject_cast<HelpWindow*>(widget))
                windows << help;
        }
        return windows;
    }
    // value(0) gives nullptr when no help window is open, which several tests compare against.
    static HelpWindow* window() { return helpWindows().value(0); }
    QTextBrowser* text() const { return find<QTextBrowser>(window(), "HelpText"); }
    // The section shown is read from the fragment of the browser's source URL, not from the scroll
    // position.
    QString shownAnchor() const { return text()->source().fragment(); }
    int scrolledTo() const { return text()->verticalScrollBar()->value(); }

    tqxtest::TempFolder folder;
    QString helpFile;
    // Members are destroyed in reverse order, so owner, and any help window that goes with it, is
    // deleted before the temporary folder.
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
};

// "FIRST" must open "first" and "second" must open "Second". Each later section must scroll
// further down, and no message box may appear.
TEST_F(HelpWindowTest, OpensAtTheAnchorTheKeywordNames)
{
    ShowHelp(helpFile, "contents", owner.get());
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(window()->isWindow());
    EXPECT_EQ(shownAnchor(), "contents");
    EXPECT_EQ(text()->source().toLocalFile(), helpFile);
    const int atContents = scrolledTo();

    ShowHelp(helpFile, "FIRST", owner.get());
    EXPECT_EQ(shownAnchor(), "first");
    const int atFirst = scrolledTo();
    EXPECT_GT(atFirst, atContents);

    ShowHelp(helpFile, "second", owner.get());
    EXPECT_EQ(shownAnchor(), "Second");
    EXPECT_GT(scrolledTo(), atFirst);
    EXPECT_TRUE(boxes().boxes().empty());
}

TEST_F(HelpWindowTest, StaysUsableWhileTheProgramIsDisabledAndGoesWithIt)
{
    ShowHelp(helpFile, "contents", owner.get());
    ASSERT_NE(window(), nullptr);
    // The main window is disabled behind the login dialog: help must still be readable.
    owner->setEnabled(false);
    EXPECT_TRUE(window()->isEnabled());
    EXPECT_TRUE(text()->isEnabled());

    // Resetting the unique_ptr deletes the owner; the test requires that no help window outlives
    // it.
    owner.reset();
    EXPECT_TRUE(helpWindows().isEmpty());
}

TEST_F(HelpWindowTest, UnknownKeywordOpensTheContents)
{
    ShowHelp(helpFile, "no such topic", owner.get());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(shownAnchor(), "contents");
}

TEST_F(HelpWindowTest, SecondCallReusesTheOpenWindow)
{
    ShowHelp(helpFile, "contents", owner.get());
    HelpWindow* first = window();
    ASSERT_NE(first, nullptr);
    // lower() puts the window behind others before the second call, which must reuse this same
    // object rather than open another.
    first->lower();
    ShowHelp(helpFile, "first", owner.get());
    EXPECT_EQ(helpWindows().size(), 1);
    EXPECT_EQ(window(), first);
    EXPECT_EQ(shownAnchor(), "first");
}

TEST_F(HelpWindowTest, FollowsLinksWithinTheFileOnlyAndGoesBackAndForward)
{
    ShowHelp(helpFile, "first", owner.get());
    auto* back = find<QPushButton>(window(), "CmdBack");
    auto* forward = find<QPushButton>(window(), "CmdForward");

    // The browser hands a link on resolved against the file, as a click gives it.
    QUrl inFile = QUrl::fromLocalFile(helpFile);
    // Setting the fragment on a local-file URL matches how the browser resolves a click on
    // "#Second".
    inFile.setFragment("Second");
    emit text()->anchorClicked(inFile);
    EXPECT_EQ(shownAnchor(), "Second");
    EXPECT_TRUE(back->isEnabled());

    // A relative link to another file, a mail link, another absolute local file and a web address
    // must each leave both the fragment and the file unchanged.
    for (const char* outside : {"other.html#Second", "mailto:x@example.org", "file:///etc/passwd#Second",
                                "https://example.org/#first"}) {
        emit text()->anchorClicked(QUrl(QString::fromLatin1(outside)));
        EXPECT_EQ(shownAnchor(), "Second") << outside;
        EXPECT_EQ(text()->source().toLocalFile(), helpFile) << outside;
    }

    // Back returns to where the window opened, and Forward becomes usable only after that.
    back->click();
    EXPECT_EQ(shownAnchor(), "first");
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(shownAnchor(), "Second");

    find<QPushButton>(window(), "CmdContents")->click();
    EXPECT_EQ(shownAnchor(), "contents");
}

TEST_F(HelpWindowTest, MissingHelpFileIsToldAndOpensNoWindow)
{
    // The file sits in a subfolder that was never made. The expected result is no window and
    // exactly one critical box that names the path and mentions the setup step.
    const QString missing = QString::fromStdString(folder.path()) + "gone/ZEZIREZ.HLP";
    ShowHelp(missing, "contents", owner.get());

    EXPECT_EQ(window(), nullptr);
    ASSERT_EQ(boxes().boxes().size(), 1u);
    const MessageBox::Box& box = boxes().boxes()[0];
    EXPECT_EQ(box.icon, MessageBox::Icon::Critical);
    EXPECT_TRUE(box.text.contains(missing)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("quernal-setup")) << box.text.toStdString();
}

TEST_F(HelpWindowTest, FileGoneWhileTheWindowIsOpenKeepsWhatItShows)
{
    ShowHelp(helpFile, "first", owner.get());
    HelpWindow* open = window();
    ASSERT_NE(open, nullptr);
    // std::remove returns 0 on success, so the file is really gone while the window stays open.
    ASSERT_EQ(std::remove(helpFile.toLocal8Bit().constData()), 0);

    // The existing window stays and keeps showing "first"; the only reaction is a box naming the
    // file.
    ShowHelp(helpFile, "second", owner.get());
    EXPECT_EQ(window(), open);
    EXPECT_EQ(shownAnchor(), "first");
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_TRUE(boxes().boxes()[0].text.contains(helpFile));
}

// The help names every template that ships, and no other, with their number in words.
TEST(ShippedHelpTest, TheTemplateListNamesExactlyTheTemplatesThatShip)
{
    const QString html = ShippedHelpText();
    const qsizetype start = html.indexOf(R"(id="report-templates")");
    ASSERT_GE(start, 0);
    // Rows are collected only between the template heading's id and the first "</table>" after it.
    const qsizetype end = html.indexOf("</table>", start);
    ASSERT_GT(end, start);
    QStringList listed;
    // A row counts only in exactly this markup, with no spaces: a first cell that starts with a
    // code element holding a name ending in .rpt.
    static const QRegularExpression row(R"re(<tr><td><code>([^<]+\.rpt)</code>)re");
    for (const auto& match : row.globalMatch(html.mid(start, end - start)))
        listed << match.captured(1);

    // The shipped templates are expected as .rpt files in the same directory as the shipped help
    // file.
    const QDir dist = QFileInfo(QStringLiteral(TQX_SHIPPED_HELP_FILE)).dir();
    QStringList shipped = dist.entryList({QStringLiteral("*.rpt")}, QDir::Files);
    // Both lists are sorted so the table's order does not matter.
    listed.sort();
    shipped.sort();
    EXPECT_EQ(listed, shipped);

    // The list is indexed by count, so words[0] is "no" and three shipped templates give "three".
    // The ASSERT_LT keeps the index in range.
    const QStringList words = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                               "eleven", "twelve", "thirteen", "fourteen", "fifteen"};
    ASSERT_LT(shipped.size(), words.size());
    const QString count = words[shipped.size()];
    EXPECT_TRUE(html.contains(QStringLiteral("The %1 report templates</h3>").arg(count))) << count.toStdString();
    // Any other number word before " report templates", in any case, fails the test, so a stale
    // count elsewhere in the file is caught.
    for (const QString& word : words) {
        if (word != count)
            EXPECT_FALSE(html.contains(" " + word + " report templates", Qt::CaseInsensitive)) << word.toStdString();
    }
}

} // namespace
} // namespace quernal
