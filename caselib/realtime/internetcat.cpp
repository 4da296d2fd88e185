#include "caselib/realtime/catmgr.h"

LCatSystem* MakeInternetCatSystem(CatSystemMgrClass*)
{
    return nullptr;
}

void MarkDepositionKnown(LCatSystem*) {}
