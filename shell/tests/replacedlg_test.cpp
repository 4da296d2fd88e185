/*
 * Checks the dialog that asks before a file is replaced, the texts and file kinds it is built
 * from, and the dialog that warns about a signature. FixedZone pins local time to UTC so that the
 * expected dates hold wherever the tests run. Most replace tests read a dialog that was
 * constructed but not shown; where DoModal is called, a CScopedModalHook plays the user and closes
 * the dialog. The signature test stores its address setting before it makes the dialog that shows
 * it.
 */
#include "shell/replacedlg.h"
#include "widgets/signaturewarning.h"

#include "widgets/errordlgs.h"
#include "shellbase/hyperlink.h"
#include "settings_fixture.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Local time in a fixed zone for the time texts.
class FixedZone {
public:
    // tzset makes the C library take up the new TZ value; setting the variable alone need not
    // change local time.
    FixedZone() : m_tz(std::make_unique<qvtest::ScopedEnv>("TZ", "UTC")) { tzset(); }
    ~FixedZone()
    {
        // Dropped by hand, because members are destroyed after this body and tzset has to run once
        // the variable is back.
        m_tz.reset();
        tzset();
    }

private:
    std::unique_ptr<qvtest::ScopedEnv> m_tz;
};

// 2025-03-14 09:26:53 UTC, a Friday; 2024-12-01 21:05 UTC, a Sunday.
constexpr time_t kMorning = 1741944413;
// An evening hour, to show the twelve-hour clock: 21:05 becomes 09:05PM.
constexpr time_t kEvening = 1733087100;

TEST(ReplaceInfo, SizeInBytesUpTo1024ThenKilobytes)
{
    FixedZone zone;
    // Up to and including 1024 the size is given in bytes; above that it is divided by 1024 and
    // rounded down, so 2047 gives 1 KB. 5000000000 does not fit in 32 bits and gives 4882812.
    struct Case {
        uint64_t size;
        const char* amount;
    } cases[] = {{0, "0 Bytes"},    {1024, "1024 Bytes"}, {1025, "1 KB"},
                 {2047, "1 KB"},    {2048, "2 KB"},       {5000000000ull, "4882812 KB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ReplaceFileInfoText(c.size, kMorning),
                  std::string(c.amount) + "\nmodifed: Friday, March 14, 2025, 09:26AM");
    }
    EXPECT_EQ(ReplaceFileInfoText(10, kEvening), "10 Bytes\nmodifed: Sunday, December 01, 2024, 09:05PM");
}

TEST(ReplaceInfo, KindByExtensionIgnoringCase)
{
    // The kind needs a real extension: "xml" without a dot counts as a document, as does a name
    // with no extension.
    struct Case {
        const char* path;
        EReplaceFileKind kind;
    } cases[] = {
        {"C:\\Bundles\\BUNDLE.XML", EReplaceFileKind::kBundle},
        {"/b/bundle.xml", EReplaceFileKind::kBundle},
        {"Smith.PTX", EReplaceFileKind::kTranscript},
        {"viewer.exe", EReplaceFileKind::kTranscript},
        {"exhibit.pex", EReplaceFileKind::kDocument},
        {"notes", EReplaceFileKind::kDocument},
        {"xml", EReplaceFileKind::kDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReplaceFileKindOf(c.path), c.kind);
    }
}

// The dialog over real files: the message of the kind, the pictures of the
// kind, both files' texts; a missing file leaves its text empty.
TEST(ConfirmReplace, MessagesPicturesAndFileTexts)
{
    FixedZone zone;
    qvtest::TempDir dir;
    const std::string existing = dir.Path() + "/Smith.ptx";
    // 1025 bytes is the smallest size that is shown in kilobytes.
    qvtest::WriteText(existing, std::string(1025, 'x'));
    struct utimbuf times {kMorning, kMorning};
    // Set after writing, since writing would move the modification time to the present.
    ASSERT_EQ(utime(existing.c_str(), &times), 0);

    CConfirmReplaceDlg transcript("Smith", existing, dir.Path() + "/missing.ptx");
    EXPECT_EQ(transcript.Kind(), EReplaceFileKind::kTranscript);
    EXPECT_EQ(transcript.Message(), "The transcript 'Smith' already exists in the bundle.");
    EXPECT_EQ(transcript.ExistingInfo(), "1 KB\nmodifed: Friday, March 14, 2025, 09:26AM");
    EXPECT_EQ(transcript.IncomingInfo(), "");
    EXPECT_EQ(transcript.Picture(CConfirmReplaceDlg::kIdcQuestionPicture)->ImageId(), 417);
    EXPECT_EQ(transcript.Picture(CConfirmReplaceDlg::kIdcQuestionPicture)->MaskId(), 2004);
    EXPECT_EQ(transcript.Picture(CConfirmReplaceDlg::kIdcExistingPicture)->ImageId(), 413);
    EXPECT_EQ(transcript.Picture(CConfirmReplaceDlg::kIdcIncomingPicture)->MaskId(), 2006);

    // The kind follows the existing file's path, the second argument. The last argument picks the
    // ending: 1 says "in the project", and leaving it out says "in the bundle".
    CConfirmReplaceDlg project("Smith", "Smith.exe", existing, nullptr, 1);
    EXPECT_EQ(project.Message(), "The transcript 'Smith' already exists in the project.");
    EXPECT_EQ(project.ExistingInfo(), "");
    EXPECT_EQ(project.IncomingInfo(), "1 KB\nmodifed: Friday, March 14, 2025, 09:26AM");

    // The incoming file is a .ptx, yet the kind is bundle, and the message for a bundle names no
    // place even with 1.
    CConfirmReplaceDlg bundle("Jones v. Acme", "C:\\B\\BUNDLE.XML", existing, nullptr, 1);
    EXPECT_EQ(bundle.Message(), "The bundle 'Jones v. Acme' already exists.");
    EXPECT_EQ(bundle.Picture(CConfirmReplaceDlg::kIdcExistingPicture)->ImageId(), 2009);

    CConfirmReplaceDlg document("Exhibit 12", "ex12.pdf", existing);
    EXPECT_EQ(document.Message(), "The document file 'Exhibit 12' already exists in the bundle.");
    EXPECT_EQ(document.Picture(CConfirmReplaceDlg::kIdcIncomingPicture)->ImageId(), 418);

    // Sizes past 4 GB are shown whole (a sparse file: no room is used).
    const std::string large = dir.Path() + "/video.wmv";
    qvtest::WriteText(large, "");
    // Extends the empty file to its full length without writing data. This changes the
    // modification time, so utime comes after it.
    ASSERT_EQ(::truncate(large.c_str(), 5000000000LL), 0);
    ASSERT_EQ(utime(large.c_str(), &times), 0);
    EXPECT_EQ(ReplaceFileInfoForPath(large), "4882812 KB\nmodifed: Friday, March 14, 2025, 09:26AM");

    // A name with a format sign is shown as it is.
    CConfirmReplaceDlg percent("100%s", "a.pdf", "", nullptr, 7);
    // With 7 as the last argument the message ends without a place.
    EXPECT_EQ(percent.Message(), "The document file '100%s' already exists");
}

TEST(ConfirmReplace, EachButtonEndsWithItsId)
{
    for (int id : {6, 2020, 7, 2}) {
        SCOPED_TRACE(id);
        CConfirmReplaceDlg dialog("a", "a.pdf", "b.pdf");
        // The click happens while the dialog runs, and the result it leaves is what DoModal
        // returns.
        CScopedModalHook hook([&](QDialog& shown) {
            dialog.Button(id)->click();
            return shown.result();
        });
        EXPECT_EQ(dialog.DoModal(), id);
    }
}

class SignatureWarning : public SettingsTest {};

// Empty line texts keep the dialog's own; the link points at the address
// setting, always underlined; without an address there is no link.
TEST_F(SignatureWarning, LinesLinkAndPicture)
{
    CSignatureInfoSettings settings;
    ASSERT_TRUE(settings.SetAddress("https://signatures.example.org/about"));
    CSignatureWarningDlg dialog;
    // Taken before the lines are set, so the check below needs no copy of the dialog's own
    // wording.
    const QString ownSecond = dialog.Line(1)->text();
    dialog.SetLineText(0, "The transcript Smith.ptx is not signed.");
    dialog.SetLineText(2, "");
    dialog.SetLineText(9, "ignored");
    CScopedModalHook hook([&](QDialog& shown) {
        shown.done(1);
        return shown.result();
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.Line(0)->text(), "The transcript Smith.ptx is not signed.");
    EXPECT_EQ(dialog.Line(1)->text(), ownSecond);
    EXPECT_FALSE(dialog.Line(2)->text().isEmpty());
    EXPECT_EQ(dialog.Link()->GetTarget(), "https://signatures.example.org/about");
    // The shown text ends with a full stop that must not become part of the target.
    EXPECT_EQ(dialog.Link()->text(), "https://signatures.example.org/about.");
    EXPECT_EQ(dialog.Link()->GetUnderlineMode(), 1);
    EXPECT_EQ(dialog.Picture()->ImageId(), CSignatureWarningDlg::kImageId);
    EXPECT_EQ(dialog.Picture()->MaskId(), CSignatureWarningDlg::kMaskId);

    ASSERT_TRUE(settings.SetAddress(""));
    CSignatureWarningDlg bare;
    bare.OnInitDialog();
    // isVisible would be false for a dialog that was not shown, link or no link; isVisibleTo tells
    // whether the link would appear with it.
    EXPECT_FALSE(bare.Link()->isVisibleTo(&bare));
}

}  // namespace
