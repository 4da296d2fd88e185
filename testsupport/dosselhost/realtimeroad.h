// The realtime road of the case library's host: one live session on a
// realtime file of the host's choosing, its CAT feed named by the user's
// connection profile (a serial line, a growing text file, the simulation,
// the internet feed), polled by the library's own timer while the host
// runs its event loop, the lines read back from the realtime file.
//
// The host writes the profile into the user's settings as the connection
// dialog stores it, and starts and ends the session through the controller
// the library exports; it installs nothing of its own. For the internet
// feed the host starts the feed's direct connection, as the server road
// does when it does not carry the transcript; the deposition prompt is the
// library's, answered by the user.
//
// Failures: the profile writer answers false with the reason; a session
// that cannot start says so in its outcome. Nothing throws.
#pragma once

#include "testsupport/dosselhost/hostkit.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dosselhost {

enum class RealtimeKind { kSerial, kTextFile, kSimulation, kInternet };

// "serial", "file", "simulation" or "internet".
std::optional<RealtimeKind> RealtimeKindOf(const std::string& name);

// The current profile and its kind's values below the realtime connection
// key: source is the serial device, the text file, the simulation file or
// the realtime server as HOST:PORT (the server road's port; the internet
// feed's datagrams go to the same host). Serial and text-file feeds are ASCII CAT
// streams (CAT system 5).
bool WriteRealtimeProfile(SettingsStore& store, RealtimeKind kind, const std::string& source, std::string& error);

// The folder of the library the host loaded (where its simulation ships).
std::string CaseLibraryFolder();

struct RealtimeOutcome {
    bool started = false;
    std::string failure;
    // What the realtime file held at the end: every line as it was written
    // (each revision of a line is a line of the file), page marks left out.
    std::vector<std::string> lines;
    // One "line: text" a line, then the failure if any.
    std::string Text() const;
};

// The realtime file's lines as the file keeps them (text and byte 251;
// a page mark is a form feed and four characters).
std::vector<std::string> ReadRealtimeFile(const std::string& path);

// Runs one session on rtxPath (a ".rtx" path) until done(lines) holds or
// seconds pass, then ends it and lets the controller's realtime pieces go.
RealtimeOutcome RunRealtimeSession(RealtimeKind kind, const std::string& rtxPath,
                                   const std::function<bool(const std::vector<std::string>&)>& done, int seconds);

// dosselhost --realtime KIND SOURCE RTXPATH SECONDS: the profile written,
// the session run for the seconds, its lines printed.
int RealtimeMain(int argc, char** argv);

}  // namespace dosselhost
