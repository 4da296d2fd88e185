/*
 * Checks which texts the transfer record keeps, trims or empties, and what the client object
 * answers when one of its three parts cannot be built. The build failures are forced through the
 * process-wide step counter, set before the object is made and cleared after each test.
 */
#include "casemapclient/cmdata.h"
#include "casemapclient/tallisimpl.h"

#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <memory>

using tallis::CMData;
using tallis::TallisImpl;

TEST(CMDataTest, SettingKeepsEarlierTextForNullOrEmptyAndTrims)
{
    struct Case {
        const char* before;
        const char* text;
        const char* after;
    };
    // Each case starts from a fresh record. The test for empty text comes before trimming, so
    // three blanks replace "earlier" with nothing while "" leaves it alone.
    const Case cases[] = {
        {"", "  Smith v Jones \t", "Smith v Jones"},
        {"earlier", nullptr, "earlier"},
        {"earlier", "", "earlier"},
        {"earlier", "   ", ""},  // present and not empty: taken, then trimmed away
        {"earlier", "later", "later"},
    };
    for (const Case& c : cases) {
        CMData data;
        data.Set(17, c.before);
        data.Set(17, c.text);
        EXPECT_EQ(data.Get(17), c.after) << "before '" << c.before << "' text '" << (c.text ? c.text : "(null)") << "'";
    }
}

// The source name departs from the other slots on both points: its blanks stay, and null clears
// it.
TEST(CMDataTest, SourceNameIsTakenUnchangedAndNullEmptiesIt)
{
    CMData data;
    data.Set(CMData::kSourceName, "  Deposition  ");
    EXPECT_EQ(data.Get(CMData::kSourceName), "  Deposition  ");
    data.Set(CMData::kSourceName, nullptr);
    EXPECT_EQ(data.Get(CMData::kSourceName), "");
}

class FailedBuildTest : public testing::TestWithParam<int> {
protected:
    // Left set, the counter would break every client object built by later tests in this process.
    void TearDown() override { TallisImpl::FailBuildStep() = 0; }
};

TEST_P(FailedBuildTest, ObjectAnswersFalseAndLogsWhatFailed)
{
    const int step = GetParam();
    TallisImpl::FailBuildStep() = step;
    qvtest::LogWatch log(1);
    auto impl = std::make_unique<TallisImpl>();
    const char* messages[] = {"Couldn't create Data, cleaning up..", "Couldn't create OldCMConn, cleaning up..",
                              "Couldn't create NewCMConn, cleaning up.."};
    const int lines[] = {24, 33, 42};
    // The texts are indexed by step - 1: step 2 expects the OldCMConn message, a tab, and 33 as
    // the number.
    const std::string expected = std::string(messages[step - 1]) + "\t.\\TallisImpl " + std::to_string(lines[step - 1]) +
                                 " __thiscall TallisImpl::TallisImpl(void)";
    EXPECT_NE(log.Text().find("TallisImpl - creating m_pData object"), std::string::npos);
    EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();

    EXPECT_FALSE(impl->IsInstalled());
    EXPECT_FALSE(impl->Connect());
    EXPECT_FALSE(impl->IsConnected());
    EXPECT_FALSE(impl->Disconnect());
    EXPECT_FALSE(impl->Transfer(1));
    EXPECT_FALSE(impl->TransferOld());
    EXPECT_EQ(impl->GetVersion(), nullptr);
    char* issues = nullptr;
    EXPECT_FALSE(impl->GetIssueList(&issues));
    // A refused call leaves the caller's pointer as it was.
    EXPECT_EQ(issues, nullptr);
    // The record went with the failed build, so the setters refuse too.
    EXPECT_FALSE(impl->SetFact("d", "f"));
    EXPECT_FALSE(impl->SetOldFileViewer("a", "b", "c", "d", "e"));
    EXPECT_FALSE(impl->SetLinkedApplication("a", "b", 0));
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedBuildTest, testing::Values(1, 2, 3));
