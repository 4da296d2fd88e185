/*
 * Runs one live realtime session from the command line and reports the lines it produced.
 * RealtimeMain turns its arguments into a feed kind, writes the matching connection profile to the
 * user's settings, then hands over to RunRealtimeSession. That function drives the library's
 * singleton controller, pumps Qt events so the feed can progress, and rereads the realtime file on
 * each pass. The settings store and the realtime file are the only channels between the steps, so
 * the profile has to be written before the session starts.
 */
#include "testsupport/dosselhost/realtimeroad.h"

#include "caselib/realtime/rtcontroller.h"

#include <QApplication>
#include <QEventLoop>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace dosselhost {
namespace {

// Below the case library's settings key: "SOFTWARE\Quovella\Harl
// Quovella\Realtime Connection".
constexpr const char* kConnectionKey = "Realtime Connection";
constexpr const char* kAsciiCatSystem = "5";
constexpr char kLineEnd = '\xFB';
constexpr char kPageMark = '\f';
constexpr size_t kPageMarkSize = 5;

}  // namespace

// The match is exact and case-sensitive; RealtimeMain answers an empty result with its usage text.
std::optional<RealtimeKind> RealtimeKindOf(const std::string& name)
{
    if (name == "serial")
        return RealtimeKind::kSerial;
    if (name == "file")
        return RealtimeKind::kTextFile;
    if (name == "simulation")
        return RealtimeKind::kSimulation;
    if (name == "internet")
        return RealtimeKind::kInternet;
    return std::nullopt;
}

bool WriteRealtimeProfile(SettingsStore& store, RealtimeKind kind, const std::string& source, std::string& error)
{
    const std::string key = kConnectionKey;
    bool ok = true;
    // An empty sub writes to the connection key itself, while "Serial" writes to "Realtime
    // Connection\Serial". Once a write fails, ok stays false and the && skips the remaining ones;
    // values already stored are not rolled back.
    auto put = [&](const std::string& sub, const char* name, const std::string& text) {
        ok = ok && store.PutString(sub.empty() ? key : key + "\\" + sub, name, text);
    };
    switch (kind) {
    case RealtimeKind::kSerial:
        put("", "Current", "Serial");
        put("Serial", "CatSystemID", kAsciiCatSystem);
        put("Serial", "SerialPort", source);
        put("Serial", "BaudRate", "9600");
        put("Serial", "LogInput", "0");
        break;
    case RealtimeKind::kTextFile:
        put("", "Current", "File");
        put("File", "CatSystemID", kAsciiCatSystem);
        put("File", "FilePath", source);
        break;
    case RealtimeKind::kSimulation:
        put("", "Current", "Simulation");
        put("Simulation", "FilePath", source);
        break;
    case RealtimeKind::kInternet: {
        // HOST:PORT, the server road's port; the direct feed talks UDP to
        // the same host.
        const size_t colon = source.rfind(':');
        put("", "Current", "Internet");
        put("Internet", "HostAddress", source.substr(0, colon));
        // "host:8443" splits into "host" and "8443". Without a colon, substr(0, npos) above keeps
        // the whole source as the host and the port falls back to 443.
        put("Internet", "HostPort", colon == std::string::npos ? "443" : source.substr(colon + 1));
        break;
    }
    }
    if (!ok)
        error = "the connection profile could not be written to " + store.File();
    return ok;
}

std::string CaseLibraryFolder()
{
    Dl_info info{};
    // dladdr finds the loaded object that contains the address of a library function, so no path
    // has to be configured.
    if (dladdr(reinterpret_cast<void*>(&CQVRealTimeUICtlr::GetInstance), &info) == 0 || !info.dli_fname)
        return {};
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

std::vector<std::string> ReadRealtimeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty and gives no lines, so polling may begin before
    // the file exists. The extra parentheses stop this from parsing as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] == kPageMark) {
            // Marks are recognised only where a line would start; a form feed further in stays
            // part of the text. A mark cut short at the end of the file moves the position past
            // the size, which ends the loop.
            at += kPageMarkSize;
            continue;
        }
        const size_t end = bytes.find(kLineEnd, at);
        if (end == std::string::npos)
            break;  // a line still being written
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string RealtimeOutcome::Text() const
{
    std::string text;
    for (const std::string& line : lines)
        text += "line: " + line + "\n";
    if (!failure.empty())
        text += "failure: " + failure + "\n";
    return text;
}

RealtimeOutcome RunRealtimeSession(RealtimeKind kind, const std::string& rtxPath,
                                   const std::function<bool(const std::vector<std::string>&)>& done, int seconds)
{
    RealtimeOutcome outcome;
    CQVRealTimeUICtlr* ctlr = CQVRealTimeUICtlr::GetInstance();
    outcome.started = ctlr->StartLiveSession({1, "{0f1e2d3c-0000-4000-8000-000000000001}"}, rtxPath);
    // On this path the controller is still released, but EndLiveSession is not called because no
    // session began.
    if (!outcome.started) {
        outcome.failure = "the session could not start on " + rtxPath;
        (void)ctlr->DeInitialize();
        return outcome;
    }
    // A failure here skips the polling loop, yet the final read and the normal shutdown below
    // still run.
    if (kind == RealtimeKind::kInternet && !ctlr->GetCatMgr()->ConnectUDP())
        outcome.failure = "the internet feed did not connect";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (outcome.failure.empty() && std::chrono::steady_clock::now() < deadline) {
        // The library's timer fires only while events are processed, so this call is what moves
        // the feed along. It needs the application object to exist already.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        outcome.lines = ReadRealtimeFile(rtxPath);
        if (done && done(outcome.lines))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Picks up lines written since the last poll, and fills the outcome when the loop never ran.
    outcome.lines = ReadRealtimeFile(rtxPath);
    // The predicate is asked again on the final lines, so it must tolerate repeated calls. An
    // empty one means running for the full time without a failure.
    if (outcome.failure.empty() && done && !done(outcome.lines))
        outcome.failure = "the lines did not arrive within " + std::to_string(seconds) + " s";
    ctlr->EndLiveSession(rtxPath);
    (void)ctlr->DeInitialize();
    return outcome;
}

int RealtimeMain(int argc, char** argv)
{
    std::optional<RealtimeKind> kind = argc == 6 ? RealtimeKindOf(argv[2]) : std::nullopt;
    if (!kind) {
        std::fputs("usage: dosselhost --realtime serial|file|simulation|internet SOURCE RTXPATH SECONDS\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    SettingsStore store = SettingsStore::OfEnvironment();
    std::string error;
    if (!WriteRealtimeProfile(store, *kind, argv[3], error)) {
        std::fprintf(stderr, "dosselhost: %s\n", error.c_str());
        return 1;
    }
    // With no predicate the session lasts the whole period. Text that is not a number becomes 0,
    // which leaves just the final read.
    const RealtimeOutcome outcome = RunRealtimeSession(*kind, argv[4], {}, std::atoi(argv[5]));
    std::fputs(outcome.Text().c_str(), stdout);
    // The status depends on the start alone; a later failure appears only in the printed text.
    return outcome.started ? 0 : 1;
}

}  // namespace dosselhost
