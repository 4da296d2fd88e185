// The edition wizards: the page steps by source kind and choice, the clean-up
// between imports (only files the wizard wrote go), the kinds each edition
// takes, the settings roots, the bundle builder's theme and host reader, and
// the wizard closed on every page.
#include "import/importwizard/pubtxopenpage.h"
#include "import/importwizard/pubtxwiz.h"
#include "import/importwizard/qvtxpropertiespage.h"
#include "import/importwizard/qvtxwiz.h"
#include "import/importwizard/txadvancedpages.h"
#include "import/importwizard/txlayoutpage.h"
#include "import/importwizard/txlengthpage.h"
#include "import/importwizard/txmultisummarypage.h"
#include "import/importwizard/txrepaginatepage.h"
#include "import/importwizard/txwizpage.h"

#include "platform/registry/registry.h"
#include "widgets/progressdlg.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/bytes.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/themes/thememanager.h"
#include "util/settings.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Gives one test its own registry folder. The destructor body runs before the members are
// destroyed, so the root path is reset and the stores are closed while the folder and the variable
// still stand.
class RegistryScope {
public:
    // The variable is set in the initialiser list, so it is already in place when CloseStores()
    // runs in the body.
    RegistryScope() : m_env("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()) { platform::registry::CloseStores(); }
    ~RegistryScope()
    {
        // Constructing a wizard sets this process-wide path, as the editions test below reads
        // back; without the reset the next test would start with the last wizard's root.
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

private:
    // Must stay above m_env: members are initialised in declaration order, and m_env takes its
    // value from this folder's path.
    qvtest::TempDir m_dir;
    qvtest::ScopedEnv m_env;
};

// The case-edition wizard over nine plain pages in the edition's order, so
// that its steps can be walked page by page.
class CNinePageWiz : public CQVTxImportWiz {
public:
    // Only the mode varies. The table below uses 1, where the summary page leads back to the open
    // page, and 2, where it ends.
    explicit CNinePageWiz(int32_t mode)
        : CQVTxImportWiz(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, mode, 0, false, std::string())
    {
    }
    bool BuildPages() override
    {
        // The index table is shared by the wizards, not held by one of them, so it is put back to
        // its defaults before the slots are filled again.
        STXPageIndices& ix = TxImportPageIndices();
        ix = STXPageIndices();
        // A page's place in this array is its number, because the pages are added in this order.
        // The enum in the next test counts the same way, from 0 to 8, and the two must change
        // together.
        int* indexSlots[] = {&ix.open, &ix.layout, &ix.advanced1, &ix.advanced2, &ix.confirm,
                        &ix.repaginate, &ix.confirm2, &ix.properties, &ix.summary};
        for (int* slot : indexSlots) {
            if (!AddOwnedPage<CTXWizPage>(*slot, 999))
                return false;
        }
        return true;
    }
    // Moves the index without showing a page, so GetNextPage() can be asked from any step without
    // walking there first.
    void SetCurrent(int index) { m_currentIndex = index; }
};

// Asks GetNextPage() once per row on a fresh wizard, so choices that one call clears cannot leak
// into the next row.
TEST(QvTxImportWiz, NextPageFollowsKindAndChoices)
{
    RegistryScope registry;
    enum { kOpen, kLayout, kAdv1, kAdv2, kConfirm, kRepag, kConfirm2, kProps, kSummary };
    // A row reads: on page `current`, with this kind and these choices, Next leads to `expected`.
    // For example {kLayout, 5, false, true, false, 1, kAdv1} is a single plain text on the layout
    // page with the advanced option on, which goes to page 2 instead of jumping to kConfirm, page
    // 4.
    struct Case {
        int current;
        int32_t kind;
        bool multi;
        bool advanced;
        bool repaginate;
        int32_t mode;
        // A page index from 0 to 8, or 9, one past the last page, for the row where the wizard
        // ends.
        int expected;
    } cases[] = {
        {kOpen, 5, false, false, false, 1, kLayout},     // plain text walks the layout pages
        {kLayout, 5, false, false, false, 1, kConfirm},  // advanced pages skipped
        {kLayout, 5, false, true, false, 1, kAdv1},
        {kConfirm, 5, false, false, false, 1, kProps},   // no repagination: both its pages skipped
        {kConfirm, 5, false, false, true, 1, kRepag},
        {kRepag, 5, false, false, true, 1, kConfirm2},
        {kOpen, 9, false, false, false, 1, kLayout},     // transcript XML walks them too
        {kOpen, 7, false, false, false, 1, kLayout},     // Summation
        {kOpen, 1, false, false, false, 1, kProps},      // these carry their layout
        {kOpen, 4, false, false, false, 1, kProps},
        {kOpen, 0, false, false, false, 1, kProps},
        {kOpen, 15, false, false, false, 1, kProps},
        {kOpen, 6, false, false, false, 1, kProps},
        {kOpen, 4, true, false, false, 1, kSummary},     // several sources
        {kOpen, 0, true, false, false, 1, kProps},
        {kOpen, 2, false, false, false, 1, kSummary},    // bundles
        {kOpen, 3, false, false, false, 1, kSummary},
        {kOpen, 16, false, false, false, 1, kSummary},
        {kProps, 1, false, false, false, 1, kSummary},
        {kSummary, 5, false, true, false, 1, kOpen},     // Again
        {kSummary, 5, false, true, false, 2, 9},         // update mode ends
    };
    for (const Case& c : cases) {
        CNinePageWiz wizard(c.mode);
        ASSERT_TRUE(wizard.BuildPages());
        wizard.SetCurrent(c.current);
        wizard.m_nRunKind = c.kind;
        wizard.m_bMultipleFiles = c.multi;
        wizard.m_bAdvanced = c.advanced;
        wizard.m_bRepaginate = c.repaginate;
        bool finish = false;
        EXPECT_EQ(wizard.GetNextPage(finish), c.expected)
            << "from " << c.current << " kind " << c.kind << " mode " << c.mode;
        // The flag stays false even in the row that ends the wizard: there the end shows in the
        // returned index 9, not in the flag.
        EXPECT_FALSE(finish);
        // Going round again must drop the advanced choice of the import before. The row sets it to
        // true beforehand, so the check cannot pass by default.
        if (c.current == kSummary && c.mode == 1) {
            EXPECT_FALSE(wizard.m_bAdvanced);
        }
    }
}

// Both sources fill strVideoPath, so the field alone cannot decide what is deleted. What differs
// is the call to RecordWrittenFile(), made for the output and for the second video file but not
// for the user's own.
TEST(QvTxImportWiz, CleanUpKeepsTheUsersVideoFileBesideAPtfSource)
{
    RegistryScope registry;
    qvtest::TempDir tmp;
    // Makes the folder with the user's files the temp folder as well, so lying in the temp folder
    // cannot be what marks a file for deletion.
    qvtest::ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    const std::string folder = tmp.Path() + "/";
    qvtest::WriteText(folder + "deposition.ptf", "begin=Head\ntype=ptf\n");
    qvtest::WriteText(folder + "deposition.vid", "the user's video synchronisation\n");
    qvtest::WriteText(folder + "~txi1.ptx", "output");
    qvtest::WriteText(folder + "~txv2.xml", "<TranscriptInformation/>");

    CQVTxImportWiz wizard(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 1, 0, false, std::string());
    STXImportSource ptf;
    ptf.strSourcePath = folder + "deposition.ptf";
    ptf.strVideoPath = folder + "deposition.vid";  // found beside the source, not written
    ptf.strOutputPath = folder + "~txi1.ptx";
    wizard.RecordWrittenFile(ptf.strOutputPath);
    STXImportSource timaro;
    timaro.strSourcePath = folder + "hearing.pts";
    timaro.strVideoPath = folder + "~txv2.xml";  // the wizard wrote it
    wizard.RecordWrittenFile(timaro.strVideoPath);
    wizard.m_sources = {ptf, timaro};
    // One entry is put in so that the empty map after the clean-up shows it was cleared.
    wizard.m_lineMap[1] = 257;

    wizard.CleanUpSources();
    EXPECT_TRUE(qvtest::Exists(folder + "deposition.ptf"));
    EXPECT_TRUE(qvtest::Exists(folder + "deposition.vid"));
    // The content is compared too, since a file emptied or rewritten in place would still pass the
    // existence check.
    EXPECT_EQ(qvtest::ReadText(folder + "deposition.vid"), "the user's video synchronisation\n");
    EXPECT_FALSE(qvtest::Exists(folder + "~txi1.ptx"));
    EXPECT_FALSE(qvtest::Exists(folder + "~txv2.xml"));
    EXPECT_TRUE(wizard.m_lineMap.empty());
}

// Hands the same .mdb file to both editions, so a different answer comes from the edition and not
// from the file.
TEST(QvTxImportWiz, EditionsDifferInSanctionRootAndFilter)
{
    RegistryScope registry;
    qvtest::TempDir dir;
    const std::string mdb = dir.Path() + "/case.mdb";
    qvtest::WriteText(mdb, "Standard Jet DB");
    {
        // The inner blocks destroy each wizard before the next is made, and each constructor sets
        // the root path anew, so every check of the path sits right after its own wizard.
        CQVTxImportWiz qv(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 1, 0, false, std::string());
        EXPECT_EQ(SettingsRootKeyPath(), std::optional<std::string>("SOFTWARE\\Quovella\\Harl Quovella"));
        EXPECT_EQ(qv.DetectSourceKind(mdb), kTxSourceUnknown);
        EXPECT_EQ(qv.GetFileFilter().find("*.mdb"), std::string::npos);
        EXPECT_EQ(qv.GetKeyName(), "ImportWiz");
        EXPECT_EQ(qv.m_pAuxInUse, &qv.m_aux);
    }
    {
        // A path given as the last argument takes the place of the edition's own root.
        CQVTxImportWiz qv(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 1, 0, false, "SOFTWARE\\Other");
        EXPECT_EQ(SettingsRootKeyPath(), std::optional<std::string>("SOFTWARE\\Other"));
    }
    CPubTxImportWiz pub(nullptr, nullptr, nullptr, 0, 0, 0, 1, 0, false);
    EXPECT_EQ(SettingsRootKeyPath(), std::optional<std::string>("SOFTWARE\\Quovella\\Harl Rariduvuv"));
    EXPECT_EQ(pub.DetectSourceKind(mdb), kTxSourceCaseDatabase);
    const std::string filter = pub.GetFileFilter();
    // Checks presence as well as order: if the database entry were missing, find() would return
    // npos, the largest value, and the comparison would fail.
    EXPECT_LT(filter.find("Sanction MDB Files (*.mdb)|*.mdb|"), filter.find("All Files"));
    ASSERT_TRUE(pub.GetDataGroupFn());
    // This edition has a group object, but a disabled one, so callers must ask IsEnabled() and not
    // just test the pointer.
    EXPECT_FALSE(pub.GetDataGroupFn()->IsEnabled());
    std::list<uint32_t> groups;
    EXPECT_EQ(pub.GetDataGroupFn()->ShowGroupsDialog(0, 0, "t", groups, false, nullptr), 2);
}

// The answer depends on the source's kind together with a flag in the wizard's auxiliary data.
// With the flag at 0, kind 5 gives 1 and kind 1 gives 0; with the flag at 1, kind 1 gives 1 too.
TEST(QvTxImportWiz, WriterOptionFollowsTheParvexHeader)
{
    RegistryScope registry;
    CQVTxImportWiz wizard(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 1, 0, false, std::string());
    STXImportSource text;
    text.nKind = 5;
    STXImportSource parvex;
    parvex.nKind = 1;
    wizard.m_aux.bHasHdrFtr = 0;
    EXPECT_EQ(wizard.GetWriterOption(text), 1);
    EXPECT_EQ(wizard.GetWriterOption(parvex), 0);
    EXPECT_TRUE(wizard.IsSourceOptionOff(parvex));
    // The flag belongs to the wizard, not to the source, so the same unchanged source now gets the
    // other answer.
    wizard.m_aux.bHasHdrFtr = 1;
    EXPECT_EQ(wizard.GetWriterOption(parvex), 1);
    EXPECT_FALSE(wizard.IsSourceOptionOff(parvex));
}

// Holds the arguments of the last call to ReadThroughHost(), for the test to compare.
struct SReader {
    void* window = nullptr;
    uintptr_t word = 0;
    std::string path;
    std::string password;
    int32_t flag = 0;
};
// Global because the reader is a plain function pointer and can carry no state of its own.
SReader g_reader;

// Leaves the auxiliary data untouched and returns 1, which ReadAuxData() reports as true. Path and
// password must not be null, since std::string copies are built from them.
int32_t ReadThroughHost(void* window, uintptr_t word, const char* path, const char* password, CTXAuxData*,
                        int32_t flag)
{
    g_reader = SReader{window, word, path, password, flag};
    return 1;
}

TEST(PubTxImportWiz, StoresAnEmptyCompanyThemeAndReadsThroughTheHost)
{
    RegistryScope registry;
    {
        CPubTxImportWiz pub(nullptr, nullptr, nullptr, 0, 0, 0, 1, 0, false);
        pub.m_pfnAuxReader = &ReadThroughHost;
        CTXAuxData aux;
        EXPECT_TRUE(pub.ReadAuxData("/t/a.ptx", "secret", aux, 3));
        // The host gets the wizard twice: as the integer word and as the window.
        EXPECT_EQ(g_reader.word, reinterpret_cast<uintptr_t>(&pub));
        // The cast to QWidget* matters: a base class part may lie at another address than the
        // whole object, so a bare wizard pointer need not compare equal once it is a void*.
        EXPECT_EQ(g_reader.window, static_cast<QWidget*>(&pub));
        EXPECT_EQ(g_reader.path, "/t/a.ptx");
        EXPECT_EQ(g_reader.flag, 3);
        // Without a host reader there is nothing to fall back on, and the call must return false.
        pub.m_pfnAuxReader = nullptr;
        EXPECT_FALSE(pub.ReadAuxData("/t/a.ptx", "", aux, 0));
    }
    // With the wizard gone and no theme manager alive, the theme can only be looked up in the
    // stored settings, which the small class below does under the manager's key name.
    EXPECT_EQ(CThemeManager::ExistingInstance(), nullptr);
    struct SThemes : CDrxSettings {
        std::string GetKeyName() const override { return "ThemeManager"; }
    } themes;
    std::string name;
    std::string guid;
    themes.GetString("CompanyThemeName", name, "");
    themes.GetString("CompanyThemeGUID", guid, "");
    EXPECT_EQ(name, "[No Theme]");
    // 36 is the length of a GUID written without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_NE(guid, CThemeManager::kNullGuidText);
}

TEST(QvTxImportWiz, BothEditionsBuildTheirPagesInOrder)
{
    RegistryScope registry;
    // Takes the base class, so one check serves both editions through the virtual BuildPages(). A
    // failed ASSERT leaves only this lambda, so the second edition is still checked after the
    // first one fails.
    auto check = [](CQVTxImportWiz& wizard, bool pub) {
        ASSERT_TRUE(wizard.BuildPages());
        ASSERT_EQ(wizard.GetPageCount(), 9);
        const STXPageIndices& ix = TxImportPageIndices();
        EXPECT_EQ(ix.open, 0);
        EXPECT_EQ(ix.layout, 1);
        EXPECT_EQ(ix.advanced1, 2);
        EXPECT_EQ(ix.advanced2, 3);
        EXPECT_EQ(ix.confirm, 4);
        EXPECT_EQ(ix.repaginate, 5);
        EXPECT_EQ(ix.confirm2, 6);
        EXPECT_EQ(ix.properties, 7);
        EXPECT_EQ(ix.summary, 8);
        // The cast succeeds exactly when the bundle builder is checked. The line after holds for
        // both, so the builder's open page must also be a CQvTxOpenPage.
        EXPECT_EQ(dynamic_cast<CPubTxOpenPage*>(wizard.GetPage(0)) != nullptr, pub);
        EXPECT_NE(dynamic_cast<CQvTxOpenPage*>(wizard.GetPage(0)), nullptr);
        EXPECT_NE(dynamic_cast<CTXLayoutPage*>(wizard.GetPage(1)), nullptr);
        EXPECT_NE(dynamic_cast<CTXAdvancedPage1*>(wizard.GetPage(2)), nullptr);
        EXPECT_NE(dynamic_cast<CTXAdvancedPage2*>(wizard.GetPage(3)), nullptr);
        EXPECT_NE(dynamic_cast<CTXLengthPage*>(wizard.GetPage(4)), nullptr);
        // The cast above would accept a derived class too, so this line rules out the second
        // length page standing in the first one's place.
        EXPECT_EQ(dynamic_cast<CTXLengthPage2*>(wizard.GetPage(4)), nullptr);
        EXPECT_NE(dynamic_cast<CTXRepaginatePage*>(wizard.GetPage(5)), nullptr);
        EXPECT_NE(dynamic_cast<CTXLengthPage2*>(wizard.GetPage(6)), nullptr);
        EXPECT_NE(dynamic_cast<CQvTxPropertiesPage*>(wizard.GetPage(7)), nullptr);
        EXPECT_NE(dynamic_cast<CTXMultiSummaryPage*>(wizard.GetPage(8)), nullptr);
        // Update mode reaches every page.
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(static_cast<CTXWizPage*>(wizard.GetPage(i))->IsUpdate()) << i;
        wizard.DeletePages();
        EXPECT_EQ(wizard.GetPageCount(), 0);
    };
    // Mode 2 is what makes IsUpdate() true on the pages in the loop above.
    CQVTxImportWiz qv(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 2, 0, false, std::string());
    check(qv, false);
    CPubTxImportWiz pub(nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, false);
    check(pub, true);
}

// Closing on each page, the host freeing the wizard from 130 as the main
// program does: no page or window outlives it, nothing is freed twice.
TEST(PubTxImportWiz, ClosedOnEveryPage)
{
    RegistryScope registry;
    struct SHost {
        CPubTxImportWiz* wizard = nullptr;
        int hidden = 0;
        int destroyed = 0;
    } host;
    // Captures nothing, so it can turn into the plain function pointer the wizard takes; the host
    // comes back through the user word.
    auto notify = [](int32_t code, uintptr_t user) -> int32_t {
        auto* h = reinterpret_cast<SHost*>(user);
        if (code == kWizNotifyHidden)
            ++h->hidden;
        if (code == kWizNotifyDestroyed) {
            ++h->destroyed;
            // The pointer is set to null before the delete starts, so a notification sent while
            // the wizard is being destroyed finds null, and deleting null does nothing.
            delete std::exchange(h->wizard, nullptr);
        }
        return 1;
    };
    int pages = 0;
    // The page count is known only after the first wizard is created, so page 0 is let in
    // unconditionally; with 9 pages the loop makes 9 rounds.
    for (int page = 0; page == 0 || page < pages; ++page) {
        // Owned by the host: the destroyed notification frees it, and nothing in the loop may use
        // the pointer after the events have settled.
        host.wizard = new CPubTxImportWiz(nullptr, notify, nullptr, 0, 0, reinterpret_cast<uintptr_t>(&host), 1, 0,
                                          false);
        ASSERT_TRUE(host.wizard->Create());
        pages = host.wizard->GetPageCount();
        ASSERT_EQ(pages, 9);
        ASSERT_TRUE(host.wizard->CreatePage(page));
        host.wizard->ShowPage(page);
        host.wizard->SendCommand(kIdWizCancel);
        qvtest::Settle();
        EXPECT_EQ(host.wizard, nullptr) << page;
    }
    // Each round must add exactly one to both counters, so a second notification for the same
    // wizard would make the totals differ from 9.
    EXPECT_EQ(host.destroyed, pages);
    EXPECT_EQ(host.hidden, pages);
}

}  // namespace

namespace {

// The bundle builder with its plain-text road recorded, for the Sanction
// step's calls into it.
class CRecordingPubWiz : public CPubTxImportWiz {
public:
    CRecordingPubWiz() : CPubTxImportWiz(nullptr, nullptr, nullptr, 0, 0, 0, 1, 0, false) {}
    // Copies the state at the moment of the call, because the text file is deleted later in the
    // test, and returns true so that the import goes on to the conversion.
    bool PreParseText(const std::string& path) override
    {
        preParsed = path;
        sourcePathAtPreParse = m_strSourcePath;
        textAtPreParse = qvtest::ReadText(path);
        return true;
    }
    // Converts nothing: it notes the layout numbers and whether the progress window is already
    // closed, then names the test's workingPath as the result.
    bool ConvertText(STXImportSource& source, bool keepAux) override
    {
        converted = source.strSourcePath;
        keep = keepAux;
        startAtConvert = m_nStartPage;
        linesAtConvert = m_nLinesPerPage;
        progressGone = GetProgress() == nullptr;
        m_strConvertedPath = workingPath;
        return true;
    }
    // workingPath is set by the test before the import; the others are filled in by the overrides.
    std::string preParsed, sourcePathAtPreParse, textAtPreParse, converted, workingPath;
    bool keep = false;
    bool progressGone = false;
    int32_t startAtConvert = 0;
    int32_t linesAtConvert = 0;
};

}  // namespace

TEST(PubTxImportWiz, ASanctionDatabaseGoesOnByThePlainTextRoad)
{
    if (!qvtest::ToolOrSkip("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    RegistryScope registry;
    qvtest::TempDir dir;
    const std::string db = dir.Path() + "/depo.mdb";
    const std::string schema = qvtest::ReadText(QV_SANCTION_TEST_DATA "/sanction_schema.sql");
    const std::string script = "BEGIN;\n" + schema +
                               "INSERT INTO Info (FirstName, LastName, StartPage, LinesPerPage) VALUES "
                               "('Ann', 'Smith', 4, 30);\n"
                               "INSERT INTO Main (\"Index\", Timecode, Temp, PageNum, LineNum, Text) VALUES "
                               "(1, 1.5, 'LN', 4, 1, 'first line'), (2, 2.5, 'LN', 4, 2, 'second line');\n"
                               "COMMIT;\n";
    // With -bail the tool stops at the first SQL error, so the COMMIT at the end is not reached
    // and a half-filled database is not kept.
    ASSERT_TRUE(qvtest::RunTool({"sqlite3", "-bail", db}, qvtest::Bytes(script.begin(), script.end())).has_value());

    CRecordingPubWiz wizard;
    wizard.workingPath = dir.Path() + "/work.ptx";
    STXImportSource source;
    source.nKind = kTxSourceCaseDatabase;
    source.strSourcePath = db;
    source.strFileName = "depo.mdb";
    wizard.m_sources = {source};
    // The list passed in is the wizard's own, so the source the import appends shows up in
    // m_sources as entry 1.
    ASSERT_TRUE(wizard.ImportSanction(wizard.m_sources));

    // The text file in the wizard's folder is the source from now on.
    ASSERT_EQ(wizard.m_sources.size(), 2u);
    // A copy, not a reference: the path is still needed after the clean-up, which may change the
    // list.
    const std::string text = wizard.m_sources[1].strSourcePath;
    EXPECT_EQ(wizard.m_sources[1].nKind, 5);
    EXPECT_EQ(wizard.preParsed, text);
    // The wizard had already switched its source path to the text file when the parser was called.
    EXPECT_EQ(wizard.sourcePathAtPreParse, text);
    EXPECT_NE(wizard.textAtPreParse.find("first line"), std::string::npos);
    EXPECT_EQ(wizard.converted, text);
    EXPECT_TRUE(wizard.keep);
    EXPECT_TRUE(wizard.progressGone);
    // The Info row's layout reached the converter.
    EXPECT_EQ(wizard.startAtConvert, 4);
    EXPECT_EQ(wizard.linesAtConvert, 30);
    // The title goes to the database's entry and is built last name first: 'Ann' and 'Smith' in
    // the Info row give "Smith, Ann".
    EXPECT_EQ(wizard.m_sources[0].strTitle, "Smith, Ann");
    // The text file is the wizard's own, and the clean-up takes it; the
    // database stays.
    EXPECT_TRUE(wizard.IsWrittenFile(text));
    // The recorder is the same wizard that wrote the text, so its own list of written files
    // decides here.
    wizard.CleanUpSources();
    EXPECT_FALSE(qvtest::Exists(text));
    EXPECT_TRUE(qvtest::Exists(db));
    // A file that is not a database: false, nothing appended.
    STXImportSource bad;
    bad.strSourcePath = dir.Path() + "/none.mdb";
    wizard.m_sources = {bad};
    // The file was never created. The list must keep its single entry, so a failed import leaves
    // no half-made source behind.
    EXPECT_FALSE(wizard.ImportSanction(wizard.m_sources));
    EXPECT_EQ(wizard.m_sources.size(), 1u);
}

TEST(QvTxImportWiz, ProgressWindowShowsStepsAndGoes)
{
    RegistryScope registry;
    CQVTxImportWiz wizard(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 1, 0, false, std::string());
    wizard.UpdateProgress(1, "nothing", nullptr);  // no window yet: nothing
    EXPECT_EQ(wizard.GetProgress(), nullptr);
    // The arguments are the bar's maximum, the window title, the message line and the detail line.
    wizard.ShowProgress(10, "Extracting Transcript", "depo.mdb", "Reading line");
    // Valid only until CloseProgress(); the test reads through it no further than that.
    CGenericProgress* progress = wizard.GetProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), QString("Extracting Transcript"));
    EXPECT_EQ(progress->Bar()->maximum(), 10);
    EXPECT_EQ(progress->MessageLine()->text(), QString("depo.mdb"));
    wizard.UpdateProgress(3, "Reading line 3", nullptr);
    EXPECT_EQ(progress->Bar()->value(), 3);
    EXPECT_EQ(progress->DetailLine()->text(), QString("Reading line 3"));
    EXPECT_EQ(progress->MessageLine()->text(), QString("depo.mdb"));
    // A null text leaves its line as it was: the second argument belongs to the detail line and
    // the third to the message line, so here only the message changes.
    wizard.UpdateProgress(1, nullptr, "other");
    EXPECT_EQ(progress->DetailLine()->text(), QString("Reading line 3"));
    EXPECT_EQ(progress->MessageLine()->text(), QString("other"));
    wizard.CloseProgress();
    EXPECT_EQ(wizard.GetProgress(), nullptr);
}
