#include "casemapclient/newcmconn.h"
#include "casemapclient/oldcmconn.h"
#include "casemapclient/tallisimpl.h"

#include "casemapclient/tests/standinbus.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

#include <fstream>

using tallis::CMData;
using tallis::NewCMConn;
using tallis::OldCMConn;
using tallis::TallisImpl;
using tallistest::StandinBus;

namespace {

class BusTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StandinBus::Get().Start()) << "no private bus with the stand-in CaseMap";
        StandinBus::Get().Reset();
    }
    static QStringList Recorded() { return StandinBus::Get().Recorded(); }
    // The calls after the connection's six instances were made, without the
    // instance numbers.
    static QStringList CallsOf(const QStringList& all, const QString& prefix)
    {
        QStringList out;
        for (const QString& line : all)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }

    // Slots 4 to 6 stay empty. Most texts carry their slot number, so the expected calls show
    // which slot each argument came from.
    static void Fill(CMData& data)
    {
        data.Set(0, "Quovella");
        data.Set(1, "app-two");
        // Wider than 32 bits on purpose: 0x100000007 is 2^32 + 7, and the expected call carries
        // i:7, so just the low half travels.
        data.SetOwner(0x100000007ULL);
        data.Set(2, "Viewer");
        data.Set(3, "/usr/bin/viewer");
        data.Set(7, "cmd7");
        data.Set(8, "cmd8");
        data.Set(9, "cmd9");
        for (int i = 10; i <= 16; ++i)
            data.Set(i, ("obj" + std::to_string(i)).c_str());
        data.Set(17, "The witness saw the car");
        data.Set(18, "2026-12-20");
        data.Set(19, "yes");
        data.Set(20, "Liability");
        data.Set(CMData::kSourceName, "Smith Depo");
    }
};

}  // namespace

TEST_F(BusTest, CurrentTransferMakesTheCallsInOrder)
{
    CMData data;
    Fill(data);
    NewCMConn conn(&data);
    ASSERT_TRUE(conn.Connect());
    // Mode 0 ends in ExecuteSilent, while the tests that pass 1 end in ExecuteDialog.
    ASSERT_TRUE(conn.Transfer(0));
    const QStringList all = Recorded();
    // Instances are numbered in creation order: version 1, application 2,
    // DDE viewer 3, command-line viewer 4, fact 5, object 6.
    const QStringList created = CallsOf(all, QStringLiteral("ClassFactory.CreateInstance"));
    // One creation for each class of the current CaseMap. The ids of the first and last pin the
    // ends of the order, version information and linked object.
    ASSERT_EQ(created.size(), 6);
    EXPECT_TRUE(created[0].contains(QStringLiteral("{87AA549D-9BFD-41F5-AD23-463D2D6307E1}")));
    EXPECT_TRUE(created[5].contains(QStringLiteral("{D7EE95BB-4DA1-4B28-8A96-363495297266}")));
    // Creation and IUnknown lines are left out, so the comparison covers what is set on the
    // objects and in which order.
    QStringList calls;
    for (const QString& line : all)
        if (!line.startsWith(QStringLiteral("ClassFactory.")) && !line.startsWith(QStringLiteral("IUnknown.")))
            calls << line;
    const QStringList expected = {
        "ILinkedApplication.SetName s:Quovella",
        "ILinkedApplication.SetIdentifier s:app-two",
        "ILinkedApplication.SetOwnerWindow i:7",
        "IFileViewerCmdLine.SetName s:Viewer",
        "IFileViewerCmdLine.SetCommand s:cmd7",
        "IFileViewerCmdLine.SetArguments s:cmd8",
        "IFileViewerCmdLine.SetFolder s:cmd9",
        "ILinkedObject.SetFileViewer o:/IFileViewerCmdLine/4",
        "ILinkedObject.SetName s:obj10",
        "ILinkedObject.SetLinkedApplication o:/ILinkedApplication/2",
        "ILinkedObject.SetKey1 v:obj14",
        "ILinkedObject.SetKey2 v:obj15",
        "ILinkedObject.SetDocument s:obj13",
        "ILinkedObject.SetLocation s:obj12",
        "ILinkedObject.SetKind i:13",
        "ILinkedObject.SetDescription s:obj11",
        "ISourcedFact.SetFileViewer o:/IFileViewerCmdLine/4",
        "ISourcedFact.SetLinkedApplication o:/ILinkedApplication/2",
        "ISourcedFact.SetLinkedObject o:/ILinkedObject/6",
        "ISourcedFact.SetSource s:%SN% [Smith Depo]",
        "ISourcedFact.SetFact s:The witness saw the car",
        "ISourcedFact.SetIssues s:Liability",
        "ISourcedFact.ExecuteSilent i:-1",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(BusTest, NothingToSendLeavesTheSourcedFactUnsetBeforeExecuting)
{
    CMData data;
    NewCMConn conn(&data);
    ASSERT_TRUE(conn.Connect());
    EXPECT_TRUE(conn.Transfer(1));
    EXPECT_EQ(CallsOf(Recorded(), QStringLiteral("ISourcedFact.")), QStringList{"ISourcedFact.ExecuteDialog "});
}

TEST_F(BusTest, ExecuteNeedsAResultCodeAboveZeroAndAnAnswer)
{
    CMData data;
    Fill(data);
    NewCMConn conn(&data);
    ASSERT_TRUE(conn.Connect());
    qvtest::LogWatch log(1);
    // CaseMap answers here, but 0 is not above zero, so the transfer fails and the log names the
    // code received.
    StandinBus::Get().Set(QStringLiteral("resultCode"), 0);
    EXPECT_FALSE(conn.Transfer(0));
    EXPECT_NE(log.Text().find("NewCMConn::Transfer()  - ExecuteSilent() returned ResultCode(0)"), std::string::npos)
        << log.Text();
    StandinBus::Get().Set(QStringLiteral("resultCode"), 3);
    // An error reply carries no result code, so the 3 set above never arrives and -1 is logged in
    // its place.
    StandinBus::Get().Set(QStringLiteral("executeFails"), true);
    EXPECT_FALSE(conn.Transfer(1));
    EXPECT_NE(log.Text().find(" - ExecuteDialog() returned ResultCode(-1)"), std::string::npos);
    StandinBus::Get().Set(QStringLiteral("executeFails"), false);
    // The same connection works again once the error is lifted; a failed execution does not
    // disconnect it.
    EXPECT_TRUE(conn.Transfer(1));
}

TEST_F(BusTest, ConnectStopsAtTheFirstClassThatFails)
{
    // The sourced fact is the fifth class, so four instances exist when connecting stops. Had it
    // gone on to the linked object, the count below would be 5.
    StandinBus::Get().Unregister(QStringLiteral("Casemap.SourcedFact"));
    CMData data;
    NewCMConn conn(&data);
    qvtest::LogWatch log(1);
    EXPECT_FALSE(conn.Connect());
    EXPECT_FALSE(conn.IsConnected());
    EXPECT_EQ(CallsOf(Recorded(), QStringLiteral("ClassFactory.CreateInstance")).size(), 4);
    EXPECT_NE(log.Text().find("NewCMConn::loadSourcedFact()  - ISourcedFact couldn't be loaded"), std::string::npos);
    // Without a connection the transfer is refused at its first step, setting the linked
    // application.
    EXPECT_FALSE(conn.Transfer(0));
    EXPECT_NE(log.Text().find("NewCMConn::setCMApp() Not Connected, thus can't set ILinkedApp"), std::string::npos);
}

TEST_F(BusTest, AnInstanceWithoutAPathIsNotValid)
{
    StandinBus::Get().Set(QStringLiteral("nullPointer"), QStringLiteral("IFileViewerDDE"));
    CMData data;
    NewCMConn conn(&data);
    qvtest::LogWatch log(1);
    EXPECT_FALSE(conn.Connect());
    EXPECT_NE(log.Text().find("NewCMConn::loadFileViewerDDE()  - interface pointer is not valid"), std::string::npos);
}

TEST_F(BusTest, VersionIsCaseMapsTextInAnsi)
{
    CMData data;
    NewCMConn conn(&data);
    // Before connecting, the version is an empty text rather than an error.
    EXPECT_EQ(conn.queryCMVersion(), "");
    ASSERT_TRUE(conn.Connect());
    EXPECT_EQ(conn.queryCMVersion(), "7.1 \xe9");
}

TEST_F(BusTest, OlderTransferInsertsViewerThenFact)
{
    CMData data;
    Fill(data);
    OldCMConn conn(&data);
    ASSERT_TRUE(conn.Connect());
    ASSERT_TRUE(conn.Transfer());
    // The viewer command is the program of slot 3 followed by a quoted "%1". The fact takes slots
    // 18 and 17, a source made of the application name and the source name in brackets, the issues
    // of slot 20 and the description of slot 16.
    const QStringList expected = {
        "IApp.ViewerInsert i:0|s:Viewer|s:/usr/bin/viewer \"%1\"|i:0|i:0|i:0",
        "IApp.FactInsert s:2026-12-20|s:The witness saw the car|s:Quovella [Smith Depo]|s:Liability|s:obj16",
    };
    EXPECT_EQ(CallsOf(Recorded(), QStringLiteral("IApp.")), expected);

    StandinBus::Get().Reset();
    StandinBus::Get().Set(QStringLiteral("viewerInsert"), false);
    // The viewer goes first, and its refusal ends the transfer: one IApp call is recorded, so no
    // fact was sent.
    EXPECT_FALSE(conn.Transfer());
    EXPECT_EQ(CallsOf(Recorded(), QStringLiteral("IApp.")).size(), 1);
}

TEST_F(BusTest, OlderConnectionAnswersCaseAndIssues)
{
    CMData data;
    OldCMConn conn(&data);
    EXPECT_FALSE(conn.QueryCMAnyCaseOpen());
    EXPECT_EQ(conn.QueryCMIssueList(), nullptr);
    ASSERT_TRUE(conn.Connect());
    EXPECT_TRUE(conn.QueryCMAnyCaseOpen());
    // The list arrives as a new array that belongs to the caller, hence the array form of the
    // pointer.
    std::unique_ptr<char[]> issues(conn.QueryCMIssueList());
    ASSERT_TRUE(issues);
    EXPECT_STREQ(issues.get(), "Damages\tLiability");
    // The connection stays up, so this false comes from CaseMap's answer, unlike the one before
    // connecting.
    StandinBus::Get().Set(QStringLiteral("caseOpen"), false);
    EXPECT_FALSE(conn.QueryCMAnyCaseOpen());
}

TEST_F(BusTest, OlderConnectionWithoutARecordRefusesToConnect)
{
    OldCMConn conn(nullptr);
    qvtest::LogWatch log(1);
    EXPECT_FALSE(conn.Connect());
    EXPECT_NE(log.Text().find("OldCMConn::Connect() Internal Error - not a valid handler, aborting transfer"),
              std::string::npos);
    // The missing record is noticed before CaseMap is contacted, so no instance is requested.
    EXPECT_TRUE(CallsOf(Recorded(), QStringLiteral("ClassFactory.")).isEmpty());
}

class ClientTest : public BusTest {
protected:
    // The prompt is shared by the process, and a test's lambda may refer to its local variables;
    // left in place, it would be called after they are gone.
    void TearDown() override { TallisImpl::Prompt() = tallis::ShowCasePrompt; }
};

TEST_F(ClientTest, NoCaseOpenCancelStopsBeforeCaseMapIsAskedAgain)
{
    TallisImpl impl;
    impl.SetLinkedApplication("Quovella", nullptr, 0);
    ASSERT_TRUE(impl.Connect());
    StandinBus::Get().Reset();
    StandinBus::Get().Set(QStringLiteral("caseOpen"), false);
    QString caption;
    TallisImpl::Prompt() = [&](TallisWindow, const QVFC::LString& text, const QVFC::LString& title) {
        caption = QString::fromStdString(title);
        EXPECT_EQ(text, "There is no case open in CaseMap. Click OK when you have opened a case.");
        return false;
    };
    EXPECT_FALSE(impl.Transfer(1));
    EXPECT_EQ(caption, QStringLiteral("Quovella"));
    // A single query: Cancel neither asks CaseMap again nor starts a transfer.
    EXPECT_EQ(Recorded(), QStringList{"IApp.AnyCaseOpen "});
}

TEST_F(ClientTest, OkAfterOpeningACaseGoesOn)
{
    TallisImpl impl;
    ASSERT_TRUE(impl.Connect());
    StandinBus::Get().Set(QStringLiteral("caseOpen"), false);
    // Plays the user who opens a case before pressing OK. Without the changed setting the second
    // query would still find no case, and the transfer would be refused.
    TallisImpl::Prompt() = [](TallisWindow, const QVFC::LString&, const QVFC::LString&) {
        StandinBus::Get().Set(QStringLiteral("caseOpen"), true);
        return true;
    };
    EXPECT_TRUE(impl.Transfer(1));
    // With both connections up, mode 1 goes through the current one.
    EXPECT_EQ(CallsOf(Recorded(), QStringLiteral("ISourcedFact.ExecuteDialog")).size(), 1);
}

TEST_F(ClientTest, ConnectIsFalseWhenTheOlderConnectionIsAlreadyConnected)
{
    TallisImpl impl;
    ASSERT_TRUE(impl.Connect());
    EXPECT_TRUE(impl.IsConnected());
    // False here does not mean disconnected: the older connection is already up and is left so.
    EXPECT_FALSE(impl.Connect());
    EXPECT_TRUE(impl.Disconnect());
    EXPECT_FALSE(impl.IsConnected());
}

TEST_F(ClientTest, SourceNameFollowsTheTwelfthArgumentUnchanged)
{
    TallisImpl impl;
    ASSERT_TRUE(impl.Connect());
    impl.SetLinkedApplication(" Quovella ", nullptr, 0);
    impl.SetSource(nullptr, "Liability", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   " Depo ");
    // The second call differs by slot: the empty issues text keeps "Liability", while the null
    // source name wipes " Depo ", which leaves the empty brackets expected below. The application
    // name and the fact lose their outer blanks.
    impl.SetSource(nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
    impl.SetFact("2026-01-02", "  fact  ");
    ASSERT_TRUE(impl.TransferOld());
    EXPECT_EQ(CallsOf(Recorded(), QStringLiteral("IApp.FactInsert")),
              QStringList{"IApp.FactInsert s:2026-01-02|s:fact|s:Quovella []|s:Liability|s:"});
}

// Which CaseMap the client finds: the current one by its classes, the older
// one by its registered server file.
TEST_F(ClientTest, InstallationCheckNamesWhatItFound)
{
    // Closed before the variable changes, so no store opened for another folder is still in use
    // when the client reads the registry.
    platform::registry::CloseStores();
    qvtest::TempDir hive("tallishive-");
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", hive.Path().c_str());
    TallisImpl impl;
    {
        qvtest::LogWatch log(1);
        EXPECT_TRUE(impl.IsInstalled());
        EXPECT_NE(log.Text().find("TallisImpl::IsInstalled() NEW CaseMap is installed"), std::string::npos);
    }
    // One missing class is enough for the current CaseMap to count as not installed. The fresh
    // registry folder holds nothing for the older one yet, so both checks fail.
    StandinBus::Get().Unregister(QStringLiteral("Casemap.LinkedApplication"));
    {
        qvtest::LogWatch log(1);
        EXPECT_FALSE(impl.IsInstalled());
        EXPECT_NE(log.Text().find("TallisImpl::IsInstalled() Neither NEW nor OLD CaseMap is installed"),
                  std::string::npos);
        EXPECT_NE(log.Text().find("NewCMConn::loadLinkedApp()  - ILinkedApplication couldn't be loaded"),
                  std::string::npos);
    }
    const std::string exe = hive.Path() + "/casemap";
    std::ofstream(exe) << "x";
    namespace reg = platform::registry;
    // The older CaseMap is found in two hops: the application class leads to a class id, and that
    // id's key leads to the server file.
    for (const auto& [path, value] :
         {std::pair<std::string, std::string>{"Software\\Classes\\Casemap.App\\Clsid", "{124F7BC2-88A4-11D4-A432-0020185289B2}"},
          {"Software\\Classes\\CLSID\\{124F7BC2-88A4-11D4-A432-0020185289B2}\\LocalServer32", exe}}) {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, path, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "", value), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    {
        qvtest::LogWatch log(1);
        EXPECT_TRUE(impl.IsInstalled());
        EXPECT_NE(log.Text().find("TallisImpl::IsInstalled() OLD CaseMap is installed"), std::string::npos);
    }
    // Done while the temporary folder still exists, since it is removed on leaving the test.
    reg::CloseStores();
}

namespace {

class InstallTest : public testing::Test {
protected:
    void TearDown() override { platform::registry::CloseStores(); }
    // A failed ASSERT leaves just this helper; the calling test goes on.
    void SetDefault(const char* path, const std::string& value)
    {
        namespace reg = platform::registry;
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, path, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, "", value), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }

    qvtest::TempDir m_dir{"tallisreg-"};
};

}  // namespace

TEST_F(InstallTest, OlderCaseMapNeedsItsRegisteredServerFile)
{
    const std::string exe = m_dir.Path() + "/casemap";
    std::ofstream(exe) << "x";
    const char* clsid = "{124F7BC2-88A4-11D4-A432-0020185289B2}";
    const std::string serverKey = std::string("Software\\Classes\\CLSID\\") + clsid + "\\LocalServer32";
    struct Case {
        const char* clsid;  // null: no class key
        std::string server;
        bool installed;
    };
    // The server text is taken whole as a path, so an added argument or surrounding quotes make it
    // name no file. A folder exists but is not accepted.
    const Case cases[] = {
        {nullptr, exe, false},
        {"{1}", exe, false},  // too short to be a class id
        {clsid, exe, true},
        {clsid, m_dir.Path(), false},  // a folder
        {clsid, exe + " /automation", false},
        {clsid, "\"" + exe + "\"", false},
        {clsid, "abc", false},
    };
    for (const Case& c : cases) {
        // Each case gets its own registry folder, so a class key written by one cannot satisfy the
        // next.
        platform::registry::CloseStores();
        qvtest::TempDir hive("tallishive-");
        qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", hive.Path().c_str());
        if (c.clsid)
            SetDefault("Software\\Classes\\Casemap.App\\Clsid", c.clsid);
        // Written even when the class key is absent, so in that case the missing first hop alone
        // decides the result.
        SetDefault(serverKey.c_str(), c.server);
        CMData data;
        OldCMConn conn(&data);
        EXPECT_EQ(conn.IsInstalled(), c.installed) << (c.clsid ? c.clsid : "(none)") << " " << c.server;
        platform::registry::CloseStores();
    }
}
