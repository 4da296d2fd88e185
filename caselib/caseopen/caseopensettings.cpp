/*
 * Reads the stored list order of the case page and turns its word into a mode, ignoring letter
 * case.
 */
#include "caselib/caseopen/caseopensettings.h"

#include <strings.h>

bool CCaseOpenDlgSettings::Load(const char* location)
{
    CDrxSettings::Load(location);
    GetString("ListMode", m_strListMode, "Alpha", 256);
    return true;
}

CCaseOpenDlgSettings::ESortMode CCaseOpenDlgSettings::ModeOf(const std::string& word)
{
    if (strcasecmp(word.c_str(), "Repos") == 0)
        return ecRepos;
    if (strcasecmp(word.c_str(), "Matter") == 0)
        return ecMatter;
    if (strcasecmp(word.c_str(), "MyCases") == 0)
        return ecMyCases;
    // An empty or unknown word ends here.
    return ecAlpha;
}
