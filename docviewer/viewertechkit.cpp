/*
 * Keeps one reference-counted load of the viewer library, with its state in a single static
 * object. The first AcquireViewerKit loads the library, finds and runs DAInit and looks up the
 * window calls; later ones only raise the count. Each successful acquisition has to be matched by
 * one ReleaseViewerKit, and the last of these runs DADeInit before it closes the library. The two
 * scope classes swap entries of the same state and put them back when they end.
 */
#include "docviewer/viewertechkit.h"

#include "base/sdlogger.h"
#include "adapters/docview/docviewkit.h"
#include "util/process.h"

#include <cerrno>
#include <dlfcn.h>
#include <optional>
#include <sys/stat.h>

namespace {

using KitCall = uint32_t (*)();

struct SKitState {
    void* module = nullptr;
    KitCall deInit = nullptr;
    int uses = 0;
    SViewerKitWindowFunctions window{};
    bool hasWindow = false;
    const SViewerKitWindowFunctions* installed = nullptr;  // the test seam's
    EViewerKitLoad result = EViewerKitLoad::kNotTried;
    uint32_t initCode = kKitOk;
    std::optional<std::string> folder;  // the test seam's
};

SKitState& State()
{
    static SKitState state;
    return state;
}

}  // namespace

// Takes no use and does not touch State().module, so a direct caller owns the handle and has to
// dlclose it. One trailing separator is dropped: "/opt/app/" and "/opt/app" both give
// "/opt/app/libsccvw.so".
void* LoadViewerKit(const std::string& folder)
{
    std::string path = folder;
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    path += "/";
    path += kViewerKitLibraryName;

    // Checked ahead of dlopen, which answers null for an absent file and an unloadable one alike;
    // the load result keeps the two apart.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        State().result = EViewerKitLoad::kLibraryMissing;
        SDLogPPWarnF("The viewer kit %s is missing (errno %d).", path.c_str(), errno);
        return nullptr;
    }
    // The kit's companion libraries are found through its own run path, not
    // the default search path.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        State().result = EViewerKitLoad::kLibraryNotLoadable;
        const char* reason = ::dlerror();
        SDLogPPErrorF("The viewer kit %s did not load: %s", path.c_str(), reason ? reason : "");
        return nullptr;
    }
    return module;
}

bool AcquireViewerKit()
{
    SKitState& s = State();
    if (s.module != nullptr) {
        ++s.uses;
        return true;
    }
    void* module = LoadViewerKit(s.folder ? *s.folder : GetProgramFolder());
    if (module == nullptr)
        return false;

    auto init = reinterpret_cast<KitCall>(::dlsym(module, "DAInit"));
    auto deInit = reinterpret_cast<KitCall>(::dlsym(module, "DADeInit"));
    if (init == nullptr || deInit == nullptr) {
        s.result = EViewerKitLoad::kNoDataAccess;
        SDLogPPError("The viewer kit has no data-access calls (DAInit, DADeInit).");
        ::dlclose(module);
        return false;
    }
    s.initCode = init();
    if (s.initCode != kKitOk) {
        // A kit that cannot initialise answers nothing else either.
        s.result = EViewerKitLoad::kInitFailed;
        SDLogPPErrorF("The viewer kit did not initialise (DAInit answered %u).", s.initCode);
        ::dlclose(module);
        return false;
    }
    // Stored only after DAInit succeeded. Every failure above closes the handle and leaves module
    // null, so the next acquisition starts from the beginning.
    s.module = module;
    s.deInit = deInit;
    // A kit without the window half still serves the exports.
    s.window.createWindow = reinterpret_cast<decltype(s.window.createWindow)>(::dlsym(module, "SccVwCreateWindow"));
    s.window.sendMessage = reinterpret_cast<decltype(s.window.sendMessage)>(::dlsym(module, "SccVwSendMessage"));
    s.window.widget = reinterpret_cast<decltype(s.window.widget)>(::dlsym(module, "SccVwWidget"));
    s.window.displayWidget = reinterpret_cast<decltype(s.window.displayWidget)>(::dlsym(module, "SccVwDisplayWidget"));
    s.window.destroyWindow = reinterpret_cast<decltype(s.window.destroyWindow)>(::dlsym(module, "SccVwDestroyWindow"));
    s.hasWindow = s.window.createWindow && s.window.sendMessage && s.window.widget && s.window.displayWidget &&
                  s.window.destroyWindow;
    s.result = EViewerKitLoad::kLoaded;
    s.uses = 1;
    return true;
}

// With two uses the first call only lowers the count to 1; the second reaches 0 and unloads. A
// call without a use takes the count to -1, which is set back to 0 before the null module ends it.
void ReleaseViewerKit()
{
    SKitState& s = State();
    --s.uses;
    if (s.uses >= 1)
        return;
    s.uses = 0;
    if (s.module == nullptr)
        return;
    (void)s.deInit();  // the kit is unloaded next whatever its shutdown answers; no one holds it to tell
    ::dlclose(s.module);
    s.module = nullptr;
    s.deInit = nullptr;
    // These pointers lead into the library just closed, so they are cleared along with hasWindow.
    s.window = SViewerKitWindowFunctions{};
    s.hasWindow = false;
}

const SViewerKitWindowFunctions* GetViewerKitWindowFunctions()
{
    SKitState& s = State();
    if (s.installed != nullptr)
        return s.installed;
    return s.module != nullptr && s.hasWindow ? &s.window : nullptr;
}

CVTScopedWindowFunctions::CVTScopedWindowFunctions(const SViewerKitWindowFunctions* functions)
    : m_previous(State().installed)
{
    State().installed = functions;
}

CVTScopedWindowFunctions::~CVTScopedWindowFunctions()
{
    State().installed = m_previous;
}

int ViewerKitUseCount()
{
    return State().uses;
}

bool IsViewerKitLoaded()
{
    return State().module != nullptr;
}

// Tells of the last attempt, not of the present: after the final release it still answers kLoaded.
// IsViewerKitLoaded answers whether the kit is there now.
EViewerKitLoad GetViewerKitLoadResult()
{
    return State().result;
}

uint32_t GetViewerKitInitCode()
{
    return State().initCode;
}

// The folder counts only when an acquisition really loads the library; while the kit is loaded it
// is not consulted. The flag tells "no folder set" from an empty one, which m_previous alone
// cannot. Nested scopes have to end in reverse order.
CVTScopedKitFolder::CVTScopedKitFolder(std::string folder)
    : m_previous(State().folder.value_or(std::string())), m_bHadPrevious(State().folder.has_value())
{
    State().folder = std::move(folder);
}

CVTScopedKitFolder::~CVTScopedKitFolder()
{
    if (m_bHadPrevious)
        State().folder = m_previous;
    else
        State().folder.reset();
}
