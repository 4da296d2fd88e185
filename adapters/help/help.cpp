/*
 * Turns a help file path plus a command or topic name into an HTML page on disk and hands it to an
 * opener. Both entry points resolve the folder first, then a page below it, and answer 0 as soon
 * as either is missing, so the opener gets a page that was a regular file when checked. They meet
 * in Show, which reads the replaceable opener shared through g_opener under g_mutex.
 */
#include "adapters/help/help.h"

#include "util/nativepath.h"
#include "util/process.h"

#include <algorithm>
#include <mutex>
#include <sys/stat.h>

namespace platform::help {

namespace {

std::mutex g_mutex;
Opener g_opener;

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolveHelpFolder(const std::string& helpFile)
{
    if (helpFile.empty())
        return {};
    std::string native = NativePath(StoredPath(helpFile)).native();
    // Trailing slashes go first, or the last slash would leave an empty title; a lone "/" stays.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (IsFolder(native))
        return native;
    const size_t slash = native.rfind('/');
    const size_t dot = native.rfind('.');
    // The dot must belong to the last name and follow at least one character: "/a.b/help" has no
    // extension and "/x/.chm" no title. Without a slash, npos + 1 wraps to 0, so a bare ".chm" is
    // refused too.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return {};
    // The title alone below the folder found, matched without case as the
    // whole path was.
    const NativePath folder = NativePath::FromNative(slash == std::string::npos ? std::string()
                                                     : slash == 0                ? std::string("/")
                                                                                 : native.substr(0, slash));
    const size_t title = slash == std::string::npos ? 0 : slash + 1;
    // For "/docs/Guide.chm" slash is 5, title 6 and dot 11, so five characters, "Guide", are
    // looked up below "/docs".
    const std::string titled = folder.Below(native.substr(title, dot - title)).native();
    return IsFolder(titled) ? titled : std::string();
}

std::string TopicPage(const std::string& folder, uint32_t command, uintptr_t data)
{
    std::string name;
    if (command == HH_DISPLAY_TOC || command == HH_DISPLAY_TOPIC)
        name = "index.html";
    else if (command == HH_HELP_CONTEXT)
        name = std::to_string(data) + ".html";
    else
        return {};
    if (folder.empty())
        return {};  // no folder: not the root's pages
    // The page's name is found without case, as the folder was.
    const std::string page = NativePath::FromNative(folder).Below(name).native();
    return IsFile(page) ? page : std::string();
}

namespace {
bool Show(const std::string& page);
}  // namespace

intptr_t HtmlHelp(void*, const std::string& helpFile, uint32_t command, uintptr_t data)
{
    const std::string folder = ResolveHelpFolder(helpFile);
    if (folder.empty())
        return 0;
    const std::string page = TopicPage(folder, command, data);
    if (page.empty())
        return 0;
    return Show(page) ? 1 : 0;
}

namespace {

bool Show(const std::string& page)
{
    // The opener is copied under the lock and called after its release, so an opener that itself
    // calls SetOpener does not deadlock on the non-recursive mutex.
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        opener = g_opener;
    }
    return opener ? opener(page) : OpenWithDesktop(page);
}

}  // namespace

intptr_t HtmlHelpTopic(const std::string& helpFileAndTopic)
{
    const size_t split = helpFileAndTopic.find("::");
    if (split == std::string::npos)
        return 0;
    const std::string folder = ResolveHelpFolder(helpFileAndTopic.substr(0, split));
    if (folder.empty())
        return 0;
    std::string topic = helpFileAndTopic.substr(split + 2);
    topic = topic.substr(0, topic.find('#'));
    // Must precede the checks below, so that "\\x" counts as absolute and "a\\..\\b" is split at
    // its "..".
    for (char& c : topic)
        if (c == '\\')
            c = '/';
    if (topic.empty() || topic.front() == '/')
        return 0;
    NativePath page = NativePath::FromNative(folder);
    size_t start = 0;
    // For "a/b.html" (size 8) end is 1, then 8; start becomes 9 and the loop stops. Empty names
    // and "." are skipped, while any ".." refuses the topic, even one that would stay inside the
    // folder.
    while (start <= topic.size()) {
        const size_t end = std::min(topic.find('/', start), topic.size());
        const std::string name = topic.substr(start, end - start);
        if (name == "..")
            return 0;
        if (!name.empty() && name != ".")
            page = page.Below(name);
        start = end + 1;
    }
    if (!IsFile(page.native()))
        return 0;
    return Show(page.native()) ? 1 : 0;
}

Opener SetOpener(Opener opener)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Opener old = std::move(g_opener);
    g_opener = std::move(opener);
    return old;
}

}  // namespace platform::help
