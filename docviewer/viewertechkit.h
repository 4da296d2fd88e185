// The one process-wide binding to the document viewer kit: its viewer
// library is not linked but loaded at run time (dlopen) from the folder of
// the program, the kit's data-access layer initialised (DAInit) on the first
// use and de-initialised when the last user lets go. Everything that needs
// the kit (the native document window, the page table, the exports) takes a
// use here first; start-up holds one for the life of the process.
//
// The kit's data-access layer comes with the viewer library (which links
// it): DAInit and DADeInit are looked up in the loaded library, so programs
// and tests that never show a native document link no kit. No window can
// open while DAInit runs on this platform (the kit opens none), so no guard
// against its windows is installed. DADeInit runs before the library is
// unloaded, since it lives in that library's dependencies.
//
// A failed acquisition takes no use; the count never goes below zero, so a
// release without a use unloads nothing and steals no other user's use.
//
// Threads: the user-interface thread only; no lock.
#pragma once

#include "adapters/docview/viewerkit.h"

#include <cstdint>
#include <string>

// The viewer library's file name in the program folder.
inline constexpr const char* kViewerKitLibraryName = "libsccvw.so";

// How the last attempt to load the kit went.
enum class EViewerKitLoad {
    kLoaded = 0,
    kNotTried,            // no acquisition yet
    kLibraryMissing,      // no file of that name in the folder
    kLibraryNotLoadable,  // there, but dlopen refused it (see the log)
    kNoDataAccess,        // the library lacks DAInit or DADeInit
    kInitFailed,          // DAInit answered a kit error (GetViewerKitInitCode)
};

// Makes sure the kit is loaded and initialised and takes one use. True when
// the kit is loaded after the call; false (logged) leaves the count as it
// was, and the next acquisition tries again.
bool AcquireViewerKit();
// Gives one use back; the last one de-initialises and unloads the kit.
void ReleaseViewerKit();
// Loads the viewer library from the folder (with or without a trailing
// separator); the dlopen handle, or null (the reason in
// GetViewerKitLoadResult). Acquisitions give the program folder
// (GetProgramFolder, util/process.h).
void* LoadViewerKit(const std::string& folder);

int ViewerKitUseCount();
bool IsViewerKitLoaded();
EViewerKitLoad GetViewerKitLoadResult();
// DAInit's answer in the last acquisition that loaded the library.
uint32_t GetViewerKitInitCode();

// The earlier names of the acquisition and release.
inline bool LoadViewerTechKit()
{
    return AcquireViewerKit();
}
inline void ReleaseViewerTechKit()
{
    ReleaseViewerKit();
}
inline int ViewerTechKitUseCount()
{
    return ViewerKitUseCount();
}
inline bool IsViewerTechKitLoaded()
{
    return IsViewerKitLoaded();
}

// The loaded kit's window calls (the viewer "SCCVIEWER" through its C
// interface, looked up by name when the library loads); null while no kit
// is loaded or when the library lacks one of them. A table installed by CVTScopedWindowFunctions
// is answered instead, loaded kit or not.
const SViewerKitWindowFunctions* GetViewerKitWindowFunctions();

// Test seam: while one lives, GetViewerKitWindowFunctions answers the given
// table (a fake viewer's), which must outlive it.
class CVTScopedWindowFunctions {
public:
    explicit CVTScopedWindowFunctions(const SViewerKitWindowFunctions* functions);
    ~CVTScopedWindowFunctions();
    CVTScopedWindowFunctions(const CVTScopedWindowFunctions&) = delete;
    CVTScopedWindowFunctions& operator=(const CVTScopedWindowFunctions&) = delete;

private:
    const SViewerKitWindowFunctions* m_previous;
};

// Test seam: while one lives, acquisitions look for the library in the
// given folder instead of the program's.
class CVTScopedKitFolder {
public:
    explicit CVTScopedKitFolder(std::string folder);
    ~CVTScopedKitFolder();
    CVTScopedKitFolder(const CVTScopedKitFolder&) = delete;
    CVTScopedKitFolder& operator=(const CVTScopedKitFolder&) = delete;

private:
    std::string m_previous;
    bool m_bHadPrevious;
};
