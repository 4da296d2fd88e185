#include "bundlebuild/docctlr.h"

#include "base/instanceslot.h"
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/buildservices.h"

#include <memory>

namespace cui {

namespace {

TInstanceSlot<CPubDocController>& DocInstance()
{
    static TInstanceSlot<CPubDocController> slot;
    return slot;
}

TInstanceSlot<CPubDocUIController>& DocUIInstance()
{
    static TInstanceSlot<CPubDocUIController> slot;
    return slot;
}

constexpr int32_t kDocumentDataType = 1;
constexpr uint32_t kAllAuxGroups = 0xFFFFFFFF;

}  // namespace

// ---------------------------------------------------------------- documents

CPubDocController::CPubDocController() = default;
CPubDocController::~CPubDocController() = default;

CPubDocController* CPubDocController::GetInstance()
{
    return DocInstance().GetOrMake([] {
        std::unique_ptr<CPubDocController> made(new CPubDocController());
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CPubDocController::DestroyInstance()
{
    if (CPubDocController* instance = DocInstance().Get()) {
        instance->DeInitialize();
        DocInstance().Destroy();
    }
}

bool CPubDocController::Initialize()
{
    SDLOG_DEBUG("CPubDocController Initialized");
    return true;
}

bool CPubDocController::DeInitialize()
{
    SDLOG_DEBUG("CPubDocController DeInitialized");
    return true;
}

bool CPubDocController::GetDocumentPath(const CContentId& id, std::string& path)
{
    SDLOG_DEBUG("bool CPubDocController::GetDocumentPath(const CContentId&, std::string&)");
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const CPubBundle* bundle = manager ? manager->FindCurrentBundle() : nullptr;
    CPubBundleExhibit exhibit;
    if (bundle == nullptr || !bundle->GetExhibit(id, exhibit))
        return false;
    path = manager->GetExhibitFilePath(id);
    return !path.empty();
}

bool CPubDocController::GetDocumentData(CDocumentData& data, const std::string& pexPath)
{
    SDLOG_DEBUG("bool CPubDocController::GetDocumentData(CDocumentData&, const std::string&)");
    try {
        std::unique_ptr<CPEXFile> file = CPEXFileFactory::OpenPEXFile(pexPath);
        if (!file)
            return false;
        CPexAuxData aux;
        const bool read = file->ReadAuxData(&aux, kAllAuxGroups);
        file->Close();
        if (!read)
            return false;
        data.strGuid = aux.GUID;
        data.strTitle = aux.Name;
        data.strType = aux.Type;
        data.strAuthor = aux.Author;
        data.strRecipient = aux.Recipient;
        data.strBatesStart = aux.BatesStart;
        data.strBatesEnd = aux.BatesEnd;
        data.bOcr = aux.HasOcr;
        data.bIsImage = aux.IsImage;
        data.nId = 0;
        COleDateTime date;
        if (aux.HasDateTime && aux.DateTime.GetStatus() == COleDateTime::valid)
            date.SetDate(aux.DateTime.GetYear(), aux.DateTime.GetMonth(), aux.DateTime.GetDay());
        else {
            date.SetDate(-1, -1, -1);
            date.SetStatus(COleDateTime::invalid);
        }
        data.date = date;
        return true;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLOG_WARN(e->GetError() + " in bool CPubDocController::GetDocumentData(CDocumentData&, const std::string&)");
        return false;
    }
}

bool CPubDocController::GetDocument(const CContentId& id, CDocumentData& data)
{
    SDLOG_DEBUG("bool CPubDocController::GetDocument(const CContentId&, CDocumentData&)");
    std::string path;
    return GetDocumentPath(id, path) && GetDocumentData(data, path);
}

bool CPubDocController::GetDocument(const CContentId& id, int32_t dataType, CDocumentData& data)
{
    return dataType == kDocumentDataType && GetDocument(id, data);
}

bool CPubDocController::SetDocumentData(const CDocumentData&, const std::string&)
{
    RaiseNotInThisBuild("Changing a document's properties", "cui::CPubDocController::SetDocumentData");
}

bool CPubDocController::AddNew(const CContentId&, const CDocumentData&, bool)
{
    RaiseNotInThisBuild("Adding a document to the bundle", "cui::CPubDocController::AddNew");
}

bool CPubDocController::Modify(const CContentId&, const CDocumentData&, int32_t)
{
    RaiseNotInThisBuild("Changing a document's properties", "cui::CPubDocController::Modify");
}

bool CPubDocController::Delete(const CContentId&, int32_t)
{
    RaiseNotInThisBuild("Removing a document from the bundle", "cui::CPubDocController::Delete");
}

// ---------------------------------------------------------------- document UI

CPubDocUIController::~CPubDocUIController() = default;

CPubDocUIController* CPubDocUIController::GetInstance()
{
    return DocUIInstance().GetOrMake([] {
        std::unique_ptr<CPubDocUIController> made(new CPubDocUIController());
        SDLOG_DEBUG("CPubDocUIController Initialized");
        return made;
    });
}

void CPubDocUIController::DestroyInstance()
{
    if (DocUIInstance().Get()) {
        SDLOG_DEBUG("CPubDocUIController DeInitialized");
        DocUIInstance().Destroy();
    }
}

void CPubDocUIController::EditProperties(const CContentId&, int32_t, bool)
{
    RaiseNotInThisBuild("The document properties dialog", "cui::CPubDocUIController::EditProperties");
}

bool CPubDocUIController::DeleteContent(const CContentId&, int32_t)
{
    RaiseNotInThisBuild("Removing a document from the bundle", "cui::CPubDocUIController::DeleteContent");
}

}  // namespace cui
