// The realtime pieces' user interface as a Qt host meets it through
// libdossel.so alone: nothing set by the host, the library's own dialogs,
// message boxes, user-interface thread and main window are used over the
// host's window; what the host sets itself is kept.
#include "caselib/realtime/rtserver.h"
#include "platform/qvsvrint/tests/tlsstandin.h"

#include "testsupport/dialoguser.h"
#include "testsupport/env.h"
#include "testsupport/files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// PumpUntil's deadline and the seconds quoted in the failure messages both come from this one
// value, so a changed bound cannot leave the messages wrong.
constexpr std::chrono::seconds kBound = qvtest::kDialogBound;

// Runs the user-interface thread until done() holds; false after kBound.
bool PumpUntil(const std::function<bool()>& done)
{
    // The steady clock keeps the deadline right when the system time is set while a test waits.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    // The condition is tested before the deadline, so one that holds already returns true without
    // handling any event, and one that comes true in the last round still counts as met.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // A modal dialog opened by one of these events runs its own event loop inside this call.
        // The deadline is not looked at again until that dialog closes, so whatever is to answer
        // it must be in place beforehand.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns early when nothing is pending; the short sleep keeps the loop from
        // spinning and leaves time to other threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The connection-lost dialogs on the screen, as a user sees them.
std::vector<QWidget*> ConnectionLostDialogs()
{
    std::vector<QWidget*> found;
    // Qt lists hidden top-level widgets too, so the title alone would also count a dialog that is
    // closed but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qvtest::OnScreen(w) && w->windowTitle() == "Server connection lost...")
            found.push_back(w);
    return found;
}

QPushButton* CancelButtonOf(QWidget* dialog)
{
    // The text must match exactly: a label with a mnemonic such as "&Cancel" would not be found,
    // and the caller would get null.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Cancel")
            return b;
    return nullptr;
}

// The internet feed as the controller sees it: ending the session closes
// it, which ends the server road.
class FeedStandIn : public IRtCatConnection {
public:
    explicit FeedStandIn(bool& open) : m_open(open) {}
    bool Init() override { return true; }
    void DeInit() override {}
    bool HasCurrentFeed() override { return m_open; }
    int32_t GetCurrentFeedId() override { return kRtInternetFeed; }
    CTranscriptFileQVRT* GetCurrentTranscript() override { return nullptr; }
    void CloseConnection() override
    {
        if (!m_open)
            return;
        // The flag is cleared before Disconnect, so a call that comes back here while the road is
        // ending stops at the check above instead of disconnecting a second time.
        m_open = false;
        CQVRealTimeUICtlr::GetInstance()->GetServerMgr()->Disconnect(true);
    }
    bool OpenConnection(CTranscriptFileQVRT*) override { return m_open = true; }

private:
    bool& m_open;
};

// What a host of its own would install.
class HostInterface : public IRealtimeUserInterface {
public:
    // The answer is No whatever default is passed. A question asked with the default Yes that
    // comes back false was therefore answered here and not by the default.
    bool AskYesNo(const std::string& text, bool, Icon) override
    {
        asked.push_back(text);
        return false;
    }
    void ShowMessage(const std::string& text, Icon) override { told.push_back(text); }
    std::string LoadString(int32_t) override { return {}; }
    std::vector<std::string> asked;
    std::vector<std::string> told;
};

// Only records the message numbers and answers 0. Nothing is passed on to the road, so a test sees
// what arrived and in which order.
class HostWindow : public IRtWindow {
public:
    intptr_t OnWindowMessage(uint32_t message, uintptr_t, intptr_t) override
    {
        messages.push_back(message);
        return 0;
    }
    std::vector<uint32_t> messages;
};

// The tests share one controller, which lives on after each of them, while the folder, the
// registry setting and the host's window are made anew for each test.
class DosselRealtime : public testing::Test {
protected:
    void SetUp() override
    {
        m_main.setWindowTitle("Host");
        m_main.setGeometry(40, 40, 640, 480);
        m_main.show();
        m_ctlr = CQVRealTimeUICtlr::GetInstance();
    }
    void TearDown() override
    {
        (void)m_ctlr->DeInitialize();
        // Null and empty values take back whatever a test installed, also when a failed ASSERT
        // left its body early; otherwise the next test would start with this one's pieces.
        m_ctlr->SetCatMgrFactory({});
        m_ctlr->SetUserInterface(nullptr);
        m_ctlr->SetMainWindow(nullptr);
        m_ctlr->SetUiRunner({});
    }

    // Has to stay above m_registry, whose initialiser uses its path: members are built in the
    // order of declaration and destroyed in reverse.
    qvtest::TempDir m_dir{"qvdosselrt-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path() + "/registry"};
    QMainWindow m_main;
    CQVRealTimeUICtlr* m_ctlr = nullptr;
};

TEST_F(DosselRealtime, ARefusedCertificateBringsUpTheConnectionLostDialogOverTheHostsWindow)
{
    if (!qvtest::ToolAvailable("openssl"))
        GTEST_SKIP() << "openssl is not installed";
    qvtlstest::Certificates certs;
    ASSERT_TRUE(certs.ok);
    qvtlstest::TlsStandIn server(certs, "good");
    bool open = true;
    m_ctlr->SetCatMgrFactory([&] { return std::make_unique<FeedStandIn>(open); });
    // Nothing of the host's: the library's own pieces are there.
    ASSERT_NE(m_ctlr->GetUserInterface(), nullptr);
    ASSERT_NE(m_ctlr->GetMainWindow(), nullptr);
    ASSERT_TRUE(m_ctlr->GetUiRunner());
    ASSERT_NE(m_ctlr->GetConnectPrompts(), nullptr);

    LServerMgr* road = m_ctlr->GetServerMgr();
    road->SetProgramFolder(m_dir.Path());
    RtServerProfile& profile = road->GetProfile();
    profile.kind = 1;
    profile.address.host = "127.0.0.1";
    profile.address.port = server.Port();  // no CA file: the test CA is not trusted
    // True says only that the attempt has begun. The certificate is refused later, and the test
    // learns of it from the dialog.
    ASSERT_TRUE(road->Connect(false));

    // Waits for exactly one dialog; two on the screen at once would not satisfy it.
    ASSERT_TRUE(PumpUntil([] { return ConnectionLostDialogs().size() == 1; }))
        << "no connection-lost dialog on the screen within " << kBound.count() << " s";
    QWidget* dialog = ConnectionLostDialogs().front();
    EXPECT_EQ(dialog->parentWidget(), &m_main);
    // While the dialog is up the road still counts as connecting. The server has completed no
    // handshake and received no text, so the refusal came before any logon data went out.
    EXPECT_EQ(road->GetState(), LServerMgr::ecConnectPending);
    EXPECT_EQ(server.handshakes, 0);
    EXPECT_TRUE(server.Seen().empty());

    QPushButton* cancel = CancelButtonOf(dialog);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The road need not be down when the click returns, so its end is waited for with events being
    // handled.
    ASSERT_TRUE(PumpUntil([&] { return road->GetServerInterface() == nullptr; }))
        << "Cancel did not end the connection within " << kBound.count() << " s";
    EXPECT_TRUE(ConnectionLostDialogs().empty());
    EXPECT_EQ(road->GetState(), LServerMgr::ecDisconnected);
    // Only FeedStandIn::CloseConnection clears this flag, so false proves that Cancel went through
    // the feed and did not merely drop the server connection.
    EXPECT_FALSE(open);  // the session ended with it
}

TEST_F(DosselRealtime, TheLogonPromptOverTheHostsWindowCarriesTheAccountToTheServer)
{
    if (!qvtest::ToolAvailable("openssl"))
        GTEST_SKIP() << "openssl is not installed";
    qvtlstest::Certificates certs;
    ASSERT_TRUE(certs.ok);
    qvtlstest::TlsStandIn server(certs, "good");
    bool open = true;
    m_ctlr->SetCatMgrFactory([&] { return std::make_unique<FeedStandIn>(open); });
    LServerMgr* road = m_ctlr->GetServerMgr();
    road->SetProgramFolder(m_dir.Path());
    RtServerProfile& profile = road->GetProfile();
    profile.kind = 1;
    profile.address.host = "127.0.0.1";
    profile.address.port = server.Port();
    // Naming the test CA is what lets the handshake succeed here, where the refused-certificate
    // test leaves it out.
    profile.address.caFile = certs.Ca();
    profile.user = "jane";

    // The user completes the logon the prompt asks for.
    QWidget* parent = nullptr;
    // Has to exist before Connect: the prompt is modal and would hold up this thread until
    // somebody answers it. The parent is noted while the dialog is open, since the dialog may be
    // gone afterwards.
    qvtest::DialogUser user(&qvtest::ModalDialog, [&](QDialog& dialog) {
        parent = dialog.parentWidget();
        dialog.findChild<QLineEdit*>("password")->setText("pw");
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(road->Connect(false));
    ASSERT_TRUE(PumpUntil([&] { return road->GetState() == LServerMgr::ecUapLogon; }))
        << "the road did not reach the logon within " << kBound.count() << " s";
    EXPECT_TRUE(user.Acted());
    EXPECT_EQ(parent, &m_main);
    // The name comes from the profile and the password from the prompt, giving "logon jane/pw".
    // Comparing the whole list also rules out a second logon.
    EXPECT_EQ(server.Seen(), std::vector<std::string>{"logon jane/pw"});
    road->Disconnect(true);
}

TEST_F(DosselRealtime, TheControllersQuestionsAndMessagesAreBoxesOverTheHostsWindow)
{
    struct Seen {
        QString text;
        QWidget* parent = nullptr;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    std::vector<Seen> seen;
    // The user answers each box with Return.
    auto box = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    // The cast relies on box, whose qobject_cast gives null for any active window that is not a
    // message box. The box's details are copied before Return closes it.
    auto answer = [&](QDialog& dialog) {
        auto& shown = static_cast<QMessageBox&>(dialog);
        seen.push_back({shown.text(), shown.parentWidget(), shown.icon()});
        QTest::keyClick(&shown, Qt::Key_Return);
    };
    {
        qvtest::DialogUser user(box, answer);
        // Return presses the default button, here Yes because the default passed is true.
        EXPECT_TRUE(m_ctlr->Ask("Reconnect to the server?", true, IRealtimeUserInterface::Icon::kQuestion));
    }
    {
        qvtest::DialogUser user(box, answer);
        EXPECT_FALSE(m_ctlr->DisconnectQuery(true, false));  // Return takes the default, No
    }
    {
        qvtest::DialogUser user(box, answer);
        m_ctlr->Tell("The server closed the session.", IRealtimeUserInterface::Icon::kWarning);
    }

    // Three calls must give three boxes, one each; the indexed checks below would read past the
    // end if any were missing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "Reconnect to the server?");
    EXPECT_EQ(seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(seen[1].text, "Disconnect from realtime?");
    EXPECT_EQ(seen[2].text, "The server closed the session.");
    EXPECT_EQ(seen[2].icon, QMessageBox::Warning);
    for (const Seen& s : seen)
        EXPECT_EQ(s.parent, &m_main);
}

TEST_F(DosselRealtime, TheHostsOwnPiecesAreKept)
{
    HostInterface ui;
    HostWindow window;
    m_ctlr->SetUserInterface(&ui);
    m_ctlr->SetMainWindow(&window);
    EXPECT_EQ(m_ctlr->GetUserInterface(), &ui);
    EXPECT_EQ(m_ctlr->GetMainWindow(), &window);

    // A box of the library's own would wait here for a user who never comes.
    EXPECT_FALSE(m_ctlr->Ask("Reconnect?", true, IRealtimeUserInterface::Icon::kQuestion));
    m_ctlr->Tell("Lost.", IRealtimeUserInterface::Icon::kError);
    EXPECT_EQ(ui.asked, std::vector<std::string>{"Reconnect?"});
    EXPECT_EQ(ui.told, std::vector<std::string>{"Lost."});

    // The road's poll answer reaches the host's window.
    m_ctlr->GetServerMgr()->OnSvrPoll();
    // The answer need not have arrived when OnSvrPoll returns, hence the wait; the comparison
    // after it then demands that one message and no other.
    ASSERT_TRUE(PumpUntil([&] { return !window.messages.empty(); }))
        << "no poll answer reached the host's window within " << kBound.count() << " s";
    EXPECT_EQ(window.messages, std::vector<uint32_t>{static_cast<uint32_t>(LServerMgr::kPollAnswer)});

    // Taken back, the library's own are there again.
    m_ctlr->SetUserInterface(nullptr);
    m_ctlr->SetMainWindow(nullptr);
    // Null given to a setter means the library's own piece, not none. Each getter is checked
    // twice, since a pointer that is not null could still be the host's.
    EXPECT_NE(m_ctlr->GetUserInterface(), nullptr);
    EXPECT_NE(m_ctlr->GetUserInterface(), &ui);
    EXPECT_NE(m_ctlr->GetMainWindow(), nullptr);
    EXPECT_NE(m_ctlr->GetMainWindow(), &window);
}

TEST_F(DosselRealtime, TheLibrarysMainWindowHandsTheServerEventsToTheRoadOnTheUserInterfaceThread)
{
    bool open = true;
    m_ctlr->SetCatMgrFactory([&] { return std::make_unique<FeedStandIn>(open); });
    LServerMgr* road = m_ctlr->GetServerMgr();
    IRtWindow* main = m_ctlr->GetMainWindow();
    ASSERT_NE(main, nullptr);

    // Posted from another thread: the answer comes at once, the event runs
    // later on this one.
    intptr_t answer = -1;
    std::thread other([&] {
        answer = main->OnWindowMessage(LServerMgr::kServerEvent, qvsvr::IQvServerIntCb::ecSslError, 0);
    });
    other.join();
    EXPECT_EQ(answer, 0);
    // No events have been handled since the thread was joined, so the dialog can be missing here
    // only because the event was posted and not run at once.
    EXPECT_FALSE(road->IsReconnectProgressShown());
    ASSERT_TRUE(PumpUntil([&] { return road->IsReconnectProgressShown(); }))
        << "the connection-lost dialog did not come within " << kBound.count() << " s";
    ASSERT_EQ(ConnectionLostDialogs().size(), 1u);
    EXPECT_EQ(ConnectionLostDialogs().front()->parentWidget(), &m_main);

    // On this thread it is handed over directly; the poll answer is taken.
    EXPECT_EQ(main->OnWindowMessage(LServerMgr::kPollAnswer, 0, 0), 0);
    EXPECT_TRUE(road->IsReconnectProgressShown());
    // No events are handled between this call and the checks after it, so the dialog must already
    // be gone when the call returns.
    EXPECT_EQ(main->OnWindowMessage(LServerMgr::kServerEvent, qvsvr::IQvServerIntCb::ecReconnect, 0), 0);
    EXPECT_FALSE(road->IsReconnectProgressShown());
    EXPECT_TRUE(ConnectionLostDialogs().empty());
}

}  // namespace
