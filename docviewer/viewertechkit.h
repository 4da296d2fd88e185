// The document viewer kit's process-wide hold: loaded at start-up, released
// at exit. No viewer kit is loaded on this platform yet: the hold only
// counts, so start-up and shut-down keep their order and a page that asks
// whether the kit is there hears no.
//
// Threads: the user-interface thread.
#pragma once

// Adds a use; answers whether the kit is loaded.
bool LoadViewerTechKit();
// Drops a use; at zero or less the kit is freed and the count reset to 0.
void ReleaseViewerTechKit();
int ViewerTechKitUseCount();
bool IsViewerTechKitLoaded();
