// The case library's realtime road as its host meets it: a program linked
// to libdossel.so alone writes the user's connection profile, starts a live
// session and runs its event loop; the library's own timer polls the feed
// and the lines reach the session's realtime file, read back here by its
// layout (each line's text and byte 251). Nothing is installed by the test:
// the deposition prompt is the library's, answered as a user would.
#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/realtimeroad.h"
#include "testsupport/dosselhost/userscript.h"
#include "testsupport/rtfeedpeer.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every expected line is among the file's lines, in order.
bool Holds(const Lines& file, const Lines& expected)
{
    auto at = file.begin();
    for (const std::string& line : expected) {
        at = std::find(at, file.end(), line);
        if (at == file.end())
            return false;
        ++at;
    }
    return true;
}

std::string Joined(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  [" + line + "]\n";
    return text;
}

class DosselHostRealtime : public testing::Test {
protected:
    dosselhost::RealtimeOutcome Run(dosselhost::RealtimeKind kind, const std::string& source, const Lines& expected,
                                    int seconds = 30)
    {
        dosselhost::SettingsStore store = dosselhost::SettingsStore::OfEnvironment();
        std::string error;
        EXPECT_TRUE(dosselhost::WriteRealtimeProfile(store, kind, source, error)) << error;
        return dosselhost::RunRealtimeSession(
            kind, m_rtx, [&](const Lines& lines) { return Holds(lines, expected); }, seconds);
    }

    dosselhost::TempDir m_dir{"dosselhost-rt-"};
    std::string m_rtx = m_dir.Path() + "/{0f1e2d3c-0000-4000-8000-000000000001}.rtx";
};

}  // namespace

// A CAT system on a serial line: the bytes come in on a pseudo-terminal.
TEST_F(DosselHostRealtime, ASerialLineReachesTheRealtimeFile)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);  // the feed opens the line by its name
    std::atomic<bool> stop{false};
    // The reporter goes on until the session has the lines: what is typed
    // before the feed opens the line (a slow start) is flushed by the open.
    std::thread reporter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        while (!stop) {
            for (const char* bytes : {"Good morning.\r", "Please state your name.\r", "Ann Example.\r"}) {
                if (stop)
                    break;
                (void)!::write(master, bytes, std::char_traits<char>::length(bytes));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
        }
    });
    const Lines expected{"Good morning.", "Please state your name.", "Ann Example."};
    const dosselhost::RealtimeOutcome outcome = Run(dosselhost::RealtimeKind::kSerial, name, expected);
    stop = true;
    reporter.join();
    ::close(master);
    ASSERT_TRUE(outcome.started) << outcome.failure;
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure << "\nthe file held:\n" << Joined(outcome.lines);
}

// Another workstation's CAT system writes a text file that keeps growing.
TEST_F(DosselHostRealtime, AGrowingTextFileReachesTheRealtimeFile)
{
    const std::string feed = m_dir.Path() + "/cat.txt";
    ASSERT_TRUE(dosselhost::WriteFile(feed, "First line.\r"));
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        std::ofstream(feed, std::ios::binary | std::ios::app) << "Second line.\r";
    });
    const dosselhost::RealtimeOutcome outcome =
        Run(dosselhost::RealtimeKind::kTextFile, feed, {"First line.", "Second line."});
    writer.join();
    ASSERT_TRUE(outcome.started) << outcome.failure;
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure << "\nthe file held:\n" << Joined(outcome.lines);
}

// The simulation shipped beside the library plays into the session.
TEST_F(DosselHostRealtime, TheShippedSimulationPlaysIntoTheRealtimeFile)
{
    const std::string sim = dosselhost::CaseLibraryFolder() + "/vidizizo.sim";
    std::ifstream in(sim);
    ASSERT_TRUE(in) << "no simulation beside the library: " << sim;
    Lines first(2);
    ASSERT_TRUE(std::getline(in, first[0]) && std::getline(in, first[1]));
    const dosselhost::RealtimeOutcome outcome = Run(dosselhost::RealtimeKind::kSimulation, sim, first, 60);
    ASSERT_TRUE(outcome.started) << outcome.failure;
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure << "\nthe file held:\n" << Joined(outcome.lines);
}

// The internet feed against a peer that builds the service's cipher itself:
// the server road's connection is held unanswered while the feed's own
// datagrams carry the deposition (the feed's fixed ports, 1960 and 1961).
TEST_F(DosselHostRealtime, TheInternetFeedReachesTheRealtimeFileFromThePeer)
{
    // The deployment's key, as its start-up sets it.
    setenv("QUOVELLA_REALTIME_FEED_KEY", "6B33793435", 1);
    const Lines expected{"Q.  Good morning.", "A.  Good morning."};
    qvtest::RtFeedPeer peer(QV_RTFEEDPEER, "6B33793435", expected, 1960, true);
    ASSERT_NE(peer.Port(), 0) << peer.Failure();
    dosselhost::UserScript user(60);
    user.Then("the deposition prompt answered", [](QWidget& modal) {
        auto* edit = modal.findChild<QLineEdit*>();
        QAbstractButton* ok = dosselhost::FindButton(modal, QStringLiteral("OK"));
        if (modal.windowTitle() != QStringLiteral("Deposition") || !edit || !ok)
            return false;
        edit->setText(QStringLiteral("D-9"));
        dosselhost::Click(*ok);
        return true;
    });
    user.Start();
    const dosselhost::RealtimeOutcome outcome =
        Run(dosselhost::RealtimeKind::kInternet, "127.0.0.1:" + std::to_string(peer.TcpPort()), expected);
    unsetenv("QUOVELLA_REALTIME_FEED_KEY");
    EXPECT_TRUE(user.Done()) << user.Failure();
    ASSERT_TRUE(outcome.started) << outcome.failure;
    EXPECT_TRUE(outcome.failure.empty()) << outcome.failure << "\nthe file held:\n"
                                         << Joined(outcome.lines) << "the peer received:\n" << peer.Log();
    EXPECT_NE(peer.Log().find("Password=D-9\\r\\n"), std::string::npos) << peer.Log();
}
