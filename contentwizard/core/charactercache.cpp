/*
 * Hands name splitting to the global ParseNameString, with a callback that sends lines to Log.
 */
#include "contentwizard/core/charactercache.h"

#include "util/parsenamestring.h"

void ICharacterCache::ParseNameString(const QVFC::LString& name, QVFC::LString& firstName, QVFC::LString& lastName)
{
    ::ParseNameString(name, firstName, lastName, [this](const std::string& line) { Log(line); });
}
