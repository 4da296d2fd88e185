#include "views/wordindexclient.h"

#include "base/sdexception.h"
#include "bundle/bundlemanager.h"
#include "search/wordindexmanager.h"

std::shared_ptr<CSearchSD> WordIndexSearchClient(const std::string& folder, const std::string& id, int kind,
                                                 const std::string& path)
{
    if (id.empty() || kind <= 0)
        return nullptr;
    CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance();
    if (manager == nullptr)
        return nullptr;
    try {
        return manager->GetSearchClientForItem(folder, id, uint32_t(kind), StoredPath(path));
    } catch (CSDException* e) {
        // An index that does not open is, to a find, no client.
        LOG_SD_EXCEPTION(e);
        return nullptr;
    }
}

bool WordIndexBeingBuilt(const std::string& id)
{
    return !id.empty() && CSimpleWordIndexManager::HasInstance() &&
           CSimpleWordIndexManager::GetInstance()->GetItemState(id) == EWordIndexState::kBuilding;
}

std::shared_ptr<CSearchSD> BundleExhibitSearchClient(const std::string& id, int kind)
{
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    if (bundles == nullptr || id.empty())
        return nullptr;
    const std::string working = bundles->GetWorkingFolder();
    if (working.empty())
        return nullptr;
    return WordIndexSearchClient(working + "\\SearchFiles", id, kind, bundles->GetExhibitFilePath(CContentId(0, id)));
}
