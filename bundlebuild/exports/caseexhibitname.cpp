/*
 * Repairs exhibit names in place, so that file names can be built from auxData.Name afterwards; a
 * usable name is left as it is.
 */
#include "bundlebuild/exports/caseexhibitname.h"

#include "bundle/bundleevents.h"
#include "bundle/pubbundle.h"

void NameCaseExhibits(CCaseExhibitList& exhibits, const CPubBundle* bundle)
{
    for (const auto& exhibit : exhibits) {
        const std::string& name = exhibit->auxData.Name;
        if (!name.empty() && name != "." && name != "..")
            continue;
        exhibit->auxData.Name.clear();
        CPubBundleExhibit record;
        if (bundle != nullptr && bundle->GetExhibit(CContentId(-1, exhibit->strId), record))
            exhibit->auxData.Name = record.strExhibitTitle;
        // The record's title can itself be empty or a folder step, so the same test runs again
        // before the id is used.
        if (exhibit->auxData.Name.empty() || exhibit->auxData.Name == "." || exhibit->auxData.Name == "..")
            exhibit->auxData.Name = exhibit->strId;
    }
}
