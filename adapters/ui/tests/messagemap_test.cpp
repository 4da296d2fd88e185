// Message maps: chaining to the base, ranges, messages, exceptions at dispatch.
#include "adapters/ui/messagemap.h"

#include "reporthook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CBaseTarget : public CCmdTarget {
    QV_DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;
    void OnBaseOnly() { log.push_back("base-only"); }
    void OnShared() { log.push_back("base-shared"); }
    void OnRange(int id) { log.push_back("range " + std::to_string(id)); }
    intptr_t OnSum(intptr_t w, intptr_t l) { return w + l; }
};

QV_BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
    QV_ON_COMMAND(100, OnBaseOnly)
    QV_ON_COMMAND(200, OnShared)
    QV_ON_COMMAND_RANGE(300, 309, OnRange)
    QV_ON_MESSAGE(3030, OnSum)
QV_END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
    QV_DECLARE_MESSAGE_MAP()
public:
    void OnShared() { log.push_back("derived-shared"); }
    void OnFails() { ThrowUserError("The handler failed."); }
    void OnUpdateShared(CCmdUI& ui) { ui.SetCheck(true); }
    intptr_t OnFailsMessage(intptr_t, intptr_t) { ThrowUserError("The message failed."); }
};

QV_BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
    QV_ON_COMMAND(200, OnShared)
    QV_ON_COMMAND(400, OnFails)
    QV_ON_UPDATE_COMMAND(200, OnUpdateShared)
    QV_ON_MESSAGE(2124, OnFailsMessage)
QV_END_MESSAGE_MAP()

}  // namespace

TEST(MessageMap, DerivedEntriesComeFirstAndChainToTheBase)
{
    CDerivedTarget target;
    EXPECT_TRUE(target.OnCmdMsg(200, nullptr));
    EXPECT_TRUE(target.OnCmdMsg(100, nullptr));
    EXPECT_TRUE(target.OnCmdMsg(305, nullptr));
    EXPECT_FALSE(target.OnCmdMsg(310, nullptr));
    EXPECT_EQ(target.log, (std::vector<std::string>{"derived-shared", "base-only", "range 305"}));

    // Update entries are looked up apart from command entries.
    CCmdUI ui(200);
    EXPECT_TRUE(target.OnCmdMsg(200, &ui));
    EXPECT_EQ(ui.Checked(), true);
    CCmdUI none(100);
    EXPECT_FALSE(target.OnCmdMsg(100, &none));
    EXPECT_TRUE(target.HasCommandHandler(100));
    EXPECT_FALSE(target.HasCommandHandler(99));

    CBaseTarget base;
    base.OnCmdMsg(200, nullptr);
    EXPECT_EQ(base.log, (std::vector<std::string>{"base-shared"}));
    EXPECT_FALSE(base.OnCmdMsg(400, nullptr));
}

TEST(MessageMap, MessagesAnswerThroughTheChain)
{
    CDerivedTarget target;
    EXPECT_EQ(target.OnWndMsg(3030, 2, 3), intptr_t{5});
    EXPECT_EQ(target.OnWndMsg(9999, 0, 0), std::nullopt);
}

TEST(MessageMap, ExceptionLeavingAHandlerIsShownOnceAndFreed)
{
    CReportRecorder reports;
    CDerivedTarget target;
    EXPECT_TRUE(target.OnWndMsg(2124, 0, 0).has_value());
    EXPECT_FALSE(DispatchGuarded([&] { target.OnCmdMsg(400, nullptr); }));
    EXPECT_EQ(reports.texts, (std::vector<std::string>{"The message failed.", "The handler failed."}));

    // The framework's own exception family is shown (and freed) too.
    EXPECT_FALSE(DispatchGuarded([] { throw new CException; }));
    ASSERT_EQ(reports.texts.size(), 3u);
    EXPECT_EQ(reports.texts[2], "An unspecified error occurred.");
}

namespace {

// A page that offers commands to its two panes before its own map.
class CPane : public CCmdTarget {
    QV_DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    void OnCopy() { log->push_back(name); }
    void OnUpdateFind(CCmdUI& ui) { ui.Enable(false); }
};

QV_BEGIN_MESSAGE_MAP(CPane, CCmdTarget)
    QV_ON_COMMAND(57634, OnCopy)
QV_END_MESSAGE_MAP()

class CIndexPane : public CPane {
    QV_DECLARE_MESSAGE_MAP()
};

QV_BEGIN_MESSAGE_MAP(CIndexPane, CPane)
    QV_ON_UPDATE_COMMAND(57636, OnUpdateFind)
QV_END_MESSAGE_MAP()

class CPage : public CCmdTarget {
    QV_DECLARE_MESSAGE_MAP()
public:
    CPane* transcript = nullptr;
    CPane* index = nullptr;
    std::vector<std::string>* log = nullptr;
    std::vector<CCmdTarget*> RouteBefore() const override { return {transcript, index}; }
    void OnCopy() { log->push_back("page"); }
    void OnFind() { log->push_back("page"); }
};

QV_BEGIN_MESSAGE_MAP(CPage, CCmdTarget)
    QV_ON_COMMAND(57634, OnCopy)
    QV_ON_COMMAND(57636, OnFind)
QV_END_MESSAGE_MAP()

}  // namespace

TEST(MessageMap, APagesPanesComeBeforeItsOwnMap)
{
    std::vector<std::string> log;
    CPane transcript;
    transcript.log = &log;
    transcript.name = "transcript";
    CIndexPane index;
    index.log = &log;
    index.name = "index";
    CPage page;
    page.log = &log;
    page.index = &index;

    page.OnCmdMsg(57634, nullptr);  // no transcript pane yet: the index pane
    page.transcript = &transcript;
    page.OnCmdMsg(57634, nullptr);
    page.OnCmdMsg(57636, nullptr);  // only the page handles Find
    EXPECT_EQ(log, (std::vector<std::string>{"index", "transcript", "page"}));

    // The index pane's update answer is reached before the page's handler.
    CCmdUI ui(57636);
    EXPECT_TRUE(page.OnCmdMsg(57636, &ui));
    EXPECT_EQ(ui.Enabled(), false);
    EXPECT_TRUE(page.HasCommandHandler(57634));
    EXPECT_FALSE(page.HasCommandHandler(1));
}
