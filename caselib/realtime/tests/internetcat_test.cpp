// The internet feed's own UDP protocol against a stand-in server on
// loopback. The server deciphers and enciphers with the feed's own cipher
// keyed alike (that its tables are the service's is the Python peer's
// test), and sends its datagrams at their exact lengths, so
// the tail after the last whole block travels in clear as the protocol has
// it.
#include "caselib/realtime/catcipher.h"
#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/internetcat.h"

#include "caselib/realtime/tests/catlines.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/rtfeedpeer.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

using cattest::Lines;
using cattest::TranscriptLines;

namespace {

// Five bytes long, a length the SetKey calls below pass as a literal. A key of another length
// means changing those calls and the setting's ten hexadecimal digits, two for each byte.
constexpr const char* kKey = "k3y45";
// The same key as the deployment setting gives it.
constexpr const char* kKeySetting = "6B33793435";

// A realtime service on 127.0.0.1: answers connect and disconnect, records
// every message it receives, sends what the test asks.
class StandInServer {
public:
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
    // back, so runs side by side do not clash. EXPECT is used because an ASSERT returns from its
    // function and cannot stand in a constructor.
    StandInServer()
    {
        m_cipher.SetKey(reinterpret_cast<const uint8_t*>(kKey), 5);
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        // Started last, in the body: by now the cipher, socket and port are set, and the members
        // declared after the thread, the mutex among them, are constructed.
        m_thread = std::thread([this] { Run(); });
    }
    // Run looks at the flag at least every 20 ms when idle, so the join is short. The socket is
    // closed only after the thread has ended, or Run could poll a closed or reused descriptor.
    ~StandInServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    // Needs no lock: the port is written once, before the thread starts.
    uint16_t Port() const { return m_port; }

    // The receiver is whoever sent the last datagram, so the client must have sent something
    // first. After Connect that is given.
    void SendToClient(std::string text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SendLocked(text);
    }
    // Waits until a received message starts with head; all of them.
    bool WaitFor(const std::string& head, size_t count = 1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested before any waiting, so messages that came in before the call
        // count too. With count 2 and one earlier connect request, this waits for just one more.
        // After 10 seconds it gives up with false.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] {
            size_t n = 0;
            // rfind with position 0 can only match at the start, which makes it a starts-with test
            // that does not search the whole message.
            for (const std::string& m : m_received)
                n += m.rfind(head, 0) == 0 ? 1 : 0;
            return n >= count;
        });
    }
    // Returns a copy, since Run may append to the list as soon as the lock is released.
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // Lengths as they arrived, padding included, at the same index as the message in Received,
    // which has its padding removed.
    std::vector<size_t> Sizes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sizes;
    }
    sockaddr_in Client()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_client;
    }
    // An empty status makes the server leave connect requests unanswered while it still records
    // them.
    void SetAnswerConnect(const std::string& status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connectStatus = status;
    }

private:
    // The caller holds m_mutex, which guards m_client. Run calls this with the lock taken; calling
    // SendToClient there would lock the same mutex twice and hang.
    void SendLocked(std::string text)
    {
        // Works in place on the by-value copy, so the caller's text stays readable. For the 18
        // bytes of the disconnect reply, 16 are enciphered as two blocks and the last 2 go out as
        // they are.
        m_cipher.Encrypt(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
        ::sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&m_client), sizeof m_client);
    }
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The timeout is what lets the loop see m_stop when nothing arrives.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[1024];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0)
                continue;
            m_cipher.Decrypt(reinterpret_cast<uint8_t*>(buffer), static_cast<int32_t>(n));
            std::string text(buffer, static_cast<size_t>(n));
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set before any answer is sent, since SendLocked addresses its datagram to it.
            m_client = from;
            m_sizes.push_back(static_cast<size_t>(n));
            // The client fills its messages up to whole blocks with zeros; they are dropped so
            // tests can compare plain texts.
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            m_received.push_back(text);
            // Answers while the lock is still held, so when WaitFor reports a connect or
            // disconnect, the reply has already been sent. Acknowledgements and other messages are
            // just recorded.
            if (text.rfind("Command=connect", 0) == 0 && !m_connectStatus.empty())
                SendLocked("Sequence=1\r\nEvent=connect\r\nStatus=" + m_connectStatus + "\r\nRemoteVersion=9\r\n");
            else if (text.rfind("Command=disconnect", 0) == 0)
                SendLocked("Event=disconnect\r\n");
            m_changed.notify_all();
        }
    }

    BlowFishEncryptorClass m_cipher;
    int m_fd = -1;
    uint16_t m_port = 0;
    // Atomic because the destructor sets it without taking the mutex.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards the client address, both lists and the connect status, which are shared between the
    // test and the server thread.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    sockaddr_in m_client{};
    std::vector<std::string> m_received;
    std::vector<size_t> m_sizes;
    std::string m_connectStatus = "OK";
};

// Records the texts it is shown in a list owned by the test, which has to outlive the dialog.
// Since it never cancels, a feed that gets no reply would go on retrying; tests without a reply
// use CancelAfter.
class NeverCancelled : public ICatStatusDialog {
public:
    explicit NeverCancelled(std::vector<std::string>* texts) : m_texts(texts) {}
    void SetText(const std::string& text) override { m_texts->push_back(text); }
    // Puts title and range into one entry, as in "RealTime Transcript 101", so a single comparison
    // covers the order of texts and progress.
    void SetProgress(const std::string& title, int32_t range) override
    {
        m_texts->push_back(title + " " + std::to_string(range));
    }
    bool Cancelled() override { return false; }

private:
    std::vector<std::string>* m_texts;
};

// Cancelled once it showed the text.
class CancelAfter : public ICatStatusDialog {
public:
    CancelAfter(std::vector<std::string>* texts, std::string last) : m_texts(texts), m_last(std::move(last)) {}
    void SetText(const std::string& text) override { m_texts->push_back(text); }
    // Looks at the latest text only, and is false while nothing has been shown. The text must
    // match to the letter, or the feed is never cancelled.
    bool Cancelled() override { return !m_texts->empty() && m_texts->back() == m_last; }

private:
    std::vector<std::string>* m_texts;
    std::string m_last;
};

// Drives the feed through its manager as the program would, but with no timer: nothing moves on
// after connecting unless a test calls TimerMsg.
class InternetCatTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The ports and the two hosts set below are shared by the whole process, so TearDown has
        // to put them back.
        InternetCatSystemClass::SetPorts(m_server.Port(), 0);
        qvtest::WriteText(m_dir.Path() + "/session.txt", "");
        m_file.SetFileName(m_dir.Path() + "/session.txt");
        CatFeedHost host;
        host.showMessage = [this](const std::string& text, CatIcon) { m_messages.push_back(text); };
        SetCatFeedHost(host);
        InternetFeedHost net;
        // The id given here turns up as the Password of the connect request.
        net.requestDepositionId = [](std::string& id) {
            id = "D-77";
            return true;
        };
        net.openStatus = [this] { return std::make_unique<NeverCancelled>(&m_status); };
        net.version[0] = 1;
        net.version[1] = 2;
        net.version[2] = 3;
        net.version[3] = 4;
        SetInternetFeedHost(net);
        m_profiles.GetNetProfile().m_server.hostAddress = "127.0.0.1";
        m_profiles.GetNetProfile().m_login.userName = "judy";
        // Created after the key setting is in place, since the manager's cipher gets its key while
        // the manager is set up, not at connect time.
        m_manager = std::make_unique<CatSystemMgrClass>(&m_profiles);
        ASSERT_TRUE(m_manager->Init());
    }
    void TearDown() override
    {
        // First, while the hosts, the transcript and the server are still there for a connection
        // that is open. Left to the destructor, the manager would go after m_messages and
        // m_status, which the host callbacks write to.
        m_manager.reset();
        // Default hosts replace the callbacks, which hold a pointer to this fixture.
        SetCatFeedHost(CatFeedHost());
        SetInternetFeedHost(InternetFeedHost());
        InternetCatSystemClass::SetPorts(1960, 1961);
        platform::registry::CloseStores();
    }
    // Opening makes the feed; ConnectUDP then does the exchange with the server. The feed belongs
    // to the manager. The checks here do not stop the test, so callers test the result for null.
    InternetCatSystemClass* Connect()
    {
        EXPECT_TRUE(m_manager->OpenConnection(&m_file));
        auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
        EXPECT_NE(feed, nullptr);
        // The clock goes in before ConnectUDP, so the times the feed takes while connecting and
        // those it compares later come from the same source. A test sets m_clock before calling
        // Connect.
        if (feed && m_clock)
            feed->SetClock([this] { return m_now.load(); });
        EXPECT_TRUE(feed && feed->ConnectUDP(&m_profiles.GetNetProfile()));
        return feed;
    }
    // Ticks until the transcript shows the lines.
    bool TickUntil(const Lines& lines)
    {
        // At 5 ms a round this gives the datagrams about 10 seconds to arrive. The whole
        // transcript has to match, so extra lines fail as well as missing ones.
        for (int i = 0; i < 2000; ++i) {
            m_manager->TimerMsg();
            if (TranscriptLines(m_file) == lines)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Declared first and so destroyed last, after everything that may still talk to it.
    StandInServer m_server;
    qvtest::ScopedEnv m_key{kInternetFeedKeySetting, kKeySetting};
    qvtest::TempDir m_dir{"qvinetcat-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    // Declared before the manager, as are the profiles, because the manager works with both until
    // it is gone.
    CTranscriptFileQVRT m_file{5};
    LConnectProfileSet m_profiles;
    std::unique_ptr<CatSystemMgrClass> m_manager;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_status;
    bool m_clock = false;
    // The pretended time in milliseconds, used only when m_clock is set.
    std::atomic<uint32_t> m_now{1000};
};

}  // namespace

// A message is a row of name=value lines. Names match in any case but only in full, and the value
// is everything between the first equals sign and the end of the line, so Text1 gives a=b and is
// not confused with Text10.
TEST(InternetCatValues, FindValue)
{
    const char* m = "Sequence=12\r\nevent=Text\r\nText1=a=b\r\nText10=ten\r\nXText2=no\r\nEmpty=\r\nLast=end";
    std::string v;
    EXPECT_TRUE(InternetCatSystemClass::FindValue(m, "sequence", &v));
    EXPECT_EQ(v, "12");
    EXPECT_TRUE(InternetCatSystemClass::FindValue(m, "EVENT", &v));
    EXPECT_EQ(v, "Text");
    EXPECT_TRUE(InternetCatSystemClass::FindValue(m, "Text1", &v));
    EXPECT_EQ(v, "a=b");
    EXPECT_TRUE(InternetCatSystemClass::FindValue(m, "Text10", &v));
    EXPECT_EQ(v, "ten");
    EXPECT_FALSE(InternetCatSystemClass::FindValue(m, "Text2", &v));  // only at a line's start
    // A name with nothing after the equals sign is found, with an empty value; the return value is
    // what tells it from a missing name.
    EXPECT_TRUE(InternetCatSystemClass::FindValue(m, "Empty", &v));
    EXPECT_EQ(v, "");
    // A null result pointer only asks whether the name is there. This line also has no line end
    // after it, which must not hide it.
    EXPECT_TRUE(InternetCatSystemClass::FindValue(m, "Last", nullptr));
    EXPECT_FALSE(InternetCatSystemClass::FindValue(m, "Seq", &v));
    EXPECT_FALSE(InternetCatSystemClass::FindValue("", "Event", &v));
}

// Parts that are zero are left out and the units follow the number: 61 is one minute and one
// second, 120 has no seconds, and 135 is 2 times 60 plus 15.
TEST(InternetCatValues, SilenceText)
{
    EXPECT_EQ(InternetCatSystemClass::SilenceText(15), "Server has not responded for 15 seconds, retrying...");
    EXPECT_EQ(InternetCatSystemClass::SilenceText(61), "Server has not responded for 1 minute 1 second, retrying...");
    EXPECT_EQ(InternetCatSystemClass::SilenceText(120), "Server has not responded for 2 minutes, retrying...");
    EXPECT_EQ(InternetCatSystemClass::SilenceText(135),
              "Server has not responded for 2 minutes 15 seconds, retrying...");
}

// DepoLines is the number, from 1, that the first text of a message takes. One more than the lines
// received appends, a lower number first takes lines back, and a higher one means that lines were
// lost. The messages below run through these cases on one connection, each building on the
// transcript the last one left.
TEST_F(InternetCatTest, ConnectTextAndSynchronisation)
{
    InternetCatSystemClass* feed = Connect();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(m_server.WaitFor("Command=ack\r\nID=1\r\n"));
    const std::vector<std::string> first = m_server.Received();
    // A disconnect, the connect request and the acknowledgement of the reply's sequence number 1.
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0], "Command=disconnect\r\n");
    EXPECT_EQ(first[1],
              "Command=connect\r\nUserName=judy\r\nPassword=D-77\r\nRestartID=RestartID\r\nDepoLines=0\r\n"
              "ClientVersion=1.2.3.4\r\n");
    for (size_t n : m_server.Sizes())
        EXPECT_EQ(n % 8, 0u);  // whole blocks
    EXPECT_EQ(feed->GetLastSequence(), 1);
    EXPECT_EQ(feed->GetDepositionId(), "D-77");

    // Appended, with an acknowledgement asked for.
    m_server.SendToClient("Sequence=2\r\nEvent=text\r\nDepoLines=1\r\nText1=Hello\r\nText2=World\r\nAck=y\r\n");
    ASSERT_TRUE(TickUntil({"Hello", "World"}));
    EXPECT_TRUE(m_server.WaitFor("Command=ack\r\nID=2\r\n"));
    EXPECT_EQ(m_file.GetDepoLines(), 2);
    // Sent again: the last line replaced.
    m_server.SendToClient("Sequence=3\r\nEvent=text\r\nDepoLines=2\r\nText1=World!\r\n");
    ASSERT_TRUE(TickUntil({"Hello", "World!"}));
    // From one line back: that line replaced, the rest added.
    m_server.SendToClient("Sequence=4\r\nEvent=text\r\nDepoLines=1\r\nText1=Hi\r\nText2=There\r\nText3=Again\r\n");
    ASSERT_TRUE(TickUntil({"Hi", "There", "Again"}));
    EXPECT_EQ(feed->GetReceivedLines(), 3);
    m_server.SendToClient("Sequence=5\r\nEvent=text\r\nDepoLines=1\r\nText1=One\r\n");
    ASSERT_TRUE(TickUntil({"One"}));  // three lines taken back first
    // A line number far below: no more lines taken back than there are.
    m_server.SendToClient("Sequence=6\r\nEvent=text\r\nDepoLines=-2000000000\r\nText1=Zero\r\n");
    ASSERT_TRUE(TickUntil({"Zero"}));
    EXPECT_EQ(m_file.GetLineCount(), 1);
    EXPECT_EQ(feed->GetReceivedLines(), 0);
    // The sequence number is the same as before, yet the text is taken; the line number alone
    // decides where it goes.
    m_server.SendToClient("Sequence=6\r\nEvent=text\r\nDepoLines=1\r\nText1=One\r\n");
    ASSERT_TRUE(TickUntil({"Zero", "One"}));
    // One line is received by now, so the same line number replaces it this time.
    m_server.SendToClient("Sequence=6\r\nEvent=text\r\nDepoLines=1\r\nText1=Uno\r\n");
    ASSERT_TRUE(TickUntil({"Zero", "Uno"}));

    // Another sender is not the server: its quit is ignored.
    {
        // Enciphered with the right key, so the sender's address is the only thing that sets this
        // datagram apart.
        BlowFishEncryptorClass cipher;
        cipher.SetKey(reinterpret_cast<const uint8_t*>(kKey), 5);
        std::string text = "Sequence=6\r\nEvent=quit\r\n";
        // The text has 24 bytes; zeros bring it to 32, four whole blocks, so all of it is
        // enciphered.
        text.resize(32, '\0');
        cipher.Encrypt(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
        const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to = m_server.Client();
        ASSERT_EQ(::sendto(other, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(text.size()));
        ::close(other);
        // That nothing happens cannot be waited for, so the feed gets 20 ticks over about 100 ms
        // in which it would have read the datagram.
        for (int i = 0; i < 20; ++i) {
            m_manager->TimerMsg();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(m_manager->IsConnected());
        EXPECT_FALSE(feed->IsTerminated());
    }

    // Two lines ahead: synchronisation is lost and the connection ends.
    m_server.SendToClient("Sequence=7\r\nEvent=text\r\nDepoLines=3\r\nText1=Gap\r\n");
    for (int i = 0; i < 2000 && m_manager->IsConnected(); ++i) {
        m_manager->TimerMsg();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(m_manager->IsConnected());
    EXPECT_TRUE(feed->IsTerminated());
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), "Synchronization with the server has been lost.  The connection will be terminated.");
    // The line after the gap is not written; the transcript stays as it was before the message.
    EXPECT_EQ(TranscriptLines(m_file), (Lines{"Zero", "Uno"}));
    EXPECT_TRUE(m_file.IsHeld());
    EXPECT_FALSE(feed->IsSocketOpen());
    EXPECT_EQ(m_server.Received().back(), "Command=disconnect\r\n");
}

// The Status of the quit message becomes the reason shown to the user.
TEST_F(InternetCatTest, QuitEndsTheConnectionWithItsReason)
{
    ASSERT_NE(Connect(), nullptr);
    m_server.SendToClient("Sequence=2\r\nEvent=quit\r\nStatus=Session closed by the reporter\r\n");
    for (int i = 0; i < 2000 && m_manager->IsConnected(); ++i) {
        m_manager->TimerMsg();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(m_manager->IsConnected());
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), "Realtime Disconnected: Session closed by the reporter");
}

// Any reply ends the waiting, so a refusal returns at once with no retry. Connect is not used here
// because it expects success.
TEST_F(InternetCatTest, RefusedConnection)
{
    m_server.SetAnswerConnect("BUSY");
    EXPECT_TRUE(m_manager->OpenConnection(&m_file));
    auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
    ASSERT_NE(feed, nullptr);
    EXPECT_FALSE(feed->ConnectUDP(&m_profiles.GetNetProfile()));
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), "The connection request was refused by the server.");
    EXPECT_FALSE(feed->IsSocketOpen());
    EXPECT_FALSE(feed->IsConnected());
}

TEST_F(InternetCatTest, LongRequestIsCutTo400Bytes)
{
    // The text before the name takes 26 bytes, so 374 of its 450 letters fit into the 400 and the
    // password and the lines after it are lost. The server answers all the same, since it looks
    // only at how the message starts.
    m_profiles.GetNetProfile().m_login.userName = std::string(450, 'u');
    ASSERT_NE(Connect(), nullptr);
    const std::vector<std::string> got = m_server.Received();
    ASSERT_GE(got.size(), 2u);
    // Index 1, because the disconnect comes before the connect request. 400 bytes are 50 whole
    // blocks.
    EXPECT_EQ(m_server.Sizes()[1], 400u);
    EXPECT_EQ(got[1], ("Command=connect\r\nUserName=" + std::string(450, 'u')).substr(0, 400));
}

// 15 s of silence: the link is declared lost once, and the next tick sends
// a new connect request; its reply makes the link live again.
TEST_F(InternetCatTest, SilenceLeadsToOneReconnect)
{
    // Has to come before Connect, which installs the pretended clock only when this is set.
    m_clock = true;
    std::vector<int32_t> link;
    // Changes one callback in a copy of the current host, so the deposition id and the status
    // dialog of SetUp stay in use.
    InternetFeedHost net = GetInternetFeedHost();
    net.monitorLink = [&](int32_t state) { link.push_back(state); };
    SetInternetFeedHost(net);
    InternetCatSystemClass* feed = Connect();
    ASSERT_NE(feed, nullptr);
    m_server.SetAnswerConnect("");  // the reconnect's reply is sent by hand
    // Two steps come to 10,002 ms, short of the limit; the third below makes 15,003 ms and passes
    // it.
    for (int i = 1; i <= 2; ++i) {
        m_now += 5001;
        m_manager->TimerMsg();
        EXPECT_FALSE(feed->IsReconnectPending()) << i;
    }
    EXPECT_EQ(feed->GetLastSilenceText(), "");
    m_now += 5001;
    m_manager->TimerMsg();
    EXPECT_TRUE(feed->IsReconnectPending());
    EXPECT_EQ(link, (std::vector<int32_t>{3, 2}));  // not responding, then lost
    EXPECT_EQ(feed->GetLastSilenceText(), "Server has not responded for 15 seconds, retrying...");
    // Losing the link closes the socket and sets the sequence back to 0, so the new connection can
    // start again with 1.
    EXPECT_FALSE(feed->IsSocketOpen());
    EXPECT_EQ(feed->GetLastSequence(), 0);
    m_manager->TimerMsg();  // the first attempt
    EXPECT_FALSE(feed->IsReconnectPending());
    // Two, since the request sent by Connect is counted as well.
    ASSERT_TRUE(m_server.WaitFor("Command=connect", 2));
    m_server.SendToClient("Sequence=1\r\nEvent=connect\r\nStatus=OK\r\n");
    // The sequence number was 0, so reaching 1 shows that the reply sent by hand was read. The
    // clock stands still in this loop, so no silence builds up however long it takes.
    for (int i = 0; i < 2000 && feed->GetLastSequence() != 1; ++i) {
        m_manager->TimerMsg();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(feed->GetLastSequence(), 1);
    EXPECT_EQ(link.back(), 4);  // datagrams arrive again
    // Silent again only from now on: no second loss yet.
    m_now += 3001;
    m_manager->TimerMsg();
    EXPECT_FALSE(feed->IsReconnectPending());
    size_t connects = 0;
    for (const std::string& m : m_server.Received())
        connects += m.rfind("Command=connect", 0) == 0 ? 1 : 0;
    // The first connection and the one reconnect; the ticks in between sent no further request.
    EXPECT_EQ(connects, 2u);
}

// Hands text blocks straight to the feed, with no ConnectUDP before, so no datagram is involved.
// Here firstLine counts from 0, unlike DepoLines in the datagrams.
TEST_F(InternetCatTest, TextBlocksOfTheServerRoad)
{
    EXPECT_TRUE(m_manager->OpenConnection(&m_file));
    auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
    ASSERT_NE(feed, nullptr);
    LRtt1Text block;
    block.firstLine = 0;
    for (int i = 0; i < 100; ++i)
        block.lines.emplace_back("line " + std::to_string(i));
    feed->ProcessInput(&block);
    EXPECT_TRUE(m_status.empty());  // 100 lines: no progress
    EXPECT_EQ(m_file.GetLineCount(), 100);

    // Again from line 99, 101 lines: the progress shows; the first replaces.
    LRtt1Text more;
    more.firstLine = 99;
    // Only the part before the line end is kept of each text, which is why the lines below read
    // "again 0" with nothing after it.
    for (int i = 0; i < 101; ++i)
        more.lines.emplace_back("again " + std::to_string(i) + "\r\ncut");
    feed->ProcessInput(&more);
    EXPECT_EQ(m_status, (std::vector<std::string>{"Receiving buffered realtime text", "RealTime Transcript 101",
                                                  "Rebuilding search index"}));
    const Lines lines = TranscriptLines(m_file);
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines[98], "line 98");
    EXPECT_EQ(lines[99], "again 0");
    EXPECT_EQ(lines[199], "again 100");

    // An empty line in place of the last one.
    LRtt1Text empty;
    // The last index of 200 lines. The empty text must count as a line of its own and not as
    // nothing to do, so the number of lines stays the same.
    empty.firstLine = 199;
    empty.lines.emplace_back("");
    feed->ProcessInput(&empty);
    EXPECT_EQ(TranscriptLines(m_file).back(), "");
    EXPECT_EQ(TranscriptLines(m_file)[198], "again 99");
    EXPECT_EQ(m_file.GetLineCount(), 200);

    // Quiet: no progress.
    m_status.clear();
    feed->SetQuiet(true);
    // The next free index, so the same 101 lines are appended. That is enough to show progress,
    // and only the quiet setting keeps the list empty.
    more.firstLine = 200;
    feed->ProcessInput(&more);
    EXPECT_TRUE(m_status.empty());
}

// No reply: the dialog says so and retries until the user cancels.
TEST_F(InternetCatTest, UnansweredConnectRetriesUntilCancelled)
{
    m_server.SetAnswerConnect("");
    InternetFeedHost net = GetInternetFeedHost();
    net.openStatus = [this] {
        // The text has to be the feed's own, address included; if the wording changes there, this
        // dialog never cancels and ConnectUDP does not return.
        return std::make_unique<CancelAfter>(&m_status, "No reply from server (127.0.0.1), retrying...");
    };
    SetInternetFeedHost(net);
    EXPECT_TRUE(m_manager->OpenConnection(&m_file));
    auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
    ASSERT_NE(feed, nullptr);
    EXPECT_FALSE(feed->ConnectUDP(&m_profiles.GetNetProfile()));
    // Each text stands here once: the cancel is noticed after the first wait, before a second
    // attempt could report again.
    EXPECT_EQ(m_status, (std::vector<std::string>{"Connecting to server (127.0.0.1) ...",
                                                  "No reply from server (127.0.0.1), retrying..."}));
    EXPECT_FALSE(feed->IsConnected());
    EXPECT_FALSE(feed->IsSocketOpen());
}

TEST_F(InternetCatTest, HostThatDoesNotResolve)
{
    const HostLookupFn previous = SetHostLookup([](const char*, uint32_t&) { return false; });
    m_profiles.GetNetProfile().m_server.hostAddress = "realtime.example";
    EXPECT_TRUE(m_manager->OpenConnection(&m_file));
    auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
    ASSERT_NE(feed, nullptr);
    EXPECT_FALSE(feed->ConnectUDP(&m_profiles.GetNetProfile()));
    SetHostLookup(previous);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), "Server name must be in the numeric form 1.2.3.4");

    // The broadcast address is refused the same way.
    m_profiles.GetNetProfile().m_server.hostAddress = "255.255.255.255";
    EXPECT_FALSE(feed->ConnectUDP(&m_profiles.GetNetProfile()));
    // One message for each failed attempt.
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages.back(), "Server name must be in the numeric form 1.2.3.4");
}

TEST_F(InternetCatTest, CancelledDepositionPromptConnectsNothing)
{
    InternetFeedHost net = GetInternetFeedHost();
    // False stands for a user who closed the prompt.
    net.requestDepositionId = [](std::string&) { return false; };
    SetInternetFeedHost(net);
    EXPECT_TRUE(m_manager->OpenConnection(&m_file));
    auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
    ASSERT_NE(feed, nullptr);
    EXPECT_FALSE(feed->ConnectUDP(&m_profiles.GetNetProfile()));
    // Not even the disconnect that otherwise comes before a connect request was sent, so the
    // prompt comes before any traffic.
    EXPECT_TRUE(m_server.Received().empty());
    // Known already (a reconnect request): not asked.
    feed->SetDepositionKnown(true);
    // The prompt would still answer false, so success here shows that it was not called.
    EXPECT_TRUE(feed->ConnectUDP(&m_profiles.GetNetProfile()));
}

// The key is a deployment setting with no built-in value: unset or not 10
// hexadecimal digits, the feed says so and sends nothing.
TEST_F(InternetCatTest, WithoutAValidKeyTheFeedSaysSoAndDoesNotConnect)
{
    // Besides the unset case: a pair of digits too few, a letter that is no hexadecimal digit, and
    // a pair too many. The cast gives the list one element type, which a bare nullptr among texts
    // would not.
    for (const char* setting : {static_cast<const char*>(nullptr), "", "6B337934", "6B3379343G", "6B33793435AA"}) {
        SCOPED_TRACE(setting ? setting : "(unset)");
        // Covers the fixture's setting for one round and puts it back at the end of the round.
        qvtest::ScopedEnv key{kInternetFeedKeySetting, setting};
        // The old manager already has a cipher with the good key, so each round needs a new one,
        // built after the setting changed.
        m_manager.reset();
        m_manager = std::make_unique<CatSystemMgrClass>(&m_profiles);
        // A missing key does not stop Init or OpenConnection; the user hears of it only when
        // connecting.
        ASSERT_TRUE(m_manager->Init());
        EXPECT_FALSE(m_manager->GetCipher()->HasKey());
        ASSERT_TRUE(m_manager->OpenConnection(&m_file));
        auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
        ASSERT_NE(feed, nullptr);
        // So that the count below is of this round's messages alone.
        m_messages.clear();
        EXPECT_FALSE(feed->ConnectUDP(&m_profiles.GetNetProfile()));
        ASSERT_EQ(m_messages.size(), 1u);
        // The message names the setting, so whoever reads it knows what to configure.
        EXPECT_NE(m_messages[0].find(kInternetFeedKeySetting), std::string::npos);
        // Closed before the next round replaces the manager and opens the same transcript again.
        m_manager->CloseConnection();
    }
    EXPECT_TRUE(m_server.Received().empty());
    // The setting is read at the time of the call and not remembered from the rounds above.
    EXPECT_EQ(GetInternetFeedKey(), "k3y45");  // the fixture's setting again
}

// A peer that builds the service's tables itself, from pi's digits with
// every word's bytes reversed, deciphers the client's connect request and
// acknowledgement, and the client its lines. With the published tables the
// peer reads garbage, answers nothing, and the client gives up here when
// the status dialog is cancelled after the first retry.
TEST_F(InternetCatTest, APeerWithTheServicesOwnTablesUnderstandsTheFeed)
{
    qvtest::RtFeedPeer peer(QV_RTFEEDPEER, kKeySetting, {"Good morning.", "State your name."});
    ASSERT_NE(peer.Port(), 0) << peer.Failure();
    InternetCatSystemClass::SetPorts(peer.Port(), 0);
    InternetFeedHost net = GetInternetFeedHost();
    net.openStatus = [this] {
        return std::make_unique<CancelAfter>(&m_status, "No reply from server (127.0.0.1), retrying...");
    };
    SetInternetFeedHost(net);
    InternetCatSystemClass* feed = Connect();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(feed->IsConnected()) << peer.Log();
    ASSERT_TRUE(TickUntil({"Good morning.", "State your name."}));
    const std::string log = peer.Log();
    // The request is compared as the peer deciphered it, put into the form its log uses.
    EXPECT_NE(log.find(qvtest::RtFeedPeer::Logged(
                  "Command=connect\r\nUserName=judy\r\nPassword=D-77\r\nRestartID=RestartID\r\nDepoLines=0\r\n"
                  "ClientVersion=1.2.3.4\r\n")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(qvtest::RtFeedPeer::Logged("Command=ack\r\nID=1\r\n")), std::string::npos) << log;
    // The peer is local to this test and gone before TearDown, so closing only there would send
    // the disconnect to nobody.
    m_manager->CloseConnection();  // its disconnect answered at once
}
