// The summary page: the host's refusals reported each in its own words
// (an existing file, a busy case, a transcript that was not written), the
// update's status, the rows listed, the columns, the run discarded.
#include "import/importwizard/core/sourcekind.h"
#include "import/importwizard/tests/pagetestwizard.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {

using pagetest::PageTest;

// The host's add-sources callback: marks records as the test says.
struct SHost {
    std::vector<std::string> statuses;
    std::vector<std::string> outputsSeen;
    std::string firstGuid;
    int32_t result = 1;
    int calls = 0;
};

int32_t AddSources(void*, uintptr_t user, std::vector<STXImportSource>* sources)
{
    auto* host = reinterpret_cast<SHost*>(user);
    ++host->calls;
    if (!sources->empty())
        host->firstGuid = sources->front().strGuid;
    for (size_t i = 0; i < sources->size(); ++i) {
        host->outputsSeen.push_back((*sources)[i].strOutputPath);
        if (i < host->statuses.size() && (*sources)[i].strStatus.empty())
            (*sources)[i].strStatus = host->statuses[i];
    }
    return host->result;
}

class SummaryPage : public PageTest {
protected:
    // The wizard with a run of records, entering its summary page.
    CTXMultiSummaryPage* Finish(const std::vector<std::string>& files, int32_t kind, bool update = false)
    {
        Make(update ? CTXImportWizard::kModeUpdate : CTXImportWizard::kModeImport);
        wizard->m_pfnAddSources = &AddSources;
        wizard->m_hostUser = reinterpret_cast<uintptr_t>(&host);
        wizard->m_nRunKind = kind;
        for (const std::string& file : files) {
            STXImportSource record;
            record.strFileName = file;
            record.strSourcePath = m_dir.Path() + "/" + file;
            record.nFirstPage = 3;
            record.nPageCount = 40;
            record.nLinesPerPage = 25;
            wizard->m_sources.push_back(record);
        }
        CTXMultiSummaryPage* page = wizard->summary.get();
        EXPECT_TRUE(page->CreatePageWindow(wizard.get()));
        page->InitPage();
        EXPECT_TRUE(page->OnNextEntry());
        return page;
    }
    static QStringList RowTexts(const QTreeWidget* list, int row)
    {
        QStringList texts;
        for (int column = 0; column < 4; ++column)
            texts << list->topLevelItem(row)->text(column);
        return texts;
    }

    SHost host;
};

// Existing files share the plural message; a busy case and a transcript
// that could not be written are each named with their cause, never as
// existing.
TEST_F(SummaryPage, RefusalsAreReportedByCause)
{
    host.statuses = {"", "ADDITEMEXISTS", "ADDITEMEXISTS"};
    Finish({"", "a.ptx", "b.ptx"}, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The files a.ptx, b.ptx already exist in the case and cannot be imported again.");

    messages.clear();
    host.statuses = {"", "XERR_DBBUSY", "ADDITEMEXISTS"};
    Finish({"", "a.ptx", "b.ptx"}, 16);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "The file b.ptx already exists in the case and cannot be imported again.");
    EXPECT_NE(messages[1].find("a.ptx"), std::string::npos);
    EXPECT_NE(messages[1].find("XERR_DBBUSY"), std::string::npos);
    EXPECT_EQ(messages[1].find("already exist"), std::string::npos);
    // Rows: records without a status and with a file name.
    const QTreeWidget* list = wizard->summary->GetList();
    ASSERT_EQ(list->topLevelItemCount(), 0);
}

// A transcript whose output failed reaches the host without a file and is
// reported as not written.
TEST_F(SummaryPage, FailedOutputIsReported)
{
    wizard = std::make_unique<pagetest::CPageTestWizard>(CTXImportWizard::kModeImport, false);
    wizard->outputFails = true;
    ASSERT_TRUE(wizard->Create());
    wizard->m_pfnAddSources = &AddSources;
    wizard->m_hostUser = reinterpret_cast<uintptr_t>(&host);
    wizard->m_nRunKind = 1;
    STXImportSource record;
    record.strFileName = "day1.ptx";
    record.strOutputPath = "/stale/output";
    wizard->m_sources.push_back(record);
    CTXMultiSummaryPage* page = wizard->summary.get();
    ASSERT_TRUE(page->CreatePageWindow(wizard.get()));
    page->InitPage();
    EXPECT_TRUE(page->OnNextEntry());
    EXPECT_EQ(wizard->outputs, std::vector<std::string>{"day1.ptx"});
    EXPECT_EQ(host.outputsSeen, std::vector<std::string>{""});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("day1.ptx could not be written"), std::string::npos);
    EXPECT_TRUE(wizard->m_sources.empty());
}

// A canceled first record says only that; an update's failed status is
// shown as it stands.
TEST_F(SummaryPage, CancelAndUpdateStatus)
{
    host.statuses = {"Operation canceled", "ADDITEMEXISTS"};
    Finish({"a.ptx", "b.ptx"}, 4);
    EXPECT_EQ(messages, std::vector<std::string>{"The operation was canceled."});

    messages.clear();
    host.statuses = {"The transcript is open in another window."};
    host.result = 0;
    Finish({"a.ptx"}, 4, true);
    EXPECT_EQ(messages, std::vector<std::string>{"The transcript is open in another window."});
    EXPECT_EQ(wizard->summary->GetHeading(), "Update Completed");
}

// An update hands the host the converted transcript's GUID, except from a
// bundle, where the bundle transcript the open page chose is the one
// replaced.
TEST_F(SummaryPage, AnUpdateNamesTheTranscriptToReplace)
{
    struct SCase {
        int32_t kind;
        std::string chosen;
        bool kept;
    };
    for (const SCase& c : {SCase{kSrcUnpackedBundle, "9e4c1a7b-3f20-4d86-b5e9-0a6d2c8f1b73", true},
                           SCase{kSrcBundleXml, "6B1F0C2E-5D7A-4E93-8A41-2F0B9C7D3E15", true},
                           SCase{kSrcParvex, "9e4c1a7b-3f20-4d86-b5e9-0a6d2c8f1b73", false},
                           SCase{kSrcUnpackedBundle, "", false}}) {
        SCOPED_TRACE(c.kind);
        Make(CTXImportWizard::kModeUpdate);
        wizard->m_pfnAddSources = &AddSources;
        wizard->m_hostUser = reinterpret_cast<uintptr_t>(&host);
        wizard->m_nRunKind = c.kind;
        STXImportSource first;
        first.nKind = c.kind;
        first.strGuid = c.chosen;
        first.strSourcePath = m_dir.Path() + "/bundle.xml";
        wizard->m_sources.push_back(first);
        wizard->m_sources.push_back(STXImportSource());
        CTXMultiSummaryPage* page = wizard->summary.get();
        ASSERT_TRUE(page->CreatePageWindow(wizard.get()));
        page->InitPage();
        EXPECT_TRUE(page->OnNextEntry());
        if (c.kept) {
            EXPECT_EQ(host.firstGuid, c.chosen);
        } else {
            EXPECT_EQ(host.firstGuid.size(), 36u) << host.firstGuid;
            EXPECT_NE(host.firstGuid, c.chosen);
        }
    }
}

// A bundle run lists its records with a file name and no status; the
// columns fill the list; the run is discarded and Next is on again.
TEST_F(SummaryPage, ListsTheImportedRecords)
{
    host.statuses = {"", "", "ADDITEMEXISTS"};
    CTXMultiSummaryPage* page = Finish({"", "a.ptx", "b.ptx", "c.ptx"}, 2);
    const QTreeWidget* list = page->GetList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(RowTexts(list, 0), (QStringList{"a.ptx", "3", "40", "25"}));
    EXPECT_EQ(RowTexts(list, 1), (QStringList{"c.ptx", "3", "40", "25"}));
    EXPECT_EQ(list->headerItem()->text(3), QString("Lines per Page"));
    int sum = 0;
    for (int column = 0; column < 4; ++column)
        sum += list->columnWidth(column);
    EXPECT_EQ(sum, list->width() - 2 * list->frameWidth());
    EXPECT_TRUE(wizard->m_sources.empty());
    EXPECT_GE(wizard->cleanUps, 1);
    EXPECT_TRUE(wizard->IsNextEnabled());
    EXPECT_EQ(host.calls, 1);
}

// Other runs list the wizard's summary; a record whose source was refused
// is left out, and past the last source the last one decides.
TEST_F(SummaryPage, SummaryRowsFollowTheSourcesStatus)
{
    Make();
    wizard->m_pfnAddSources = &AddSources;
    wizard->m_hostUser = reinterpret_cast<uintptr_t>(&host);
    wizard->m_nRunKind = 5;
    for (const char* title : {"One", "Two", "Three"}) {
        wizard->m_strSourceTitle = title;
        wizard->m_nStartPage = 1;
        wizard->m_nPageCount = 12;
        wizard->m_nLinesPerPage = 25;
        wizard->AddSummaryRecord();
    }
    wizard->m_sources.resize(2);
    wizard->m_sources[0].strFileName = "one.txt";
    wizard->m_sources[1].strFileName = "two.txt";
    host.statuses = {"", "ADDITEMEXISTS"};
    CTXMultiSummaryPage* page = wizard->summary.get();
    ASSERT_TRUE(page->CreatePageWindow(wizard.get()));
    page->InitPage();
    EXPECT_TRUE(page->OnNextEntry());
    const QTreeWidget* list = page->GetList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(RowTexts(list, 0), (QStringList{"one", "1", "12", "25"}));
    // Again empties the summary.
    EXPECT_TRUE(page->OnNext());
    EXPECT_TRUE(wizard->GetSummary().empty());
}

// Discarding the run deletes only what the wizard wrote: a record naming
// the user's own files as its output and video leaves them in place.
TEST_F(SummaryPage, DiscardingTheRunKeepsTheUsersFiles)
{
    const std::string source = Write("day1.ptf", "ptf text");
    const std::string video = Write("day1.vid", "video");
    Make();
    wizard->m_nRunKind = 4;
    wizard->m_sources.resize(2);
    wizard->m_sources[0].strSourcePath = source;
    wizard->m_sources[0].strOutputPath = source;
    wizard->m_sources[0].strVideoPath = video;
    CTXMultiSummaryPage* page = wizard->summary.get();
    ASSERT_TRUE(page->CreatePageWindow(wizard.get()));
    page->InitPage();
    EXPECT_TRUE(page->OnNextEntry());
    EXPECT_TRUE(wizard->m_sources.empty());
    EXPECT_EQ(qvtest::ReadText(source), "ptf text");
    EXPECT_EQ(qvtest::ReadText(video), "video");
}

}  // namespace
