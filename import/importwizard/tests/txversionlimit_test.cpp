// The bundle check of the open page: what is refused and why, the
// transcripts counted, the one picked for an update, and the description
// left as it was.
#include "import/importwizard/txversionlimit.h"

#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <utility>

#include <string>

namespace {

// Builds one transcript entry. The arguments go in without XML escaping, so a caller must not pass
// "&", "<" or a quote. The GUID is used twice: "t1" gives GUID="t1" and the locator ID "L-t1"; an
// empty one still leaves a GUID attribute, just with no value.
std::string Transcript(const std::string& guid, const std::string& name, const std::string& path)
{
    return "<BundleTranscript GUID=\"" + guid + "\" Type=\"Deposition\"><Name>" + name +
           "</Name><Locator ID=\"L-" + guid + "\"><Path Type=\"Relative\">" + path +
           "</Path></Locator></BundleTranscript>\n";
}

// Wraps ready-made entries in a whole description. The second argument sets only the DTD named in
// the DOCTYPE, which lets a test change the declared format while the body stays the same.
std::string Bundle(const std::string& items, const std::string& doctype = "bundle2003_07_25.dtd")
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE Bundle SYSTEM \"" + doctype +
           "\">\n<Bundle GUID=\"b\" Version=\"1\"><Case><BundleSet>\n" + items + "</BundleSet></Case></Bundle>\n";
}

class BundleCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each path in these tests is built on this folder, so the test stops here if it could not
        // be made. The error state is cleared so that nothing reported by an earlier test is still
        // in it.
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
    }
    // Returns the path written. With the default name a second call in the same test replaces the
    // first file, so the first one must have been checked by then.
    std::string Write(const std::string& text, const std::string& name = "bundle.xml") const
    {
        qvtest::WriteText(m_dir.Path() + "/" + name, text);
        return m_dir.Path() + "/" + name;
    }

    // Has to stay above m_data, whose initializer calls m_dir.Path(): members are built in
    // declaration order. They are destroyed in reverse, so the folder outlasts both environment
    // settings.
    qvtest::TempDir m_dir{"bundlecheck-"};
    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    qvtest::ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.Path() + "/data-home").c_str()};
};

// Every refusal of a description says why, and the file stays as it was.
TEST_F(BundleCheckTest, RefusesWhatIsNoBundleAndSaysWhy)
{
    // The message is compared by its beginning only, because a parser's reason may follow the
    // fixed text.
    struct Row {
        const char* name;
        std::string text;
        EBundleCheck result;
        const char* messageStart;
    };
    // A valid transcript follows the old exhibit, so the refusal must come from the exhibit and
    // not from a bundle without transcripts.
    const std::string oldExhibits =
        "<BundleExhibit GUID=\"x1\"><Name>Contract</Name></BundleExhibit>\n" + Transcript("t1", "a", "a.ptx");
    const Row rows[] = {
        {"first bundle format", Bundle(Transcript("t1", "a", "a.ptx"), "BUNDLE2001_12_12.dtd"), EBundleCheck::kBadBundle,
         "Unable to open bundle."},
        {"not well-formed", "<?xml version=\"1.0\"?>\n<Bundle><Case>", EBundleCheck::kBadBundle,
         "Unable to open bundle.\r\n\r\n"},
        {"another document", "<?xml version=\"1.0\"?>\n<Transcripts/>\n", EBundleCheck::kBadBundle,
         "Unable to open bundle."},
        {"empty file", "", EBundleCheck::kBadBundle, "Unable to open bundle."},
        {"exhibits of the older form", Bundle(oldExhibits), EBundleCheck::kOldExhibits,
         "This bundle is from a Rariduvuv version older than version 3.0,\nand is in an unsupported format."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Write(row.text);
        // The flags are update, then from a package. A plain import sets neither and leaves the
        // GUID and name to match empty.
        const STXBundleCheck check = CheckImportBundle(path, false, false, {}, {});
        EXPECT_EQ(check.result, row.result);
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(check.message.rfind(row.messageStart, 0), 0u) << check.message;
        EXPECT_EQ(qvtest::ReadText(path), row.text);
    }
    // The folder "none" is not created, so there is no file to read; that counts as a bad bundle
    // too.
    const STXBundleCheck missing = CheckImportBundle(m_dir.Path() + "/none/bundle.xml", false, false, {}, {});
    EXPECT_EQ(missing.result, EBundleCheck::kBadBundle);
}

// A parse failure's reason follows the blank line, trimmed.
TEST_F(BundleCheckTest, BadBundleMessageCarriesTheParseReason)
{
    const STXBundleCheck check = CheckImportBundle(Write("<?xml version=\"1.0\"?>\n<Bundle><Case>"), false, false, {}, {});
    // Longer than the fixed text means a reason was added. It also guarantees a non-empty message
    // for the back() calls below.
    ASSERT_GT(check.message.size(), std::string("Unable to open bundle.\r\n\r\n").size());
    EXPECT_NE(check.message.back(), '\n');
    EXPECT_NE(check.message.back(), ' ');
}

// Importing counts every transcript; a description without a document type
// is still a bundle when its root says so.
TEST_F(BundleCheckTest, ImportCountsTheTranscripts)
{
    std::string four;
    for (const char* guid : {"t1", "t2", "t3", "t4"})
        four += Transcript(guid, guid, std::string(guid) + ".ptx");
    const STXBundleCheck check = CheckImportBundle(Write(Bundle(four)), false, false, {}, {});
    EXPECT_EQ(check.result, EBundleCheck::kOk);
    EXPECT_EQ(check.transcriptCount, 4);
    // An import counts all four but picks none, so no path is filled in.
    EXPECT_TRUE(check.transcriptPath.empty());

    const std::string plain = "<?xml version=\"1.0\"?>\n<Bundle><Case><BundleSet>" + Transcript("t1", "a", "a.ptx") +
                              "</BundleSet></Case></Bundle>";
    const STXBundleCheck undeclared = CheckImportBundle(Write(plain), false, false, {}, {});
    EXPECT_EQ(undeclared.result, EBundleCheck::kOk);
    EXPECT_EQ(undeclared.transcriptCount, 1);
}

// An update from a package picks the transcript by GUID (any case) or
// name; none matching cancels with the transcript's name.
TEST_F(BundleCheckTest, UpdateFromAPackagePicksTheUpdatedTranscript)
{
    const std::string three = Transcript("aaa-1", "Smith", ".\\Transcripts\\a.ptx") +
                              Transcript("BBB-2", "Jones", ".\\Transcripts\\b.ptx") +
                              Transcript("ccc-3", "Brown", ".\\Transcripts\\c.ptx");
    const std::string path = Write(Bundle(three));

    // "Someone" matches no entry, so only the GUID can pick, and "bbb-2" has to find "BBB-2".
    const STXBundleCheck byGuid = CheckImportBundle(path, true, true, "bbb-2", "Someone");
    ASSERT_EQ(byGuid.result, EBundleCheck::kOk);
    EXPECT_TRUE(byGuid.matched);
    // The count is what will be taken, not the three listed.
    EXPECT_EQ(byGuid.transcriptCount, 1);
    EXPECT_EQ(byGuid.transcriptGuid, "BBB-2");
    // The leading ".\" is dropped and the description's folder put in front; the inner backslash
    // stays as it was written.
    EXPECT_EQ(byGuid.transcriptPath, m_dir.Path() + "/Transcripts\\b.ptx");

    const STXBundleCheck byName = CheckImportBundle(path, true, true, "zzz", "BROWN");
    ASSERT_EQ(byName.result, EBundleCheck::kOk);
    EXPECT_EQ(byName.transcriptGuid, "ccc-3");

    const STXBundleCheck none = CheckImportBundle(path, true, true, "zzz", "Nobody");
    EXPECT_EQ(none.result, EBundleCheck::kNoMatch);
    EXPECT_EQ(none.message,
              "Cannot find updated transcript (Nobody) in the bundle.\n\nPlease verify correct transcript is in the "
              "bundle.\n\nUpdate cancelled.");
}

// The GUID wins over a name another transcript carries earlier in the
// package; a GUID or name the host did not give matches nothing, not even
// a transcript without one.
TEST_F(BundleCheckTest, UpdateFromAPackagePrefersTheGuidAndIgnoresEmptyTexts)
{
    // The middle entry has neither GUID nor name; it would be taken if empty texts were compared
    // as equal.
    const std::string three = Transcript("aaa-1", "Smith", ".\\Transcripts\\a.ptx") +
                              Transcript("", "", ".\\Transcripts\\n.ptx") +
                              Transcript("ccc-3", "Brown", ".\\Transcripts\\c.ptx");
    const std::string path = Write(Bundle(three));

    // The name fits the first entry and the GUID the third. Taking the first entry that fits
    // either way would give "aaa-1".
    const STXBundleCheck byGuid = CheckImportBundle(path, true, true, "CCC-3", "Smith");
    ASSERT_EQ(byGuid.result, EBundleCheck::kOk);
    EXPECT_EQ(byGuid.transcriptGuid, "ccc-3");

    // The first pair spells out its type because the bare braces after it give the compiler
    // nothing to deduce from.
    for (const auto& [guid, name] : {std::pair<std::string, std::string>{"", ""}, {"zzz", ""}, {"", "Nobody"}}) {
        const STXBundleCheck none = CheckImportBundle(path, true, true, guid, name);
        EXPECT_EQ(none.result, EBundleCheck::kNoMatch) << guid << "/" << name << " took " << none.transcriptGuid;
    }
    // A missing GUID does not stop the match by name.
    const STXBundleCheck byName = CheckImportBundle(path, true, true, "", "smith");
    ASSERT_EQ(byName.result, EBundleCheck::kOk);
    EXPECT_EQ(byName.transcriptGuid, "aaa-1");
}

// A description (not from a package) with two transcripts cannot update,
// even when one matches; one transcript is taken without a match.
TEST_F(BundleCheckTest, UpdateFromADescriptionNeedsOneTranscript)
{
    const std::string two = Transcript("t1", "Smith", "a.ptx") + Transcript("t2", "Jones", "b.ptx");
    // GUID and name both fit the first entry, yet the count of two decides.
    const STXBundleCheck check = CheckImportBundle(Write(Bundle(two)), true, false, "t1", "Smith");
    EXPECT_EQ(check.result, EBundleCheck::kTooMany);
    EXPECT_EQ(check.message, "You cannot update from a bundle that contains more than one transcript.");

    const STXBundleCheck one = CheckImportBundle(Write(Bundle(Transcript("t9", "X", "x.ptx"))), true, false, "t1", "");
    ASSERT_EQ(one.result, EBundleCheck::kOk);
    // The result is kOk without a match, so a caller has to read this flag to know that "t9" is
    // not the "t1" it asked for.
    EXPECT_FALSE(one.matched);
    EXPECT_EQ(one.transcriptGuid, "t9");
    EXPECT_EQ(one.transcriptPath, m_dir.Path() + "/x.ptx");
}

// The old formats are named "Deprecated" by the document itself.
TEST(VersionLimitBundleTest, NamesTheFirstFormatsDeprecated)
{
    CVersionLimitBundle bundle("");
    // The DTD name is compared without regard to case.
    EXPECT_EQ(bundle.FilterDocTypeName("<!DOCTYPE Bundle SYSTEM \"Bundle2001_12_12.DTD\"", "Bundle"), "Deprecated");
    EXPECT_EQ(bundle.FilterDocTypeName("<!DOCTYPE BundleIndex SYSTEM \"bundleindex2001_12_11.dtd\"", "BundleIndex"),
              "Deprecated");
    EXPECT_EQ(bundle.FilterDocTypeName("<!DOCTYPE Bundle SYSTEM \"bundle2003_07_25.dtd\"", "Bundle"), "Bundle");
    // The old index DTD counts only under its own root name; with "Bundle" the name comes back
    // unchanged.
    EXPECT_EQ(bundle.FilterDocTypeName("<!DOCTYPE Bundle SYSTEM \"bundleindex2001_12_11.dtd\"", "Bundle"), "Bundle");
    // Filtering names alone does not make the object a bundle document.
    EXPECT_FALSE(bundle.IsBundleDocument());
}

}  // namespace
