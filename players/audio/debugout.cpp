#include "players/audio/debugout.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sonwell {

namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_watcher;
} // namespace

void DebugOutput(const char* text)
{
    std::lock_guard<std::mutex> hold(g_mutex);
    if (g_watcher)
        g_watcher(text);
    else if (std::getenv("QUOVELLA_DEBUG_OUTPUT"))
        std::fputs(text, stderr);
}

void SetDebugWatcher(std::function<void(const std::string&)> watcher)
{
    std::lock_guard<std::mutex> hold(g_mutex);
    g_watcher = std::move(watcher);
}

} // namespace sonwell
