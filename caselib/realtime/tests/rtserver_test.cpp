#include "caselib/realtime/rtserver.h"
