#include "docviewer/viewertechkit.h"

namespace {
int g_nUses = 0;
bool g_bLoaded = false;  // stays false: no kit on this platform
}  // namespace

bool LoadViewerTechKit()
{
    ++g_nUses;
    return g_bLoaded;
}

void ReleaseViewerTechKit()
{
    --g_nUses;
    if (g_nUses <= 0) {
        g_bLoaded = false;
        g_nUses = 0;
    }
}

int ViewerTechKitUseCount()
{
    return g_nUses;
}

bool IsViewerTechKitLoaded()
{
    return g_bLoaded;
}
