// The library's debug output: single lines for whoever watches, never the
// application's log. Nothing is shown unless a watcher is installed or the
// variable QUOVELLA_DEBUG_OUTPUT is set (then the lines go to standard
// error). Threads: any.
#pragma once

#include <functional>
#include <string>

namespace sonwell {

void DebugOutput(const char* text);

// Installs a watcher of every line (empty: none); for tests.
void SetDebugWatcher(std::function<void(const std::string&)> watcher);

} // namespace sonwell
