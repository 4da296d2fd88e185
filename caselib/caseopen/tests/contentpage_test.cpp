// The content page over a case made from the template: what Finish hands to
// the wizard (a stand-in host here), and the transcript-link files it
// writes, read back with xmllint.
#include "caselib/caseopen/contentpage.h"

#include "caselib/caseopen/datagroupsdlg.h"
#include "caselib/caseopen/editdatagroup.h"
#include "caselib/framework/datagroupmanager.h"
#include "caselib/caseopen/tests/dialogdriver.h"
#include "caselib/framework/tests/casefixture.h"
#include "platform/fs/faultfs.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using caseopen::CContentSelectionPage;

class Host : public caseopen::IContentSelectionHost {
public:
    explicit Host(std::string folder) : folder(std::move(folder)) {}
    NGRepos::CCase* GetSelectedCase() const override { return nullptr; }
    bool IsGroupSet(CDataGroup& out) override
    {
        out = group;
        return groupSet;
    }
    void SetGroup(CDataGroup& in, bool set) override
    {
        group = in;
        groupSet = set;
    }
    CTranscriptQvpDataList& GetTranscripts() override { return transcripts; }
    CExhibitQvpDataList& GetDocuments() override { return documents; }
    CTranscriptLinkMap& GetLinkMap() override { return links; }
    std::string GetTempFolderPath() override { return folder.empty() ? folder : folder + "/"; }

    std::string folder;
    CDataGroup group;
    bool groupSet = false;
    CTranscriptQvpDataList transcripts;
    CExhibitQvpDataList documents;
    CTranscriptLinkMap links;
};

// The page with its progress steps counted.
class Page : public CContentSelectionPage {
public:
    using CContentSelectionPage::CContentSelectionPage;
    void StartProgress(int32_t steps) override
    {
        range = steps;
        CContentSelectionPage::StartProgress(steps);
    }
    void StepProgress(int32_t amount) override
    {
        stepped += amount;
        CContentSelectionPage::StepProgress(amount);
    }
    int32_t range = -1;
    int32_t stepped = 0;
};

class ContentPageTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        m_host = std::make_unique<Host>(m_temp.Path());
        m_page = std::make_unique<Page>("Smith v Jones");
        m_page->SetObjectRegistry(m_registry);
        m_page->SetHost(m_host.get());
    }
    void TearDown() override
    {
        m_page.reset();
        CaseTest::TearDown();
    }

    // Four transcripts (4 realtime), four documents; transcript 1 links to
    // documents 1 (marked), 2 and 3; transcript 2 to document 1.
    void Seed()
    {
        std::vector<std::string> sql;
        for (int t = 1; t <= 4; ++t)
            sql.push_back("INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, HasVideo, IsDraft, DocumentType, "
                          "Name, Comment, Deponent, DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber, "
                          "Date) VALUES (" +
                          std::to_string(t) + ", '{T" + std::to_string(t) + "}', " + (t == 4 ? "1" : "0") + ", " +
                          (t == 1 ? "1" : "0") + ", 0, 3, 'Depo " + std::to_string(t) +
                          "', 'c', 'Witness', 'Att', 'Party', 'II', '', '', '', '2020-03-0" + std::to_string(t) +
                          "')");
        for (int d = 1; d <= 4; ++d)
            sql.push_back("INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, "
                          "EndBates, Flags, NumImages, IsImage, HasOCR, Date) VALUES (" +
                          std::to_string(d) + ", '{D" + std::to_string(d) + "}', 'Exhibit " + std::to_string(d) +
                          "', 'Letter', 'Ann', 'Bob', 'B00" + std::to_string(d) + "', 'B10" + std::to_string(d) +
                          "', 0, 1, 1, " + (d == 2 ? "1" : "0") + ", '2019-07-1" + std::to_string(d) + "')");
        const int links[][5] = {
            // id, transcript, document, top, action
            {1, 1, 1, 0x00010200, 1},
            {2, 1, 2, 0x00020300, 0},
            {3, 1, 3, 0x00030400, 1},
            {4, 2, 1, 0x00040500, 2},
        };
        for (const auto& l : links)
            sql.push_back("INSERT INTO Structure (StructureId, Type, ParentId, TopPos, BottomPos, TranscriptId, "
                          "DocumentId, Action, Title, MetaData, DisplayPosition) VALUES (" +
                          std::to_string(l[0]) + ", 4, NULL, " + std::to_string(l[3]) + ", " + std::to_string(l[3] + 5) +
                          ", " + std::to_string(l[1]) + ", " + std::to_string(l[2]) + ", " + std::to_string(l[4]) +
                          ", '', '', 0)");
        Exec(sql);
    }

    // Runs the page as the wizard does: initialised, shown, finished.
    bool Finish(const CDataGroup& group)
    {
        m_host->group = group;
        m_host->groupSet = true;
        m_page->OnInitDialog();
        m_page->OnSetActive();
        return m_page->OnWizardFinish();
    }

    std::vector<int32_t> TranscriptIds() const
    {
        std::vector<int32_t> ids;
        for (const CTranscriptQvpData& t : m_host->transcripts)
            ids.push_back(t.m_nId);
        return ids;
    }
    std::vector<int32_t> DocumentIds() const
    {
        std::vector<int32_t> ids;
        for (const CExhibitQvpData& d : m_host->documents)
            ids.push_back(d.m_nId);
        return ids;
    }
    // xmllint's answer to the XPath over the file (empty when it fails).
    static std::string XPath(const std::string& file, const std::string& expression)
    {
        auto out = qvtest::RunToolText({"xmllint", "--nonet", "--xpath", expression, file});
        if (out && !out->empty() && out->back() == '\n')
            out->pop_back();
        return out.value_or("");
    }

    qvtest::TempDir m_temp{"contentpage-"};
    std::unique_ptr<Host> m_host;
    std::unique_ptr<Page> m_page;
    caseopentest::DialogDriver m_driver;
};

// Without the all flag only the included items are collected; with it all
// but the excluded ones. The realtime transcript is never collected.
TEST_F(ContentPageTest, GroupSelectsWhatIsCollected)
{
    Seed();
    struct Row {
        const char* name;
        bool all;
        std::set<int32_t> ids;
        std::vector<int32_t> transcripts;
        std::vector<int32_t> documents;
    };
    const Row rows[] = {
        {"explicit", false, {2, 4}, {2}, {2, 4}},
        {"all but", true, {1, 3}, {2}, {2, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_host = std::make_unique<Host>(m_temp.Path());
        m_page = std::make_unique<Page>("Smith v Jones");
        m_page->SetObjectRegistry(m_registry);
        m_page->SetHost(m_host.get());
        CDataGroup group("Chosen");
        for (int type : {EGroupCategory::eTranscripts, EGroupCategory::eDocuments}) {
            CGroupContentSet* set = group.GetContentSet(type);
            if (row.all) {
                set->SelectAll();
                for (int32_t id : row.ids)
                    set->SetSelected(id, false);
            } else {
                set->SetExplicit(row.ids);
            }
        }
        EXPECT_TRUE(Finish(group));
        EXPECT_EQ(TranscriptIds(), row.transcripts);
        EXPECT_EQ(DocumentIds(), row.documents);
        EXPECT_TRUE(m_host->groupSet);
        EXPECT_TRUE(m_driver.messages.empty());
    }
}

// Every field of the records comes from its table's columns.
TEST_F(ContentPageTest, RecordsCarryTheTablesColumns)
{
    Seed();
    ASSERT_TRUE(Finish(CDataGroup("All")));
    ASSERT_EQ(TranscriptIds(), (std::vector<int32_t>{1, 2, 3}));
    const CTranscriptQvpData& t = m_host->transcripts[0];
    EXPECT_EQ(t.m_strName, "Depo 1");
    EXPECT_EQ(t.m_strGUID, "{T1}");
    EXPECT_TRUE(t.m_bHasVideo);
    EXPECT_EQ(t.m_strComment, "c");
    EXPECT_EQ(t.m_strDeponent, "Witness");
    EXPECT_EQ(t.m_strDepoAttorney, "Att");
    EXPECT_EQ(t.m_strDepoParty, "Party");
    EXPECT_EQ(t.m_strVolume, "II");
    EXPECT_EQ(t.m_nDocumentType, 3);
    EXPECT_TRUE(t.m_strReserved.empty());
    EXPECT_EQ(t.m_Date.GetYear(), 2020);
    EXPECT_EQ(t.m_Date.GetDay(), 1);

    ASSERT_EQ(DocumentIds(), (std::vector<int32_t>{1, 2, 3, 4}));
    const CExhibitQvpData& d = m_host->documents[1];
    EXPECT_EQ(d.m_strName, "Exhibit 2");
    EXPECT_EQ(d.m_strGUID, "{D2}");
    EXPECT_TRUE(d.m_bIsImage);
    EXPECT_TRUE(d.m_bHasOCR);
    EXPECT_EQ(d.m_strAuthor, "Ann");
    EXPECT_EQ(d.m_strRecipient, "Bob");
    EXPECT_EQ(d.m_strBeginBates, "B002");
    EXPECT_EQ(d.m_strEndBates, "B102");
    EXPECT_EQ(d.m_strType, "Letter");
    EXPECT_EQ(d.m_Date.GetDay(), 12);
    EXPECT_EQ(d.m_Date2, d.m_Date);
}

// Links go to the collected documents only, "Marked" for action 1 and
// "Referenced" otherwise; each transcript has a file of its own, a
// transcript without links none.
TEST_F(ContentPageTest, LinkFilesHoldTheLinksToCollectedDocuments)
{
    Seed();
    CDataGroup group("G");
    group.GetContentSet(EGroupCategory::eDocuments)->SetExplicit({1, 2, 4});
    ASSERT_TRUE(Finish(group));
    ASSERT_EQ(m_host->transcripts.size(), 3u);
    const CTranscriptQvpData& first = m_host->transcripts[0];
    const CTranscriptQvpData& second = m_host->transcripts[1];
    const CTranscriptQvpData& third = m_host->transcripts[2];
    ASSERT_TRUE(first.m_bHasLinkFile);
    ASSERT_TRUE(second.m_bHasLinkFile);
    EXPECT_FALSE(third.m_bHasLinkFile);
    EXPECT_TRUE(third.m_strLinkFile.empty());
    EXPECT_EQ(first.m_strLinkFile, m_temp.Path() + "/{T1}.xml");
    EXPECT_NE(first.m_strLinkFile, second.m_strLinkFile);
    EXPECT_EQ(m_host->links, (CTranscriptLinkMap{{"{T1}", first.m_strLinkFile}, {"{T2}", second.m_strLinkFile}}));

    const std::string& file = first.m_strLinkFile;
    EXPECT_EQ(XPath(file, "string(/TranscriptLinkData/Transcript/@GUID)"), "{T1}");
    EXPECT_EQ(XPath(file, "count(//TranscriptLink)"), "2");
    EXPECT_EQ(XPath(file, "string(//TranscriptLink[1]/@ExhibitID)"), "{D1}");
    EXPECT_EQ(XPath(file, "string(//TranscriptLink[1]/@Action)"), "Marked");
    EXPECT_EQ(XPath(file, "string(//TranscriptLink[1]/StartPoint/@Page)"), "1");
    EXPECT_EQ(XPath(file, "string(//TranscriptLink[1]/StartPoint/@Line)"), "2");
    EXPECT_EQ(XPath(file, "string(//TranscriptLink[1]/EndPoint/@Pos)"), "5");
    EXPECT_EQ(XPath(file, "string(//TranscriptLink[2]/@ExhibitID)"), "{D2}");
    EXPECT_EQ(XPath(file, "string(//TranscriptLink[2]/@Action)"), "Referenced");
    EXPECT_EQ(XPath(second.m_strLinkFile, "string(//TranscriptLink/@Action)"), "Referenced");
}

// A transcript already in the link map has its file loaded and extended.
TEST_F(ContentPageTest, KnownLinkFileIsExtendedNotReplaced)
{
    Seed();
    ASSERT_TRUE(Finish(CDataGroup("All")));
    const std::string file = m_host->links.at("{T2}");
    ASSERT_EQ(XPath(file, "count(//TranscriptLink)"), "1");
    // A second run of the page (the wizard keeps its lists and map).
    m_page = std::make_unique<Page>("Smith v Jones");
    m_page->SetObjectRegistry(m_registry);
    m_page->SetHost(m_host.get());
    ASSERT_TRUE(Finish(CDataGroup("All")));
    EXPECT_EQ(m_host->links.at("{T2}"), file);
    EXPECT_EQ(XPath(file, "count(/TranscriptLinkData/Transcript)"), "1");
    EXPECT_EQ(XPath(file, "count(//TranscriptLink)"), "2");
    EXPECT_EQ(m_host->transcripts.size(), 6u);
}

// Nothing selected: both lists empty, the group handed over as set; the
// bar's range counts every transcript twice and every document once, and
// each collected item advances it.
TEST_F(ContentPageTest, ProgressCountsTheCaseAndStepsTheCollected)
{
    Seed();
    CDataGroup none("None");
    none.SelectAllTypes(false);
    ASSERT_TRUE(Finish(none));
    EXPECT_TRUE(m_host->transcripts.empty());
    EXPECT_TRUE(m_host->documents.empty());
    EXPECT_TRUE(m_host->groupSet);
    EXPECT_EQ(m_page->range, 2 * 3 + 4);
    EXPECT_EQ(m_page->stepped, 0);

    m_page = std::make_unique<Page>("Smith v Jones");
    m_page->SetObjectRegistry(m_registry);
    m_page->SetHost(m_host.get());
    CDataGroup some("Some");
    some.GetContentSet(EGroupCategory::eTranscripts)->SetExplicit({1});
    some.GetContentSet(EGroupCategory::eDocuments)->SetExplicit({3, 4});
    ASSERT_TRUE(Finish(some));
    EXPECT_EQ(m_page->stepped, 2 + 2);
    EXPECT_EQ(m_page->GetCollectedDocumentIds(), (std::set<int32_t>{3, 4}));
}

// Back hands the editor's group to the wizard with the flag set; the page
// shows it again when it is entered anew.
TEST_F(ContentPageTest, BackHandsTheGroupToTheWizard)
{
    Seed();
    m_page->OnInitDialog();
    m_page->OnSetActive();
    EXPECT_EQ(m_page->Caption(), "Data Selection Wizard");
    EXPECT_EQ(m_page->HeaderSubTitle(), "Select the data to import from Smith v Jones");
    DataGroups::CEditDataGroupCtrl* editor = m_page->GetEditor();
    ASSERT_NE(editor, nullptr);
    // Only transcripts and documents are offered.
    EXPECT_EQ(editor->CategoryList()->GetItemCount(), 2);
    editor->Group().GetContentSet(EGroupCategory::eTranscripts)->SetExplicit({2});
    m_page->OnWizardBack();
    EXPECT_TRUE(m_host->groupSet);
    EXPECT_EQ(m_host->group.GetContentSet(EGroupCategory::eTranscripts)->GetIncluded(), std::set<int32_t>{2});
    EXPECT_FALSE(m_host->group.IsTypeEnabled(EGroupCategory::eResearch));
}

// Groups... picks a stored group: the editor takes it with its members,
// and Finish collects what it holds.
TEST_F(ContentPageTest, PickedStoredGroupIsCollected)
{
    Seed();
    CDataGroup stored("Depositions");
    stored.GetContentSet(EGroupCategory::eTranscripts)->SetExplicit({2});
    stored.GetContentSet(EGroupCategory::eDocuments)->SetExplicit({3});
    auto manager = std::make_shared<bnd::CDataGroupManager>();
    ASSERT_TRUE(m_registry->Register(manager, false));
    ASSERT_EQ(manager->SaveGroups({&stored}, {}, m_db.get(), false), 1);
    m_page->OnInitDialog();
    m_page->OnSetActive();
    m_driver.Then([&](QDialog& shown) {
        auto& dlg = caseopentest::As<DataGroups::CManageDataGroupsDlgEx>(shown);
        DataGroups::CDataGroupListCtrl* list = dlg.List();
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (list->topLevelItem(row)->text(0).toStdString() == " Depositions")
                list->setCurrentItem(list->topLevelItem(row));
        QTest::mouseClick(caseopen::FindControl(&dlg, 1), Qt::LeftButton);
    });
    caseopentest::Click(m_page->GroupsButton());
    EXPECT_EQ(m_driver.Runs(), 1);
    EXPECT_EQ(m_page->GetEditor()->Group().GetName(), "Depositions");
    ASSERT_TRUE(m_page->OnWizardFinish());
    EXPECT_EQ(TranscriptIds(), std::vector<int32_t>{2});
    EXPECT_EQ(DocumentIds(), std::vector<int32_t>{3});
    EXPECT_EQ(m_host->group.GetName(), "Depositions");
}

// A case whose tables cannot be read: the failure is reported, nothing is
// collected and the wizard still finishes.
TEST_F(ContentPageTest, UnreadableCaseIsReportedAndFinishes)
{
    Seed();
    m_page->OnInitDialog();
    m_page->OnSetActive();
    ASSERT_TRUE(m_db->Close());
    EXPECT_TRUE(m_page->OnWizardFinish());
    ASSERT_EQ(m_driver.messages.size(), 1u);
    EXPECT_NE(m_driver.messages[0].find("Error in GetDocuments"), std::string::npos);
    EXPECT_TRUE(m_host->documents.empty());
    EXPECT_TRUE(m_host->transcripts.empty());
}

// A transcript GUID that is not a file name writes nothing outside the
// temporary folder, and the transcript is collected without a link file.
TEST_F(ContentPageTest, GuidThatIsNotAFileNameGetsNoLinkFile)
{
    Seed();
    Exec({"UPDATE Transcript SET GUID = '../escaped' WHERE TranscriptId = 1"});
    ASSERT_TRUE(Finish(CDataGroup("All")));
    ASSERT_FALSE(m_host->transcripts.empty());
    EXPECT_FALSE(m_host->transcripts[0].m_bHasLinkFile);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_temp.Path()).parent_path() / "escaped.xml"));
    EXPECT_EQ(m_host->links.count("../escaped"), 0u);
}

// A wizard whose temporary folder cannot be made gets no link files (none
// are written into the current folder).
TEST_F(ContentPageTest, NoTemporaryFolderMeansNoLinkFiles)
{
    Seed();
    m_host->folder.clear();
    const auto before = std::filesystem::current_path();
    ASSERT_TRUE(Finish(CDataGroup("All")));
    ASSERT_EQ(m_host->transcripts.size(), 3u);
    for (const CTranscriptQvpData& t : m_host->transcripts)
        EXPECT_FALSE(t.m_bHasLinkFile) << t.m_strGUID;
    EXPECT_TRUE(m_host->links.empty());
    EXPECT_FALSE(std::filesystem::exists(before / "{T1}.xml"));
}

// A link file whose write fails is not passed off as written: no flag, no
// path and no map entry.
TEST_F(ContentPageTest, FailedLinkFileWriteIsNotRecorded)
{
    Seed();
    platform::fs::FaultyFileSystem fs([](const platform::fs::Call& call) {
        // By the file's own name: the test's temporary folder may hold "T1" too.
        return call.op == platform::fs::Op::Write && call.path.find("{T1}") != std::string::npos
                   ? platform::fs::Fault::Error(ENOSPC)
                   : platform::fs::Fault::None();
    });
    ASSERT_TRUE(Finish(CDataGroup("All")));
    ASSERT_EQ(m_host->transcripts.size(), 3u);
    EXPECT_FALSE(m_host->transcripts[0].m_bHasLinkFile);
    EXPECT_TRUE(m_host->transcripts[0].m_strLinkFile.empty());
    EXPECT_EQ(m_host->links.count("{T1}"), 0u);
    EXPECT_TRUE(m_host->transcripts[1].m_bHasLinkFile);
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path() + "/{T1}.xml"));
}

}  // namespace
