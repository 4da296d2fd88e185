#include "caselib/reports/reportsearchobject.h"

#include "base/sdlogger.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/datagroupmanager.h"
#include "caselib/reports/wordindexmanager.h"

namespace bnd {

std::shared_ptr<CSearchSD> GetReportSearchObject()
{
    auto registry = ::GetObjectRegistry();
    auto manager =
        std::dynamic_pointer_cast<IWordIndexManager>(registry->GetRegisteredObject(ObjReg::TypeId(typeid(IWordIndexManager))));
    if (!manager)
        return {};
    try {
        return manager->GetSearchClient();
    } catch (...) {
        // An index that cannot be opened means no search object; the
        // caller logs that.
        return {};
    }
}

ISendGroupEvent* GetReportGroupEventSender()
{
    auto registry = ::GetObjectRegistry();
    auto manager = std::dynamic_pointer_cast<IDataGroupManager>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IDataGroupManager))));
    // The registry keeps the manager alive while the case is open.
    return manager.get();
}

}  // namespace bnd
