// libwizard.so's own unit: the library is its core (core/, linked whole)
// and, later, the wizards' windows.
#include "contentwizard/wizard_export.h"
