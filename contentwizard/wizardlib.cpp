// libwizard.so's own unit: the library is its core (core/) and the wizards'
// windows (ui/), both linked whole.
#include "contentwizard/wizard_export.h"
