// XEC-2001's realtime byte stream through its parser (fuzz/cat_stream.h).
#define QV_CAT_ID 19
#include "fuzz/cat_stream.h"
