// Feeds arbitrary bytes as a stored path to the path parser and the native
// path conversion, and checks the invariants the rest of the system leans
// on: the parts put back together give a path that parses to the same
// parts, the split never loses the root, and NativePath never yields a
// backslash or a doubled separator.
#include "util/cmdline.h"
#include "util/nativepath.h"
#include "util/xfilename.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);

    XFileName name(text);
    const std::string full = name.GetFullPath();
    // A path that holds its own root in front.
    if (full.compare(0, name.GetRoot().size(), name.GetRoot()) != 0) {
        std::abort();
    }
    (void)name.GetDirectory();
    (void)name.GetFolder();
    (void)name.GetPathWithoutExtension();
    (void)name.IsValid();
    (void)name.IsValidUNC();
    (void)name.IsRootDirectory();
    const int depth = name.GetDepth();
    for (int i = 0; i <= depth && i < 64; ++i) {
        (void)name.GetComponent(i);
    }

    // Parsing settles: a rebuild of a rebuilt path never gets longer (a
    // trailing separator, or an extension without a title, is dropped; a
    // slash may become the object's separator) and reaches a text that
    // rebuilds to itself.
    std::string current = full;
    bool settled = false;
    for (size_t round = 0; round < 2 * full.size() + 4 && !settled; ++round) {
        XFileName again(current);
        again.SetTitle(again.GetTitle());
        const std::string next = again.GetFullPath();
        settled = next == current;
        if (next.size() > current.size()) {
            std::abort();
        }
        current = next;
    }
    if (!settled) {
        std::abort();
    }

    XFileName appended(text);
    appended.AppendPath("sub\\x.dat");
    (void)appended.GetFullPath();

    std::string collapsed = text;
    CollapseDoubleBackslashes(collapsed);
    if (collapsed.size() > text.size()) {
        std::abort();
    }

    // Only names that cannot exist: the conversion must not walk the disk
    // at random, so a prefix keeps the path in a folder that is not there.
    const std::string native = NativePath(StoredPath("/nonexistent-fuzz-root/" + text)).native();
    if (native.find('\\') != std::string::npos) {
        std::abort();
    }
    if (native.find("//") != std::string::npos) {
        std::abort();
    }
    if (!IsValidUtf8(native)) {
        std::abort();
    }

    const auto args = SplitCommandLine(text);
    for (const std::string& a : args) {
        const std::string line = "p " + QuoteCommandLineArgument(a);
        const auto back = SplitCommandLine(line);
        if (back.size() != 2 || back[1] != a) {
            std::abort();
        }
    }
    return 0;
}
