// Export marker of libwizard.so: the content-import record and, later, the
// content wizards' exported classes carry WIZARD_EXPORT; everything else the
// library compiles (its own copies of the foundation and utility libraries)
// stays hidden.
#pragma once

#define WIZARD_EXPORT __attribute__((visibility("default")))
