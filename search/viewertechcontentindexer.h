// The content indexer of native documents belongs to the native document
// viewer; the word index's native indexer source reaches it through here.
#pragma once

#include "docviewer/viewertechcontentindexer.h"
