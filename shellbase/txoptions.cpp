/*
 * Ties the members of two option records to named values in the settings store. Save and Load pass
 * the location to the base first, then hand a list of names and member addresses to the shared
 * field writer or reader. A member absent from these lists is not stored.
 */
#include "shellbase/txoptions.h"

bool CTXOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    return WriteFields({{"UseThemeIfPresent", &UseThemeIfPresent},
                        {"DrawRules", &DrawRules},
                        {"Bolding", &Bolding},
                        {"CopyNums", &CopyNums},
                        {"CopyCite", &CopyCite},
                        {"ShowTimestamps", &ShowTimestamps}});
}

bool CTXOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields({{"DrawRules", &DrawRules},
                {"Bolding", &Bolding},
                {"CopyNums", &CopyNums},
                {"CopyCite", &CopyCite},
                {"ShowTimestamps", &ShowTimestamps},
                {"UseThemeIfPresent", &UseThemeIfPresent}});
    // True even when values were missing; their members keep what they held before.
    return true;
}

void CTXOptions::SetFrom(const CTXDisplaySettings* settings)
{
    // Null keeps the current members.
    if (!settings)
        return;
    Bolding = settings->boldingMode;
    ShowTimestamps = settings->showTimestamps;
    ColloquyBold = settings->colloquyBold;
    UnsavedFlag1 = settings->flag1;
    UnsavedFlag2 = settings->flag2;
}

COptionRecord::Fields CWIOptions::AllFields()
{
    // One list serves both saving and loading, so names and order cannot drift apart. It points
    // into this object and must not outlive it. The path also carries its length limit.
    return {{"AutoExclude", &AutoExclude},
            {"DisplayExcludeMsg", &DisplayExcludeMsg},
            {"DisplayLeft", &DisplayLeft},
            {"ExcludeCommon", &ExcludeCommon},
            {"CommonPath", &CommonPath, kCommonPathChars}};
}

bool CWIOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    return WriteFields(AllFields());
}

bool CWIOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(AllFields());
    return true;
}
