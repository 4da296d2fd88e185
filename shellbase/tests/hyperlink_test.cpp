/*
 * Drives the hyperlink label by calling its mouse, timer and click handlers directly, so no event
 * loop or real pointer is needed. The fixture replaces the program-wide opener with one that
 * records targets and answers as the test chooses, and puts the old one back afterwards. The tests
 * follow a link from Attach, which settles its text, target and size, through hovering to a click
 * and its outcome. The error texts are checked by code alone.
 */
#include "shellbase/hyperlink.h"

#include "adapters/ui/modal.h"
#include "testsupport/tool.h"
#include "util/ui/qttext.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class HyperLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener reads m_openSucceeds at each call, so a test can still change the answer
        // after SetUp has run.
        m_old = CHyperLink::SetOpener([this](const std::string& target) {
            m_opened.push_back(target);
            return m_openSucceeds;
        });
    }
    void TearDown() override { CHyperLink::SetOpener(m_old); }

    std::vector<std::string> m_opened;
    bool m_openSucceeds = true;
    CHyperLink::Opener m_old;
};

TEST_F(HyperLink, EmptyTextShowsTheTargetAndEmptyTargetTakesTheText)
{
    CHyperLink link;
    link.SetTarget("https://example.org/help");
    link.Attach();
    EXPECT_EQ(FromQString(link.text()), "https://example.org/help");

    CHyperLink named;
    // The reverse of the case above: only a text is given, and Attach takes it as the target.
    named.setText("https://example.org/named");
    named.Attach();
    EXPECT_EQ(named.GetTarget(), "https://example.org/named");
}

// Hover colour and underline while the pointer is over; what stays after it
// leaves depends on the underline mode.
TEST_F(HyperLink, UnderlineFollowsTheMode)
{
    struct Row {
        int mode;
        bool underlinedOver;
        bool underlinedAfter;
    } rows[] = {{-1, true, false}, {0, false, false}, {1, true, true}};
    // Mode -1 underlines only under the pointer, 0 not at all, and 1 keeps the underline once the
    // pointer has left. The hover colour comes and goes the same way in all three.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        CHyperLink link;
        link.setText("link");
        link.Attach();
        link.SetUnderlineMode(row.mode);
        link.OnMouseOver();
        EXPECT_EQ(link.font().underline(), row.underlinedOver);
        EXPECT_EQ(link.CurrentColor(), QColor(255, 0, 0));
        // The handler takes a screen position, so points of the label are mapped first: (1, 1)
        // lies inside it and keeps the hover state, (-50, -50) lies outside and ends it.
        link.OnHoverTimer(link.mapToGlobal(QPoint(1, 1)));  // still over
        EXPECT_TRUE(link.IsOver());
        link.OnHoverTimer(link.mapToGlobal(QPoint(-50, -50)));
        EXPECT_FALSE(link.IsOver());
        EXPECT_EQ(link.font().underline(), row.underlinedAfter);
        EXPECT_EQ(link.CurrentColor(), QColor(0, 0, 238));
    }
}

TEST_F(HyperLink, SuccessfulClickMarksVisited)
{
    CHyperLink link;
    link.SetTarget("https://example.org/");
    link.Attach();
    link.OnClicked();
    EXPECT_EQ(m_opened, std::vector<std::string>{"https://example.org/"});
    // Visited is set only by a click whose opener answered true; the failing test below checks the
    // other side.
    EXPECT_TRUE(link.GetVisitedState());
    EXPECT_EQ(link.CurrentColor(), QColor(85, 26, 139));
}

TEST_F(HyperLink, FailedClickShowsTheErrorAndStaysUnvisited)
{
    m_openSucceeds = false;
    std::vector<std::string> texts;
    // Answering the box here keeps the modal dialog from waiting for a user.
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            texts.push_back(FromQString(box->text()));
        }
        return int(QMessageBox::Ok);
    });
    CHyperLink link;
    link.SetTarget("https://example.org/");
    link.Attach();
    link.OnClicked();
    EXPECT_FALSE(link.GetVisitedState());
    ASSERT_EQ(texts.size(), 1u);
    // An opener that answers false is reported with the text for code 31.
    EXPECT_EQ(texts[0], CHyperLink::OpenErrorText(31));
}

// Only web addresses and existing documents reach the opener; nothing is
// ever run as a command.
TEST_F(HyperLink, OpenTargetRefusesWhatIsNotAnAddressOrDocument)
{
    qvtest::TempDir dir;
    const std::string document = dir.Path() + "/page.html";
    std::ofstream(document) << "x";
    // Results above 32 mean success, as with ShellExecute. The scheme is matched without regard to
    // case.
    EXPECT_GT(CHyperLink::OpenTarget("HTTPS://example.org/", 5), 32);
    EXPECT_GT(CHyperLink::OpenTarget(document, 5), 32);
    for (const char* refused : {"", "file:///etc/passwd", "javascript:alert(1)", "/no/such/file",
                                "calc.exe; rm -rf /", "-n"}) {
        SCOPED_TRACE(refused);
        // A refusal answers 2, the same code whose text says that the file was not found.
        EXPECT_EQ(CHyperLink::OpenTarget(refused, 5), 2);
    }
    // Exactly two entries show that none of the refused strings got as far as the opener, and that
    // the address was passed on with its capitals unchanged.
    EXPECT_EQ(m_opened, (std::vector<std::string>{"HTTPS://example.org/", document}));
}

// The label shrinks to its text and keeps the edge or centre its
// alignment names.
TEST_F(HyperLink, FitToTextKeepsTheAlignedEdge)
{
    struct Row {
        const char* name;
        Qt::Alignment align;
        bool keepsLeft, keepsRight, keepsTop, keepsCentre;
    } rows[] = {
        {"left, top", Qt::AlignLeft | Qt::AlignTop, true, false, true, false},
        {"right", Qt::AlignRight | Qt::AlignTop, false, true, true, false},
        {"centred both ways", Qt::AlignHCenter | Qt::AlignVCenter, false, false, false, true},
    };
    // QRect's right edge is left + width - 1, here 309. A right-aligned label must still end at
    // 309 after shrinking, so its left edge moves instead.
    const QRect start(10, 10, 300, 60);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget parent;
        // The parent owns the label and deletes it at the end of each pass.
        CHyperLink* link = new CHyperLink(&parent);
        link->setText("short");
        link->setAlignment(row.align);
        link->setGeometry(start);
        link->Attach();
        const QRect fitted = link->geometry();
        EXPECT_LT(fitted.width(), start.width());
        EXPECT_LT(fitted.height(), start.height());
        EXPECT_GT(fitted.width(), 0);
        if (row.keepsLeft) {
            EXPECT_EQ(fitted.left(), start.left());
        }
        if (row.keepsRight) {
            EXPECT_EQ(fitted.right(), start.right());
        }
        if (row.keepsTop) {
            EXPECT_EQ(fitted.top(), start.top());
        }
        if (row.keepsCentre) {
            // An odd change in size cannot be split evenly in whole pixels, so the centre may
            // shift by one.
            EXPECT_NEAR(fitted.center().x(), start.center().x(), 1);
            EXPECT_NEAR(fitted.center().y(), start.center().y(), 1);
        }
    }
}

TEST(HyperLinkErrors, TextsByCode)
{
    EXPECT_EQ(CHyperLink::OpenErrorText(26), "Unable to open hyperlink:\n\nA sharing violation occurred. ");
    EXPECT_EQ(CHyperLink::OpenErrorText(2), "Unable to open hyperlink:\n\nThe specified file was not found.");
    // A code without a text of its own is shown by number.
    EXPECT_EQ(CHyperLink::OpenErrorText(99), "Unable to open hyperlink:\n\nUnknown Error (99) occurred.");
}

}  // namespace
