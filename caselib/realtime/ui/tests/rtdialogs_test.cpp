// The realtime dialogs offscreen, driven as a user would: the server road's
// connection-lost dialog shown by a failed TLS handshake, the main window
// polled while it is up, its Cancel button ending the connection; the
// controller's status dialog shown by the internet feed while it connects,
// and its Cancel button ending the attempt.
#include "caselib/realtime/ui/rtdialogs.h"

#include "caselib/caseopen/qvprogress.h"
#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/catcipher.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/internetcat.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtserver.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/realtime/tests/rtctlrfixture.h"
#include "platform/registry/registry.h"
#include "widgets/progressdlg.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/loopback.h"
#include "testsupport/dialoguser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long the tests wait for a dialog or a state, also under the sanitizers.
constexpr std::chrono::seconds kBound = qvtest::kDialogBound;

// Runs the user-interface thread until done() holds; false after kBound.
bool PumpUntil(const std::function<bool()>& done)
{
    // The condition is tested before the time, so one that already holds succeeds without handling
    // any event.
    const auto deadline = Clock::now() + kBound;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is waiting; the short sleep keeps the loop
        // from using a whole processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The main window's part: what is posted to it.
class MainWindowStandIn : public IRtWindow {
public:
    intptr_t OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        // Only a poll answer with both parameters zero counts as one. Anything else lands in
        // others, which the cancel test expects to stay 0.
        if (message == LServerMgr::kPollAnswer && wParam == 0 && lParam == 0)
            ++pollAnswers;
        else
            ++others;
        return 0;
    }
    int pollAnswers = 0;
    int others = 0;
};

// A TCP peer on loopback that speaks no TLS: every handshake fails.
class NoTlsPeer {
public:
    NoTlsPeer()
    {
        const qvtest::LoopbackListener listener = qvtest::ListenOnLoopback(8);
        EXPECT_GE(listener.fd, 0);
        m_listen = listener.fd;
        m_port = listener.port;
        // Started last in the constructor, as the thread reads m_listen as soon as it runs.
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                // The destructor's shutdown makes accept4 fail, which is how this endless loop
                // ends.
                if (fd < 0)
                    return;
                // Atomic because this thread counts while the test's thread reads.
                ++connections;
                // Plain HTTP text is no TLS record, so the client's handshake fails instead of
                // waiting for more. The length leaves out the literal's closing zero, and
                // MSG_NOSIGNAL turns a client that has already left into an error rather than a
                // signal that ends the process.
                const char answer[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
                (void)::send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL);
                ::close(fd);
            }
        });
    }
    ~NoTlsPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        // The descriptor is closed only after the thread has ended; closed earlier, its number
        // could be reused while accept4 still used it.
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    std::atomic<int> connections{0};

private:
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// The internet feed as the controller sees it: ending the session closes
// it, which ends the server road.
class FeedStandIn : public IRtCatConnection {
public:
    bool Init() override { return true; }
    void DeInit() override {}
    bool HasCurrentFeed() override { return open; }
    int32_t GetCurrentFeedId() override { return kRtInternetFeed; }
    CTranscriptFileQVRT* GetCurrentTranscript() override { return open ? &file : nullptr; }
    void CloseConnection() override
    {
        if (!open)
            return;
        // Cleared before the disconnect, so a call that comes back here while the road is ending
        // returns at once.
        open = false;
        CQVRealTimeUICtlr::GetInstance()->GetServerMgr()->Disconnect(true);
    }
    bool OpenConnection(CTranscriptFileQVRT*) override { return open = true; }
    CTranscriptFileQVRT file{1};
    bool open = true;
};

// The connection-lost dialogs on the screen.
std::vector<CGenericProgress*> ShownProgress()
{
    // Collected afresh on each call, so no pointer to a deleted dialog is kept. Hidden dialogs do
    // not count, nor does the controller's status dialog, a CQVProgress.
    std::vector<CGenericProgress*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<CGenericProgress*>(w); p && qvtest::OnScreen(p) && !dynamic_cast<CQVProgress*>(w))
            found.push_back(p);
    return found;
}

// Connects the one controller of the process to real Qt dialogs over a visible main window. The
// controller is given the addresses of m_ui and m_window, so TearDown has to release it before
// these members are destroyed.
class RtDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_main.setGeometry(50, 50, 640, 480);
        m_main.show();
        m_ctlr = CQVRealTimeUICtlr::GetInstance();
        m_ctlr->SetUserInterface(&m_ui);
        m_ctlr->SetMainWindow(&m_window);
        m_ctlr->SetUiRunner(CRealtimeDialogs::QtUiRunner());
    }
    void TearDown() override
    {
        m_ctlr->SetUiRunner({});
        rttest::ReleaseController(*m_ctlr, m_sessions);
        // Default hosts replace those a test installed, whose callbacks may refer to that test's
        // local variables, already gone by now.
        SetCatFeedHost(CatFeedHost());
        SetInternetFeedHost(InternetFeedHost());
        platform::registry::CloseStores();
    }

    qvtest::TempDir m_dir{"qvrtdlg-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path() + "/registry"};
    QMainWindow m_main;
    // Declared after m_main, whose address it takes.
    CRealtimeDialogs m_ui{&m_main};
    MainWindowStandIn m_window;
    CRTSessionManager m_sessions;
    CQVRealTimeUICtlr* m_ctlr = nullptr;
};

TEST_F(RtDialogsTest, CancelOnTheConnectionLostDialogEndsTheConnection)
{
    FeedStandIn* feed = nullptr;
    m_ctlr->SetCatMgrFactory([&] {
        auto f = std::make_unique<FeedStandIn>();
        // A plain pointer for looking into the feed later; the returned unique_ptr hands the
        // ownership over. The check after Connect shows that the factory has run by then.
        feed = f.get();
        return f;
    });
    NoTlsPeer peer;
    LServerMgr* road = m_ctlr->GetServerMgr();
    RtServerProfile& profile = road->GetProfile();
    profile.kind = 1;
    profile.address.host = "127.0.0.1";
    profile.address.port = peer.Port();
    ASSERT_TRUE(road->Connect(false));
    ASSERT_NE(feed, nullptr);

    // The handshake fails: the dialog comes up over the main window while
    // the interface tries again, and the main window is polled meanwhile.
    ASSERT_TRUE(PumpUntil([&] { return ShownProgress().size() == 1; }))
        << "no connection-lost dialog on the screen within " << kBound.count() << " s";
    // Taking the first is allowed because the wait above ended with exactly one dialog on the
    // screen.
    CGenericProgress* dialog = ShownProgress().front();
    EXPECT_EQ(dialog->parentWidget(), &m_main);
    EXPECT_EQ(dialog->windowTitle(), "Server connection lost...");
    EXPECT_EQ(dialog->MessageLine()->text(), "Attempting to reconnect...");
    EXPECT_TRUE(dialog->IsMarquee());
    EXPECT_TRUE(road->IsReconnectProgressShown());
    // Two answers rather than one show that the polling repeats while the dialog is up.
    ASSERT_TRUE(PumpUntil([&] { return m_window.pollAnswers >= 2; }))
        << "the main window was not polled twice within " << kBound.count() << " s";
    EXPECT_EQ(m_window.others, 0);
    // A failed handshake alone does not end the connection: it stays pending until the user
    // cancels.
    EXPECT_EQ(road->GetState(), LServerMgr::ecConnectPending);

    // The dialog may be deleted once the road ends, so nothing below uses this pointer again.
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return road->GetServerInterface() == nullptr; }))
        << "Cancel did not end the connection within " << kBound.count() << " s";
    EXPECT_TRUE(ShownProgress().empty());
    EXPECT_FALSE(road->IsReconnectProgressShown());
    EXPECT_EQ(road->GetState(), LServerMgr::ecDisconnected);
    EXPECT_FALSE(feed->open);  // the session ended
    // The interface is gone with its retries.
    const int tries = peer.connections;
    // Both counts are taken after the interface has gone. The wait then lasts a whole retry
    // interval and two polls more, so a retry or poll that survived would raise one of them.
    const int answers = m_window.pollAnswers;
    QTest::qWait(static_cast<int>(qvsvr::kTlsRetryMs + 2 * qvsvr::kPollMs));
    EXPECT_EQ(peer.connections, tries);
    EXPECT_EQ(m_window.pollAnswers, answers);
}

TEST_F(RtDialogsTest, ReconnectedClosesTheOneConnectionLostDialog)
{
    m_ctlr->SetCatMgrFactory([] { return std::make_unique<FeedStandIn>(); });
    // The events are handed straight to the road, so this test needs neither a peer nor a network.
    LServerMgr* road = m_ctlr->GetServerMgr();
    (void)road->OnMessage(LServerMgr::kServerEvent, qvsvr::IQvServerIntCb::ecSslError, 0);
    IRtProgressDialog* first = road->GetReconnectProgress();
    ASSERT_NE(first, nullptr);
    (void)road->OnMessage(LServerMgr::kServerEvent, qvsvr::IQvServerIntCb::ecSslError, 0);
    // The same pointer and a single dialog on the screen together show that a second error reuses
    // the dialog instead of stacking another over it.
    EXPECT_EQ(road->GetReconnectProgress(), first);
    EXPECT_EQ(ShownProgress().size(), 1u);
    (void)road->OnMessage(LServerMgr::kServerEvent, qvsvr::IQvServerIntCb::ecReconnect, 0);
    EXPECT_EQ(road->GetReconnectProgress(), nullptr);
    EXPECT_TRUE(ShownProgress().empty());
    EXPECT_EQ(road->GetState(), LServerMgr::ecDisconnected);  // nothing else changed
}

// The user answers the question box by pressing Return: its default.
TEST_F(RtDialogsTest, TheDisconnectQuestionDefaultsAsAsked)
{
    // Both defaults are tried, as a box that ignored the flag would still pass one of them.
    for (const bool defaultYes : {false, true}) {
        SCOPED_TRACE(defaultYes);
        QString text;
        QString defaultText;
        QWidget* parent = nullptr;
        // Has to exist before DisconnectQuery, which blocks in the box until it is answered; the
        // user acts from inside that wait. Text, parent and default button are noted there too,
        // because the box is gone when the call returns.
        qvtest::DialogUser user([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                        [&](QDialog& dialog) {
                            auto& box = static_cast<QMessageBox&>(dialog);
                            text = box.text();
                            parent = box.parentWidget();
                            if (box.defaultButton())
                                defaultText = box.defaultButton()->text();
                            QTest::keyClick(&box, Qt::Key_Return);
                        });
        const bool answer = m_ctlr->DisconnectQuery(true, defaultYes);
        ASSERT_TRUE(user.Acted());
        EXPECT_EQ(answer, defaultYes);
        EXPECT_EQ(text, "Disconnect from realtime?");
        EXPECT_EQ(parent, &m_main);
        // The ampersand marks the shortcut letter and is part of the button's text.
        EXPECT_EQ(defaultText, defaultYes ? "&Yes" : "&No");
    }
}

// A realtime service that never answers.
class SilentUdp {
public:
    SilentUdp()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system chooses a free one at bind, and getsockname then tells
        // which. As the socket is bound but not read, datagrams sent to it vanish without the
        // refusal a closed port would cause.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t n = sizeof a;
        EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
        m_port = ntohs(a.sin_port);
    }
    ~SilentUdp() { ::close(m_fd); }
    uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

TEST_F(RtDialogsTest, TheInternetFeedShowsTheControllersStatusDialogUntilCancelled)
{
    SilentUdp service;
    // The ports are static and outlast this test's objects, so the last line sets 1960 and 1961
    // again.
    InternetCatSystemClass::SetPorts(service.Port(), 0);
    qvtest::ScopedEnv key{kInternetFeedKeySetting, "6B33793435"};
    InternetFeedHost net;
    // Answers the identifier at once, so that no deposition prompt opens and blocks the test.
    net.requestDepositionId = [](std::string& id) {
        id = "D-1";
        return true;
    };
    // Has to come before GetCatMgr, which adds openStatus to the installed host; installed
    // afterwards, this host would replace that one and its status dialog.
    SetInternetFeedHost(net);
    // The feed alone: no server road, messages noted.
    std::vector<std::string> messages;
    CatFeedHost host;
    host.showMessage = [&](const std::string& text, CatIcon) { messages.push_back(text); };
    // Claims a server connection without making one, so that the feed can go on alone.
    host.serverConnect = [](bool) { return true; };
    host.serverDisconnect = [](bool) {};
    SetCatFeedHost(host);
    (void)m_ctlr->GetCatMgr();  // the controller's CAT connection adds the status dialog
    ASSERT_TRUE(GetInternetFeedHost().openStatus);

    LConnectProfileSet profiles;
    profiles.GetNetProfile().m_server.hostAddress = "127.0.0.1";
    CatSystemMgrClass manager(&profiles);
    ASSERT_TRUE(manager.Init());
    // The transcript is given a file that exists and is empty, inside the test's own directory.
    qvtest::WriteText(m_dir.Path() + "/session.txt", "");
    CTranscriptFileQVRT file(5);
    file.SetFileName(m_dir.Path() + "/session.txt");
    ASSERT_TRUE(manager.OpenConnection(&file));
    auto* feed = dynamic_cast<InternetCatSystemClass*>(manager.GetCurrent());
    ASSERT_NE(feed, nullptr);

    // The user presses Cancel once the dialog is on the screen and says what
    // it waits for; the feed tries again until then.
    std::string seen;
    QWidget* parent = nullptr;
    // The finder gives null until the controller has made its status dialog. The user has to be
    // set up before ConnectUDP, which returns only when the attempt is over.
    qvtest::DialogUser user([this] { return dynamic_cast<CQVProgress*>(m_ctlr->GetStatusDialog()); },
                    [&](QDialog& dialog) {
                        auto& status = static_cast<CQVProgress&>(dialog);
                        seen = status.MessageLine()->text().toStdString();
                        parent = status.parentWidget();
                        QTest::mouseClick(status.CancelButton(), Qt::LeftButton);
                    });
    EXPECT_FALSE(feed->ConnectUDP(&profiles.GetNetProfile()));
    // A failed attempt would also answer false; this check shows that the user really pressed
    // Cancel.
    ASSERT_TRUE(user.Acted());
    EXPECT_EQ(seen, "Connecting to server (127.0.0.1) ...");
    EXPECT_EQ(parent, &m_main);
    // Cancelling hides the dialog but does not delete it: the controller keeps the same one and
    // returns it again.
    auto* dialog = dynamic_cast<CQVProgress*>(m_ctlr->GetStatusDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(feed->IsConnected());
    EXPECT_EQ(m_ctlr->GetStatusDialog(), dialog);  // made once
    // A cancel by the user is not reported as an error.
    EXPECT_TRUE(messages.empty());

    // Closed while the transcript, the profiles and the host's callbacks are still in scope.
    manager.CloseConnection();
    InternetCatSystemClass::SetPorts(1960, 1961);
}

// The user at an open prompt: act(dialog) once it is the modal window,
// noting its title and parent.
class PromptUser {
public:
    // Notes title and parent before act runs, since act may close the dialog. The callback holds
    // this object's address, so the object has to stay where it was made.
    explicit PromptUser(std::function<void(QDialog&)> act)
        : m_user(&qvtest::ModalDialog, [this, act = std::move(act)](QDialog& dialog) {
              title = dialog.windowTitle();
              parent = dialog.parentWidget();
              act(dialog);
          })
    {
    }
    QString title;
    QWidget* parent = nullptr;

private:
    // Declared last, so that title and parent exist before the callback can write to them and are
    // destroyed after it.
    qvtest::DialogUser m_user;
};

// Returns void because ASSERT_NE leaves the function with a plain return; a failure there leaves
// this helper but not the test.
void Press(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    QPushButton* button = dialog.findChild<QDialogButtonBox*>()->button(which);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(RtDialogsTest, TheLogonPromptTakesTheEditedAccountOnlyOnOk)
{
    // The same edit is made in both rounds; only the button differs, so the Cancel round shows
    // that the typed password is dropped.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        RtServerProfile profile;
        profile.address.host = "rt.example";
        profile.user = "jane";
        profile.password = "old";
        QString shownUser;
        CRealtimeConnectPrompts prompts;
        PromptUser user([&](QDialog& dialog) {
            shownUser = dialog.findChild<QLineEdit*>("user")->text();
            auto* password = dialog.findChild<QLineEdit*>("password");
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            // Three characters in four UTF-8 bytes: the accent takes C3 A9 here but the single
            // byte E9 in the profile, so a password kept as UTF-8 would fail the comparison below.
            password->setText(QString::fromUtf8("n\xc3\xa9w"));
            Press(dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(prompts.ConfirmLogon(profile, false), ok);
        // No window is passed to the prompts; they find the fixture's main window through
        // ApplicationMainWindow.
        EXPECT_EQ(user.parent, &m_main);
        EXPECT_EQ(shownUser, "jane");
        EXPECT_EQ(profile.user, "jane");
        // Windows-1252 in the profile.
        EXPECT_EQ(profile.password, ok ? std::string("n\xe9w") : std::string("old"));
    }
}

TEST_F(RtDialogsTest, TheSessionPromptAnswersTheChosenRowOrCancelled)
{
    // The controller's own list, the same one ChooseSession reads, so sessions added here appear
    // as rows in this order.
    RtSessionList* sessions = m_ctlr->GetSessionList();
    for (const char* name : {"Smith v. Jones", "Doe deposition"}) {
        auto session = std::make_unique<LRtSession>();
        session->name = name;
        sessions->push_back(std::move(session));
    }
    CRealtimeConnectPrompts prompts;
    {
        int firstRow = -1;
        QStringList rows;
        PromptUser user([&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>();
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text();
            // Read before the test selects another row, so it shows what the prompt itself had
            // chosen.
            firstRow = list->currentRow();
            list->setCurrentRow(1);
            Press(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(prompts.ChooseSession(), 1);
        EXPECT_EQ(rows, (QStringList{"Smith v. Jones", "Doe deposition"}));
        EXPECT_EQ(firstRow, 0);  // offered at once
        EXPECT_EQ(user.parent, &m_main);
    }
    {
        // The road closes the open prompt (the connection went meanwhile).
        PromptUser user([&](QDialog& dialog) {
            // A valid row is selected first, so a close mistaken for Ok would answer 0 and not the
            // expected -1.
            dialog.findChild<QListWidget*>()->setCurrentRow(0);
            // Runs inside the event loop of ChooseSession, the one time the prompt's pointer is
            // set.
            prompts.CloseSessionPrompt();
        });
        EXPECT_EQ(prompts.ChooseSession(), -1);
    }
    prompts.CloseSessionPrompt();  // none open: nothing happens

    // No session offered: nothing to join, only Cancel.
    sessions->clear();
    // Starts as true, so the check at the end also fails if the user never got to act.
    bool okEnabled = true;
    PromptUser user([&](QDialog& dialog) {
        okEnabled = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        Press(dialog, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(prompts.ChooseSession(), -1);
    EXPECT_FALSE(okEnabled);
}

TEST_F(RtDialogsTest, TheDepositionPromptOffersThePreviousIdentifier)
{
    CRealtimeConnectPrompts prompts;
    std::string id = "D-1";
    QString offered;
    PromptUser user([&](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>();
        // Read before the edit, as it has to show the caller's identifier and not the typed one.
        offered = edit->text();
        edit->setText("D-2");
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(prompts.RequestDepositionID(id));
    EXPECT_EQ(offered, "D-1");
    EXPECT_EQ(id, "D-2");
    // The second round starts from the accepted D-2, which Cancel has to leave unchanged.
    PromptUser cancelling([&](QDialog& dialog) { Press(dialog, QDialogButtonBox::Cancel); });
    EXPECT_FALSE(prompts.RequestDepositionID(id));
    EXPECT_EQ(id, "D-2");
}

}  // namespace
