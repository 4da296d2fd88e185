#include "caselib/realtime/rtmsgmgr.h"
