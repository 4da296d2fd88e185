#include "image/plugins.h"

// Not yet built: registers nothing, so the format stays unknown.
void PDFInit(Plugin*, int) {}
