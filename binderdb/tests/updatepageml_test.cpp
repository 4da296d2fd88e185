// The page mark-up pass of the upgrade over a local case, through the case's
// word-index delegate: a native pleading and research item whose stored
// page XML is stale are repaired; their annotations are moved to the new
// pages, their word-index documents marked to be indexed again, and the
// index's active build marked for a rebuild after research. An exhibit
// already current, an image document and a missing file are left alone.
#include "binderdb/annotationsets.h"
#include "binderdb/binderdbupgrader.h"
#include "binderdb/localbinderdb.h"

#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechcontentindexer.h"
#include "docviewer/viewertechpageinfo.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"
#include "../../docviewer/tests/vtfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds the stale page XML the tests start from: a single page whose range runs from one offset
// to another. MakePackage puts such XML into a package at the path the case gives for an item, and
// the fixture supplies a connected copy of the template case. Each test then inserts the item and
// index rows, installs a page XML writer that supplies the correct pages, runs UpdatePageML and
// reads the outcome with sqlite3. That writer is global state, so it is set before the update and
// cleared after it.
std::string PageXml(uint32_t first, uint32_t last) {
    return "<pages><page ordinal=\"1\" name=\"1\"><body><range startoffset=\"" + std::to_string(first) +
           "\" endoffset=\"" + std::to_string(last) + "\"/></body></page></pages>";
}

// The folder is created first because a new case copy need not have it. The three source files
// take their names from the package path, so packages with different GUIDs don't overwrite each
// other's parts.
void MakePackage(const std::string& pex, const std::string& pageXml, const std::string& wordXml) {
    std::filesystem::create_directories(std::filesystem::path(pex).parent_path());
    const std::string doc = pex + ".txt", page = pex + "-page.xml", words = pex + "-words.xml";
    qvtest::WriteText(doc, "the document");
    qvtest::WriteText(page, pageXml);
    qvtest::WriteText(words, wordXml);
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, doc, 1, &aux, page, words), kPexBuildOk);
}

// Keeps just what the test compares: the sum of the step sizes and the status texts in the order
// they arrive.
class CountingProgress : public ISDCloneProgress {
public:
    void SetTitle(const std::string&) override {}
    void Begin(int32_t) override {}
    void SetCurrentItem(const std::string&) override {}
    void Step(int32_t n) override { steps += n; }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    int steps = 0;
    std::vector<std::string> statuses;
};

// A case copied from the template, connected.
class UpdatePageMLTest : public ::testing::Test {
protected:
    // Works on a copy, so the rows inserted here never reach the template. The file must be in
    // place before Connect, which is given the case name and the project path beside it.
    void SetUp() override {
        std::filesystem::copy_file(QV_CASE_TEMPLATE, dir.Path() + "/Smith.mdf");
        ASSERT_TRUE(db.Connect("", "", "Smith", kLocalCaseServer, true, project));
    }

    // Declaration order matters: the project path is built from the folder and the case from the
    // project path. Destruction runs in reverse, so the case goes before the folder its file lies
    // in.
    qvtest::TempDir dir{"qvpageml-"};
    const std::string project = dir.Path() + "/Smith.qvp";
    CLocalBinderDB db{CBinderDBConstruct{project}};
};

TEST_F(UpdatePageMLTest, StaleExhibitsAreRepairedAndReindexed) {
    ASSERT_TRUE(db.RunStatement(
        "INSERT INTO \"Pleading\" (\"PleadingId\", \"GUID\", \"Name\", \"Type\", \"Author\", \"Recipient\", \"Flags\", "
        "\"NumImages\", \"HasOCR\", \"IsImage\") VALUES (3, '{P3}', 'Stale brief', '', '', '', 0, 0, 0, 0), "
        "(4, '{P4}', 'Current brief', '', '', '', 0, 0, 0, 0), (5, '{P5}', 'Missing brief', '', '', '', 0, 0, 0, 0)"));
    ASSERT_TRUE(db.RunStatement(
        "INSERT INTO \"Research\" (\"ResearchId\", \"IsHarlscope\", \"GUID\", \"Title\", \"Type\", \"Author\", "
        "\"HasOCR\", \"Comments\", \"IsImage\") VALUES (6, 0, '{R6}', 'Stale ruling', '', '', 0, '', 0)"));
    // Gets a stale package like the others but is flagged as an image, so the pass must skip it
    // because of its kind, not because its XML is current.
    ASSERT_TRUE(db.RunStatement(
        "INSERT INTO \"Document\" (\"DocumentId\", \"GUID\", \"Name\", \"Type\", \"Author\", \"Recipient\", "
        "\"BeginBates\", \"EndBates\", \"Flags\", \"NumImages\", \"HasOCR\", \"IsImage\") VALUES "
        "(7, '{D7}', 'Scan', '', '', '', '', '', 0, 1, 0, 1)"));

    const vtfixture::SDocument doc = vtfixture::MakeDocument({{{"One page of text"}, "", ""}, {{"Another"}, "", ""}});
    // One page from the start of the first body to the end of the second: all the text is covered,
    // but the document's two pages are counted as one.
    const std::string stale = PageXml(doc.bodies[0].first, doc.bodies[1].second);
    MakePackage(db.GetPleadingPath("{P3}"), stale, doc.wordXml);
    MakePackage(db.GetPleadingPath("{P4}"), doc.pageXml, doc.wordXml);
    MakePackage(db.GetResearchPath("{R6}"), stale, doc.wordXml);
    MakePackage(db.GetExhibitPath("{D7}"), stale, doc.wordXml);
    // Stands in for the real page XML writer and writes the correct two-page XML. It holds doc by
    // reference, so it has to be cleared before doc goes out of scope.
    SetViewerTechPageXmlWriter([&](const std::string&, const std::string& pageXml) {
        qvtest::WriteText(pageXml, doc.pageXml);
    });
    // The word index knows both stale items (indexed) and the current one;
    // an annotation on the stale brief's second page is placed on its first.
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"QvUser\" VALUES (1, 1, 'Doe', 'Jo', 'jdoe', '', 'g')"));
    // LocalId is the item's own id and Type its kind: 4 goes with the pleadings, 3 with the
    // research item. All three start at status 2, so a changed status shows which rows were
    // marked.
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"WIDocuments\" (\"WIDocId\", \"LocalId\", \"Type\", \"Status\", \"Name\") "
                                "VALUES (11, 3, 4, 2, 'Stale brief'), (12, 4, 4, 2, 'Current brief'), "
                                "(13, 6, 3, 2, 'Stale ruling')"));
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"WIBuildInfo\" (\"BuildId\", \"Status\") VALUES (8, 2), (9, 1)"));
    CInsertAnnotProc note(&db, false);
    note.Record().SetContentId(CBinderDataTypes::ePleading, 3);
    // The raw location is the true place, the start of the second body, while the display location
    // below still says page 1 (1 << 16 = 65536), as the stale XML would have it.
    note.Record().SetRawLocation(1, doc.bodies[1].first);
    note.Record().SetDisplayLocation(1u << 16);
    note.Record().UserId = 1;
    ASSERT_TRUE(note.Execute()) << note.GetError();
    const auto annotation = static_cast<uint32_t>(note.GetResultLong("NewAnnotId"));

    CountingProgress progress;
    // The updater takes the address of a progress pointer, so the pointer needs a variable of its
    // own that outlives the update.
    ISDCloneProgress* sink = &progress;
    // Created before the update so that the message about the missing file is caught.
    qvtest::LogWatch log;
    UpdatePageML update(&db, &sink);
    // The result is still 1 although the package of {P5} doesn't exist: a missing file is logged
    // and the pass goes on.
    EXPECT_EQ(update.DoUpdate(), 1);
    SetViewerTechPageXmlWriter(nullptr);

    const std::string mdf = dir.Path() + "/Smith.mdf";
    const auto documents =
        qvtest::RunToolText({"sqlite3", mdf, "SELECT \"WIDocId\", \"Status\" FROM \"WIDocuments\" ORDER BY 1"});
    ASSERT_TRUE(documents);
    // Rows 11 and 13, the stale items, went from 2 to 1; row 12, the current brief, kept its 2.
    EXPECT_EQ(*documents, "11|1\n12|2\n13|1\n");
    const auto builds =
        qvtest::RunToolText({"sqlite3", mdf, "SELECT \"BuildId\", \"Status\" FROM \"WIBuildInfo\" ORDER BY 1"});
    ASSERT_TRUE(builds);
    // Only build 9 changed, from 1 to 6; build 8 was not the active one and stays at 2.
    EXPECT_EQ(*builds, "8|2\n9|6\n");
    const auto place = qvtest::RunToolText(
        {"sqlite3", mdf,
         "SELECT \"DisplayLocationCache\" FROM \"Annotation\" WHERE \"AnnotationId\" = " + std::to_string(annotation)});
    ASSERT_TRUE(place);
    // Page 2 in the high 16 bits and all ones in the low: 131072 + 65535 = 196607, where the
    // annotation began at 65536.
    EXPECT_EQ(*place, std::to_string((2u << 16) | 0xFFFFu) + "\n");
    EXPECT_EQ(progress.steps, 3);
    // The current brief, the missing brief and the scan give no status line; the word index is
    // marked last, after the items.
    EXPECT_EQ(progress.statuses, (std::vector<std::string>{"Upgrading Pleading :Stale brief",
                                                           "Upgrading Research :Stale ruling",
                                                           "Marking Word Index to be Rebuilt"}));
    EXPECT_NE(log.Text().find("failed to fix pex file: " + db.GetPleadingPath("{P5}")), std::string::npos);
    // The repaired package reads as two pages now.
    CViewerTechContentIndexer reader;
    // Opens the package afresh, so the count comes from what was written to disk; the stale XML
    // had a single page.
    ASSERT_TRUE(reader.Open(db.GetPleadingPath("{P3}"), false));
    EXPECT_EQ(reader.GetNumPages(), 2);
    (void)reader.Close();
    (void)db.Close();
}

// Only the live row of the item's own kind is marked; without research the
// build is left as it is.
TEST_F(UpdatePageMLTest, OnlyTheItemsIndexDocumentIsMarked) {
    ASSERT_TRUE(db.RunStatement(
        "INSERT INTO \"Pleading\" (\"PleadingId\", \"GUID\", \"Name\", \"Type\", \"Author\", \"Recipient\", \"Flags\", "
        "\"NumImages\", \"HasOCR\", \"IsImage\") VALUES (3, '{P3}', 'Stale brief', '', '', '', 0, 0, 0, 0)"));
    // Both rows have LocalId 3 and differ in Type, so a match on the id alone would mark row 12 as
    // well.
    ASSERT_TRUE(db.RunStatement("INSERT INTO \"WIDocuments\" (\"WIDocId\", \"LocalId\", \"Type\", \"Status\", \"Name\") "
                                "VALUES (11, 3, 4, 2, 'Stale brief'), (12, 3, 5, 2, 'A document of the same id')"));
    const vtfixture::SDocument doc = vtfixture::MakeDocument({{{"One page of text"}, "", ""}, {{"Another"}, "", ""}});
    MakePackage(db.GetPleadingPath("{P3}"), PageXml(doc.bodies[0].first, doc.bodies[1].second), doc.wordXml);
    SetViewerTechPageXmlWriter([&](const std::string&, const std::string& pageXml) {
        qvtest::WriteText(pageXml, doc.pageXml);
    });
    // The address passed is valid but the pointer behind it is null: the update has to run with no
    // progress to report to.
    ISDCloneProgress* none = nullptr;
    UpdatePageML update(&db, &none);
    EXPECT_EQ(update.DoUpdate(), 1);
    SetViewerTechPageXmlWriter(nullptr);
    const auto rows = qvtest::RunToolText(
        {"sqlite3", dir.Path() + "/Smith.mdf", "SELECT \"WIDocId\", \"Status\" FROM \"WIDocuments\" ORDER BY 1"});
    ASSERT_TRUE(rows);
    // Row 11 moved from 2 to 1, while row 12, of another kind with the same id, is still at 2.
    EXPECT_EQ(*rows, "11|1\n12|2\n");
    (void)db.Close();
}

}  // namespace
