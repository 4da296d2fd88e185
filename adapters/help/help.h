// The program's help: in place of a compiled help file, a folder of HTML
// pages shown in the desktop's browser. A help file path names the folder:
// the folder at that path itself, else the one named by the path without its
// extension ("Help_for_Bundles.chm" -> "Help_for_Bundles"); names are matched
// without regard to case, so "HELP_FOR_BUNDLES.CHM" and
// "Help_for_Bundles.chm" find the same folder. The table of contents is
// "index.html"; a context id n is "<n>.html".
//
// Pages are handed to the desktop opener (util/process.h OpenWithDesktop:
// an argument vector, never a shell). Tests replace the opener.
//
// Threads: any; SetOpener is for tests, while no other thread shows help.
// Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::help {

// Help commands, with the numbers callers pass.
inline constexpr uint32_t HH_DISPLAY_TOPIC = 0;
inline constexpr uint32_t HH_DISPLAY_TOC = 1;
inline constexpr uint32_t HH_HELP_CONTEXT = 15;

// The native folder of pages for a help file path (a stored path); empty
// when there is none.
std::string ResolveHelpFolder(const std::string& helpFile);

// The page a command shows from the folder: index.html for the contents
// (and for HH_DISPLAY_TOPIC), "<data>.html" for a context id; empty for
// another command or a page that does not exist.
std::string TopicPage(const std::string& folder, uint32_t command, uintptr_t data);

// Shows the page; non-zero when it was handed to the browser, 0 when the
// folder or page is missing or the opener refused. owner is not used (the
// browser is a window of its own).
intptr_t HtmlHelp(void* owner, const std::string& helpFile, uint32_t command, uintptr_t data);

// Shows a named page: "<help file>::<page>", the page below the help
// file's folder ("/" or "\\" between its folders; a "#" part is dropped).
// A page that would leave the folder (an absolute name, "..") is not shown.
// Non-zero when it was handed to the browser.
intptr_t HtmlHelpTopic(const std::string& helpFileAndTopic);

// The opener pages go to (OpenWithDesktop unless replaced); answers the
// one before. An empty function puts the desktop opener back.
using Opener = std::function<bool(const std::string& nativePath)>;
Opener SetOpener(Opener opener);

}  // namespace platform::help
