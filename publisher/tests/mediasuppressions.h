// Leak suppressions for a program test that plays media. Include it in one
// file of the test program.
//
// Qt Multimedia's media integration lives for the process: the GStreamer
// device monitor it starts keeps its PulseAudio and Vulkan providers, and
// GLib keeps what its constructors allocate. The sanitizer's quick stacks
// end in those libraries, so they are named here, for such programs alone.
#pragma once

#include "testsupport/sanitizers.h"

#if QV_HAS_ASAN
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libpulse.so\nleak:libglib-2.0.so\nleak:__vasprintf_internal\n";
}
#endif
