// The annotation records live with the import source record.
#pragma once

#include "import/txannotations.h"
