// The viewer on damaged input: the sample package and transcript, and
// copies of them truncated or with flipped bits, a bundle transcript whose
// file is damaged after the package opened, links past the pages and
// reversed, short signature placement tables and dates 0 and 0xFFFFFFFF.
// Each is opened through the frame and every page it shows is paged,
// zoomed, searched, selected and copied. Nothing may crash or hang; what
// cannot be read is refused with a message.
#include "viewertestenv.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "shell/tabwnd.h"
#include "testsupport/files.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpoint.h"
#include "transcript/txwriter.h"
#include "txcontrol/txui.h"
#include "txcontrol/txwindow.h"

#include <gtest/gtest.h>


#include <chrono>
#include <random>

using namespace viewertest;

namespace {

// Pages through, zooms, finds, selects and copies in every transcript page.
void Exercise(CViewerMainFrame& frame)
{
    // A local copy of the list, so activating a tab cannot change the vector this loop walks.
    const std::vector<CWindow*> children = frame.GetTabClient()->Children();
    for (CWindow* child : children) {
        frame.GetTabClient()->ActivateChild(child);
        QWidget* page = child->Widget();
        page->grab();  // a paint
        CTranscriptWnd* window = FindTranscriptWindow(page);
        CTranscriptUI* control = window != nullptr ? window->Control() : nullptr;
        // Pages without a transcript control, such as exhibit tabs, have been painted once by now
        // and need nothing more.
        if (control == nullptr)
            continue;
        for (int i = 0; i < 4; ++i)
            control->OnVScroll(window, 0, SB_PAGEDOWN, 0);
        control->NextPage();
        control->OnVScroll(window, 0, SB_BOTTOM, 0);
        page->grab();
        control->PrevPage();
        // Zero, negative and very small or large values are passed on purpose. The paint after
        // each one makes the control draw at that setting, and 100 comes last so the searches and
        // selections below follow an ordinary value.
        for (int zoom : {150, 10, 1000, 0, -5, 100}) {
            control->SetZoom(zoom);
            page->grab();
        }
        control->Find("the", true, false, false, false);
        control->Find("the", false, true, false, true);
        // A search text of 600 characters. The results of the searches and of the text calls below
        // are ignored: what counts here is that they return.
        control->Find(std::string(600, 'q'), true, false, true, false);
        control->SetSelection(CTranscriptRange(CTranscriptPoint(0, 0, 0), CTranscriptPoint(3, 30, 200)));
        control->GetSelectionText(true, true);
        control->CopySelection(true, 0);
        // The start lies after the end here (0xFFFF against 0xFFFE), and both are far beyond the
        // range selected above.
        control->SetSelection(CTranscriptRange(CTranscriptPoint(0xFFFF, 255, 255), CTranscriptPoint(0xFFFE, 0, 0)));
        control->GetSelectionText(false, false);
        control->ClearSelection();
        page->grab();
    }
}

std::string ReadBytes(const std::string& path)
{
    return qvtest::ReadText(path);
}

// Copies with flipped bits (a fixed seed) and truncated copies.
std::vector<std::pair<std::string, std::string>> Corruptions(const std::string& bytes)
{
    // Gives 13 pairs of a name for the trace and the damaged bytes: 5 truncated, 8 with flipped
    // bits. The input must not be empty, because the flips take a remainder by its size.
    std::vector<std::pair<std::string, std::string>> out;
    // For 1000 bytes the lengths are 0, 64, 333, 500 and 999. An input shorter than 64 bytes is no
    // problem, since substr stops at the end of the string.
    for (size_t length : {size_t(0), size_t(64), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
        out.emplace_back("truncated to " + std::to_string(length), bytes.substr(0, length));
    // One generator serves all variants, so they differ from one another yet repeat on every run.
    // Positions depend on the input size, so a sample of another length is damaged in other
    // places.
    std::mt19937 random(12);
    for (int variant = 0; variant < 8; ++variant) {
        std::string copy = bytes;
        // At most six bits change: a bit drawn twice is flipped back.
        for (int flip = 0; flip < 6; ++flip)
            copy[random() % copy.size()] ^= static_cast<char>(1u << (random() % 8));
        out.emplace_back("bits flipped, variant " + std::to_string(variant), copy);
    }
    return out;
}

// Gives each test a new frame. Helpers that need a bundle ask the bundle manager for the current
// one, so they work on whatever the last open left there.
class ViewerReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
        // use m_frame without a null check.
        if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
            GTEST_SKIP() << "no samples (build qvsamples_run)";
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->resize(900, 700);
        m_frame->show();
        m_env.script.passwords.clear();
    }
    void TearDown() override { m_frame.reset(); }

    // Opens the file, then every transcript and exhibit of the bundle it
    // left, and exercises the pages; within a bound, so a hang fails.
    void OpenAndExercise(const std::string& path)
    {
        // steady_clock ignores changes to the system time. The measured span covers the open, all
        // the tabs, the exercise and FlushDeletes.
        const auto start = std::chrono::steady_clock::now();
        m_frame->OpenViewerFile(path);
        OpenEveryItem();
        Exercise(*m_frame);
        FlushDeletes();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }
    void OpenEveryItem()
    {
        // No current bundle is a normal outcome for a refused file; the caller then exercises
        // whatever tabs there are.
        CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
        if (bundle == nullptr)
            return;
        for (const auto& [guid, record] : bundle->GetTranscripts())
            m_frame->OpenTabPage(CPubDataTypes::Transcript, CContentId(0, record.strGuid), false);
        for (const auto& [guid, record] : bundle->GetExhibits())
            m_frame->OpenTabPage(CPubDataTypes::Document, CContentId(0, record.strGuid), false);
    }
    // The first transcript in the container's order, or a default id when there is no bundle or it
    // has no transcripts. Call it after the package is opened.
    CContentId FirstTranscript()
    {
        CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
        return bundle == nullptr || bundle->GetTranscripts().empty()
                   ? CContentId()
                   : CContentId(0, bundle->GetTranscripts().begin()->second.strGuid);
    }

    // Declared before the frame, so the environment is built first and outlives it.
    ViewerEnv m_env;
    std::unique_ptr<CViewerMainFrame> m_frame;
};

TEST_F(ViewerReliabilityTest, SamplesOpenAndEveryStepRuns)
{
    OpenAndExercise(SamplePath("sample-bundle.ptz"));
    CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    // One tab per item: an item already open when OpenEveryItem asks for it must not get a second
    // tab.
    EXPECT_EQ(m_frame->GetTabClient()->Children().size(),
              bundle->GetTranscripts().size() + bundle->GetExhibits().size());
    OpenAndExercise(SamplePath("sample-deposition.ptx"));
    // A count of one also shows that the tabs of the package opened before are gone.
    EXPECT_EQ(m_frame->GetTabClient()->Children().size(), 1u);
}

// Whether a copy opens or is refused is left open here; the checks are the time limit in
// OpenAndExercise and that the run survives.
TEST_F(ViewerReliabilityTest, CorruptedPackageCopies)
{
    const std::string copy = m_env.home.Path() + "/damaged.ptz";
    for (const auto& [name, bytes] : Corruptions(ReadBytes(SamplePath("sample-bundle.ptz")))) {
        SCOPED_TRACE(name);
        qvtest::WriteText(copy, bytes);
        OpenAndExercise(copy);
    }
}

TEST_F(ViewerReliabilityTest, CorruptedLoneTranscriptCopies)
{
    const std::string copy = m_env.home.Path() + "/damaged.ptx";
    for (const auto& [name, bytes] : Corruptions(ReadBytes(SamplePath("sample-deposition.ptx")))) {
        SCOPED_TRACE(name);
        qvtest::WriteText(copy, bytes);
        // Emptied every round, or a message from an earlier copy would satisfy the check below.
        m_env.script.boxes.clear();
        OpenAndExercise(copy);
        // Refused with a message, or opened.
        EXPECT_TRUE(!m_env.script.boxes.empty() || m_frame->GetTabClient()->Children().size() == 1u);
    }
}

TEST_F(ViewerReliabilityTest, BundleTranscriptDamagedAfterTheOpen)
{
    for (const auto& [name, bytes] : Corruptions(ReadBytes(SamplePath("sample-deposition.ptx")))) {
        SCOPED_TRACE(name);
        m_env.script.coverPages = 0;
        m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
        const std::string path = CBundleManager::GetInstance()->GetTranscriptNativeFile(FirstTranscript()).native();
        // Makes sure the damage replaces a file the opened package really uses, rather than
        // creating a new one. The bytes come from the separate sample transcript, not from the
        // bundle's own.
        ASSERT_TRUE(qvtest::Exists(path));
        qvtest::WriteText(path, bytes);
        OpenEveryItem();
        Exercise(*m_frame);
        FlushDeletes();
    }
}

TEST_F(ViewerReliabilityTest, LinksPastThePagesAndReversed)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    CBundleManager* manager = CBundleManager::GetInstance();
    const CContentId transcript = FirstTranscript();
    CPubBundle* bundle = manager->FindCurrentBundle();
    // The first exhibit is dereferenced next. Its real id goes into all the links, so only their
    // positions are unusual.
    ASSERT_FALSE(bundle->GetExhibits().empty());
    const std::string exhibit = bundle->GetExhibits().begin()->second.strGuid;
    CTranscriptLinkList links;
    CTranscriptLinks set;
    const uint32_t spans[][4] = {{299, 24, 300, 0}, {60000, 1, 65535, 255}, {5, 20, 3, 2}, {0, 255, 0, 255}};
    for (const auto& span : spans) {
        CTranscriptLink link;
        link.SetExhibitId(exhibit);
        link.SetStartPoint(CTranscriptPoint(span[0], span[1], 0));
        link.SetEndPoint(CTranscriptPoint(span[2], span[3], 10));
        set.AddLink(link);
    }
    ASSERT_TRUE(links.AddLinks(set));
    // The links must be on disk before OpenEveryItem opens the tabs that are to meet them.
    ASSERT_TRUE(links.SaveAs(manager->GetTranscriptLinksNativeFile(transcript).native()));
    OpenEveryItem();
    Exercise(*m_frame);
}

TEST_F(ViewerReliabilityTest, ShortPlacementTablesAndExtremeDates)
{
    // The placements value is an upper limit on the table: 0 empties it, 1 keeps one entry, and 99
    // leaves a table of up to 99 entries as it is.
    struct Row {
        const char* name;
        size_t placements;
        uint32_t date;
    } rows[] = {{"no placements, date 0", 0, 0},
                {"one placement, date all ones", 1, 0xFFFFFFFF},
                {"placements kept, date all ones", 99, 0xFFFFFFFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_env.script.coverPages = 0;
        m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
        const std::string path = CBundleManager::GetInstance()->GetTranscriptNativeFile(FirstTranscript()).native();
        const std::string rewritten = m_env.home.Path() + "/rewritten.ptx";
        CTXAuxData aux;
        {
            // Scoped so that the session is closed and its manager destroyed before the same
            // sample is read again for the rewrite; aux is declared outside to outlive it.
            CBndSessionMgr sessions;
            CTXFile* file = sessions.OpenSession(SamplePath("sample-deposition.ptx"));
            ASSERT_NE(file, nullptr);
            uint16_t hdrFtr = 0;
            ASSERT_TRUE(file->ReadHeader(aux, hdrFtr, false));
            EXPECT_TRUE(sessions.CloseSession(file));
        }
        // With at least two signatures counted, a table of 0 or 1 entries is certain to be shorter
        // than the count, which stays unchanged.
        ASSERT_GE(aux.SignatureCount, 2);
        // Only ever shortens: without the test, resize(99) would pad the table with blank entries.
        if (aux.ExtraItems.size() > row.placements)
            aux.ExtraItems.resize(row.placements);
        aux.TxDate = CTXDate::FromU32(row.date);
        ASSERT_TRUE(RewriteTranscriptFile(SamplePath("sample-deposition.ptx"), "", rewritten, "", false, false, 0, aux,
                                          0, ""));
        qvtest::WriteText(path, qvtest::ReadText(rewritten));
        OpenEveryItem();
        Exercise(*m_frame);
        FlushDeletes();
        // The same file opened alone.
        OpenAndExercise(rewritten);
    }
}

}  // namespace
