#include "txview/txentrydata.h"

// Out of line, so that the records' type information has one home.
CEntryTypes::~CEntryTypes() = default;
