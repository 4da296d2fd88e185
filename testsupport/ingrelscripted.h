// A scripted wizard for the import library's contract tests: a module
// (libingrel_scripted.so) that links libingrel.so and puts, through its
// seam, a bundle-building wizard in place of the real one. The wizard has
// no window, but behaves as the real one does at the boundary: its window
// "exists" from Create until the run ends or the wizard is destroyed, and
// going sends notification 130 (from inside the clean-up call when the
// window still exists); a run reads the aux data, validates in update
// mode, hands its sources over and then hides (24) and goes (130).
//
// The host loads it with dlopen after the library and finds the functions
// below with dlsym (CIngrelHost does both).
#pragma once

#include "import/tximpexports.h"

#include <string>
#include <vector>

struct SIngrelScript {
    bool failCreate = false;  // the window goes again inside Create
    int32_t sources = 1;      // records handed to add-sources
    std::string sourcePath = "/scripted/source.ptx";
};

// What the last run saw.
struct SIngrelScriptRun {
    int32_t auxRead = -1;    // the aux reader's answer, -1 when not called
    int32_t validated = -1;  // the validate answer, -1 when not called
    int32_t added = -1;      // the add-sources answer, -1 when not called
    std::vector<std::string> statuses;  // each record's status after add-sources
    uintptr_t auxWord = 0;   // the second word given to the aux reader
};

extern "C" {
// Installs the scripted wizard (none: the real one again).
using IngrelScriptInstallFn = void (*)(const SIngrelScript* script);
// Scripted wizards alive.
using IngrelScriptAliveFn = int32_t (*)();
// Plays a run of the wizard behind the handle; false when it is not one.
using IngrelScriptRunFn = bool (*)(TXImportWizardHandle wizard, SIngrelScriptRun* seen);
}
