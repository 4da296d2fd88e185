// The import's annotation data, CPtfData, with its two indexes of the
// annotations by absolute start and end line (import/txannotation.h, where
// the source record that carries it can see it).
#pragma once

#include "import/converters/converters.h"
#include "import/txannotation.h"
