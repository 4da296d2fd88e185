/*
 * Provides the single OCR front end of the program in two forms: a base form whose actions only
 * log, and a publisher form that works on the open bundle. GetInstance picks the form, and
 * Initialize subscribes the publisher form to added exhibits, which reach RunOCR through Consume
 * and RespondToNewContent. The status dialog takes another path: its two lists go through
 * ChangeOCRStatusForType, and a run follows if a flag was saved. An exhibit's OCR state lives in
 * two places, the flag in the bundle record and the result in the package's aux data, and the
 * methods here differ in which of them they touch.
 */
#include "bundlebuild/ocr/ui/ocrui.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/ocr/ocrmanager.h"
#include "bundlebuild/ocr/ui/ocrbuild.h"
#include "bundlebuild/ocr/ui/ocrstatusdlg.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <QApplication>
#include <QCursor>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cui {

namespace {

TInstanceSlot<CBaseOCRUIManager>& Slot()
{
    static TInstanceSlot<CBaseOCRUIManager> slot;
    return slot;
}

CBaseOCRUIManager::SServices& Services()
{
    static CBaseOCRUIManager::SServices services;
    return services;
}

// The exhibits of the bundle address their records with number 0.
CContentId ExhibitId(const std::string& guid)
{
    return CContentId(0, guid);
}

CPubBundle* CurrentBundle()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager ? manager->FindCurrentBundle() : nullptr;
}

// The package's aux data; false when it does not open or read.
bool ReadPexAuxData(const std::string& pexPath, CPexAuxData& aux)
{
    if (pexPath.empty())
        return false;
    // The reader is local and is gone when this returns, before a caller starts a writer on the
    // same path. The aux data is read only if the open succeeded.
    CReaderPEX reader;
    return reader.Open(pexPath) && reader.ReadAuxData(&aux, 0xFFFFFFFFu);
}

// The first file of folder whose name matches the pattern; empty when none.
std::string FirstMatch(const std::string& folder, const char* pattern)
{
    std::string found;
    // The order is that of the folder listing, not sorted, so with several matches any of them may
    // be the one returned. A folder that does not open gives the empty string.
    if (DIR* dir = pathfs::OpenFolderListing(StoredPath(folder))) {
        while (dirent* entry = ::readdir(dir)) {
            // With flags 0 the match is case-sensitive, and a leading dot is not special: "*.dtd"
            // takes "a.dtd" and ".dtd" but not "A.DTD".
            if (::fnmatch(pattern, entry->d_name, 0) == 0) {
                // The name is copied into the string at once, as the entry belongs to the listing
                // and is not valid after closedir.
                found = folder + "/" + entry->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

}  // namespace

// ---------------------------------------------------------------- base form

CBaseOCRUIManager::SServices CBaseOCRUIManager::SetServices(SServices services)
{
    // The old services are handed back so that a caller can put them in again later.
    return std::exchange(Services(), std::move(services));
}

CBaseOCRUIManager* CBaseOCRUIManager::GetInstance()
{
    return Slot().GetOrMake([]() -> std::unique_ptr<CBaseOCRUIManager> {
        // The edition is asked only while a front end is being made, so services that should
        // decide the form must be set before that. With no isViewerEdition set, the viewer form is
        // taken.
        const bool viewer = Services().isViewerEdition ? Services().isViewerEdition() : true;
        std::unique_ptr<CBaseOCRUIManager> front;
        if (viewer)
            front = std::make_unique<CBaseOCRUIManager>();
        else
            front = std::make_unique<CPubOCRUIManager>();
        // Initialize is called on the finished object, since a virtual call from the base
        // constructor would not reach the publisher's override. If it fails the front end is
        // dropped and the maker returns null, so callers must be ready for that.
        if (!front->Initialize())
            front.reset();
        return front;
    });
}

void CBaseOCRUIManager::DestroyInstance()
{
    if (CBaseOCRUIManager* instance = Slot().Get()) {
        // DeInitialize runs while the object is still whole, so the override of the actual form is
        // reached. Its result does not stop the destruction, and an empty slot makes the whole
        // call do nothing.
        instance->DeInitialize();
        Slot().Destroy();
    }
}

CBaseOCRUIManager::CBaseOCRUIManager() = default;

CBaseOCRUIManager::~CBaseOCRUIManager()
{
    // The publisher's registrations end here too, as its own DeInitialize does not take them back.
    UnregisterAll();
    UnsubscribeAll();
}

std::string CBaseOCRUIManager::ConsumerName() const
{
    return "BaseOCRUIManager";
}

void CBaseOCRUIManager::Consume(CDrxEvent* event)
{
    SDLOG_DEBUG("virtual void CBaseOCRUIManager::Consume(CDrxEvent*)");
    // Type and code must both match. The cast gives null for an event of another class, which the
    // publisher's RespondToNewContent accepts.
    if (event && event->GetType() == BundleEvent::kSourceDocuments && event->GetCode() == BundleEvent::kDocExhibitAdded)
        RespondToNewContent(dynamic_cast<CPubBundleDocumentEvent*>(event));
}

void CBaseOCRUIManager::RunOCRStatusDialog()
{
    SDLOG_DEBUG("CBaseOCRUIManager RunOCRStatusDialog");
}

void CBaseOCRUIManager::RunOCR()
{
    SDLOG_DEBUG("CBaseOCRUIManager RunOCR");
}

// The list stays as the caller passed it, so an empty list stays empty in the viewer form.
void CBaseOCRUIManager::GetImagesToOCR(std::vector<CBuildPubOCRInfo>&)
{
    SDLOG_DEBUG("CBaseOCRUIManager GetImagesToOCR");
}

void CBaseOCRUIManager::DeactivateOCRForContent(CBuildPubOCRInfo&)
{
    SDLOG_DEBUG("CBaseOCRUIManager DeactivateOCRForContent");
}

bool CBaseOCRUIManager::UpdatePexAndRemoveDTD(const std::string&, const std::string&, const std::string&)
{
    SDLOG_DEBUG("CBaseOCRUIManager UpdatePexAndRemoveDTD");
    // True without touching a file: to a caller, the base form looks like a stored result.
    return true;
}

bool CBaseOCRUIManager::Initialize()
{
    SDLOG_DEBUG("CBaseOCRUIManager Initialize");
    return true;
}

bool CBaseOCRUIManager::DeInitialize()
{
    SDLOG_DEBUG("CBaseOCRUIManager DeInitialize");
    return true;
}

void CBaseOCRUIManager::RespondToNewContent(CPubBundleDocumentEvent*)
{
    SDLOG_DEBUG("CBaseOCRUIManager RespondToNewContent");
}

// The changed flag is left alone, so the caller's starting value stands.
void CBaseOCRUIManager::ChangeOCRStatusForType(int32_t, bool&, std::vector<CPubOCRStatus>&,
                                               std::vector<CPubOCRStatus>&)
{
    SDLOG_DEBUG("CBaseOCRUIManager ChangeOCRStatusForType");
}

void CBaseOCRUIManager::PerformOCRStatusChangeAndGetInfo(int32_t, CPubBundleExhibit&, bool, std::string&,
                                                         std::string&)
{
    SDLOG_DEBUG("CBaseOCRUIManager PerformOCRStatusChangeAndGetInfo");
}

std::string CBaseOCRUIManager::GetDescriptionString(int32_t)
{
    SDLOG_DEBUG("CBaseOCRUIManager GetDescriptionString");
    return {};
}

// ---------------------------------------------------------------- publisher form

CPubOCRUIManager::CPubOCRUIManager() = default;
CPubOCRUIManager::~CPubOCRUIManager() = default;

std::string CPubOCRUIManager::ConsumerName() const
{
    return "PubOCRUIManager";
}

bool CPubOCRUIManager::Initialize()
{
    SDLOG_DEBUG("virtual bool cui::CPubOCRUIManager::Initialize()");
    // This comes before the registrations, so a failed start leaves no event registered or
    // subscribed.
    if (COCRManager::GetInstance() == nullptr)
        return false;
    RegisterEvent(COCRUIEvent::kType, COCRUIEvent::kRunEnded);
    RegisterEvent(COCRUIEvent::kType, DrxEventCode::kAdded);
    RegisterEvent(COCRUIEvent::kType, DrxEventCode::kDeleted);
    // After the bundle manager (priority 5), which inserts the new record on
    // this very event.
    SubscribeWithPriority(BundleEvent::kSourceDocuments, BundleEvent::kDocExhibitAdded, 7);
    SDLOG_DEBUG("CPubOCRUIManager Initialized");
    return true;
}

bool CPubOCRUIManager::DeInitialize()
{
    SDLOG_DEBUG("virtual bool cui::CPubOCRUIManager::DeInitialize()");
    // Tells only whether the OCR manager is there. DestroyInstance does not look at the answer.
    if (COCRManager::GetInstance() == nullptr)
        return false;
    SDLOG_DEBUG("CPubOCRUIManager DeInitialized");
    return true;
}

void CPubOCRUIManager::RespondToNewContent(CPubBundleDocumentEvent* event)
{
    SDLOG_DEBUG("virtual void cui::CPubOCRUIManager::RespondToNewContent(CPubBundleDocumentEvent*)");
    const CPubBundleExhibit* exhibit = event ? event->GetExhibit() : nullptr;
    // An added text exhibit, or an image whose flag is off, starts no run. RunOCR takes no
    // exhibit, so the new one is not passed on.
    if (exhibit && exhibit->IsImage() && exhibit->bOCR)
        RunOCR();
}

void CPubOCRUIManager::RunOCR()
{
    SDLOG_DEBUG("virtual void cui::CPubOCRUIManager::RunOCR()");
    {
        // The inner block destroys the run object before the event is fired, so listeners act
        // after it is gone. The event is fired whatever came of the run, as no result is looked at
        // here.
        CBuildPubOCRUI run(nullptr);
        run.Run();
    }
    COCRUIEvent ended(COCRUIEvent::kRunEnded);
    Fire(&ended);
}

// Adds to the list without clearing it. An exhibit gets in when it is an image, its flag is on,
// and its package can be read and holds no OCR yet.
void CPubOCRUIManager::GetImagesToOCR(std::vector<CBuildPubOCRInfo>& list)
{
    SDLOG_DEBUG("virtual void cui::CPubOCRUIManager::GetImagesToOCR(std::vector<CBuildPubOCRInfo>&)");
    CPubBundle* bundle = CurrentBundle();
    if (bundle == nullptr || bundle->GetExhibits().empty()) {
        SDLOG_DEBUG("no exhibits to check");
        return;
    }
    // The bundle above came from this same manager, so a bundle that is not null means there is a
    // manager as well.
    CBundleManager* manager = CBundleManager::ExistingInstance();
    for (const auto& [guid, exhibit] : bundle->GetExhibits()) {
        if (!exhibit.IsImage() || !exhibit.bOCR)
            continue;
        CBuildPubOCRInfo info;
        info.nDataType = kOcrDocumentType;
        info.strGuid = exhibit.strGuid;
        info.strName = exhibit.strExhibitTitle;
        info.bFlag = true;
        CPexAuxData aux;
        // A package that cannot be read is left out, just like one that already has OCR. Of three
        // flagged images, one without OCR, one with it and one with an unreadable package, only
        // the first is listed.
        if (ReadPexAuxData(manager->GetExhibitFilePath(ExhibitId(exhibit.strGuid)), aux) && !aux.HasOcr)
            list.push_back(std::move(info));
    }
}

void CPubOCRUIManager::DeactivateOCRForContent(CBuildPubOCRInfo& info)
{
    SDLOG_DEBUG("virtual void cui::CPubOCRUIManager::DeactivateOCRForContent(CBuildPubOCRInfo&)");
    if (info.nDataType != kOcrDocumentType)
        return;
    CPubBundle* bundle = CurrentBundle();
    CPubBundleExhibit exhibit;
    if (bundle == nullptr || !bundle->GetExhibit(ExhibitId(info.strGuid), exhibit))
        return;
    // The change is made on a local record and counts only once UpdateExhibit has written it back.
    // The package's aux data is not touched, unlike in the turn-off loop of
    // ChangeOCRStatusForType.
    exhibit.bOCR = false;
    const std::string description = GetDescriptionString(info.nDataType);
    if (bundle->UpdateExhibit(exhibit))
        SDLogPPDebugF("OCR Manager UI: %s OCR OFF for guid %s name %s.", description.c_str(), info.strGuid.c_str(),
                      info.strName.c_str());
    else
        SDLogPPWarnF("OCR Manager UI: FAILED BUNDLE SAVE %s OCR OFF for guid %s name %s.", description.c_str(),
                     info.strGuid.c_str(), info.strName.c_str());
}

bool CPubOCRUIManager::UpdatePexAndRemoveDTD(const std::string& pexPath, const std::string& xmlFolder,
                                             const std::string& baseName)
{
    SDLOG_DEBUG("virtual bool cui::CPubOCRUIManager::UpdatePexAndRemoveDTD(const std::string&, const "
                "std::string&, const std::string&)");
    // With the folder "/tmp/x" and the base name "A1" this is "/tmp/x/A1.xml", and the entry put
    // into the package is named "A1.xml".
    const std::string resultPath = xmlFolder + "/" + baseName + ".xml";
    bool stored = true;
    CPexAuxData aux;
    if (ReadPexAuxData(pexPath, aux)) {
        CAddFilePEX file(baseName, baseName + ".xml", resultPath);
        CWriterPEX writer;
        if (!writer.InsertOcr(pexPath, &aux, &file)) {
            SDLogPPWarnF("OCR Manager UI: the OCR of %s could not be stored in %s.", baseName.c_str(),
                         pexPath.c_str());
            stored = false;
        }
    } else {
        SDLogPPWarnF("OCR Manager UI: %s did not open; its OCR was not stored.", pexPath.c_str());
        stored = false;
    }
    // The DTD decides whether the work folder is cleared: without one, the result file and the
    // folder both stay. The return value speaks only of the storing, so a folder left behind gives
    // a warning and not false.
    const std::string dtd = FirstMatch(xmlFolder, "*.dtd");
    if (!dtd.empty()) {
        pathfs::Remove(StoredPath(resultPath));
        pathfs::ChangeMode(StoredPath(dtd), 0600);
        pathfs::Remove(StoredPath(dtd));
        // The folder goes last, after the result file and the DTD have been taken out of it.
        pathfs::RemoveFolder(StoredPath(xmlFolder));
    } else {
        SDLOG_WARN("XML temp folder not deleted");
    }
    return stored;
}

void CPubOCRUIManager::ChangeOCRStatusForType(int32_t type, bool& changed, std::vector<CPubOCRStatus>& turnOff,
                                              std::vector<CPubOCRStatus>& turnOn)
{
    SDLOG_DEBUG("virtual void cui::CPubOCRUIManager::ChangeOCRStatusForType(int32_t, bool&, "
                "std::vector<CPubOCRStatus>&, std::vector<CPubOCRStatus>&)");
    const std::string description = GetDescriptionString(type);
    CPubBundle* bundle = CurrentBundle();
    // This may be null, but then the bundle is null too, and each entry is skipped before the
    // manager is used.
    CBundleManager* manager = CBundleManager::ExistingInstance();
    // Entries stand alone: a failed lookup or save is logged and skips just that one. The changed
    // flag is only ever set to true here, so the caller must start it as false.
    for (CPubOCRStatus& entry : turnOff) {
        if (entry.nDataType != type)
            continue;
        CPubBundleExhibit exhibit;
        if (bundle == nullptr || !bundle->GetExhibit(entry.id, exhibit)) {
            SDLogPPWarnF("OCR Manager UI: FAILED BUNDLE LOOKUP %s OCR OFF for id %s.", description.c_str(),
                         entry.id.GetIdText().c_str());
            continue;
        }
        std::string name;
        std::string guid;
        // Must come before UpdateExhibit, as it sets the flag in the local record that is then
        // saved. It also fetches the name and guid for the log lines.
        PerformOCRStatusChangeAndGetInfo(type, exhibit, false, name, guid);
        if (!bundle->UpdateExhibit(exhibit)) {
            SDLogPPWarnF("OCR Manager UI: FAILED BUNDLE SAVE %s OCR OFF for guid %s name %s.", description.c_str(),
                         guid.c_str(), name.c_str());
            continue;
        }
        const std::string pexPath = manager->GetExhibitFilePath(entry.id);
        CPexAuxData aux;
        if (ReadPexAuxData(pexPath, aux)) {
            // The aux data just read is changed and written back whole, so that its other contents
            // are kept.
            aux.ClearOcrFile();
            CWriterPEX writer;
            if (!writer.ReplaceAuxData(pexPath, &aux))
                SDLOG_WARN("OCR not turned off in pex file");
        }
        SDLogPPDebugF("OCR Manager UI: %s OCR OFF for guid %s name %s.", description.c_str(), guid.c_str(),
                      name.c_str());
        // The bundle save alone decides this. A package that could not be read or rewritten does
        // not take the change back.
        changed = true;
    }
    // Turning on changes only the bundle flag and leaves the package alone. An exhibit whose
    // package still holds OCR is therefore not listed by GetImagesToOCR afterwards.
    for (CPubOCRStatus& entry : turnOn) {
        if (entry.nDataType != type)
            continue;
        CPubBundleExhibit exhibit;
        if (bundle == nullptr || !bundle->GetExhibit(entry.id, exhibit)) {
            SDLogPPWarnF("OCR Manager UI: FAILED BUNDLE LOOKUP %s OCR ON for id %s.", description.c_str(),
                         entry.id.GetIdText().c_str());
            continue;
        }
        std::string name;
        std::string guid;
        PerformOCRStatusChangeAndGetInfo(type, exhibit, true, name, guid);
        if (!bundle->UpdateExhibit(exhibit)) {
            SDLogPPWarnF("OCR Manager UI: FAILED BUNDLE SAVE %s OCR ON for guid %s name %s.", description.c_str(),
                         guid.c_str(), name.c_str());
            continue;
        }
        SDLogPPDebugF("OCR Manager UI: %s OCR ON for guid %s name %s.", description.c_str(), guid.c_str(),
                      name.c_str());
        changed = true;
    }
}

void CPubOCRUIManager::PerformOCRStatusChangeAndGetInfo(int32_t type, CPubBundleExhibit& exhibit, bool flag,
                                                        std::string& name, std::string& guid)
{
    SDLOG_DEBUG("virtual void cui::CPubOCRUIManager::PerformOCRStatusChangeAndGetInfo(int32_t, "
                "CPubBundleExhibit&, bool, std::string&, std::string&)");
    // For another type the record and both strings stay as they were passed.
    if (type != kOcrDocumentType)
        return;
    exhibit.bOCR = flag;
    name = exhibit.strExhibitTitle;
    guid = exhibit.strGuid;
}

std::string CPubOCRUIManager::GetDescriptionString(int32_t type)
{
    SDLOG_DEBUG("virtual std::string cui::CPubOCRUIManager::GetDescriptionString(int32_t)");
    return type == kOcrDocumentType ? "Document" : "Content";
}

void CPubOCRUIManager::RunOCRStatusDialog()
{
    SDLOG_DEBUG("virtual void cui::CPubOCRUIManager::RunOCRStatusDialog()");
    COCRStatusDlg dialog(nullptr);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Qt keeps override cursors on a stack, so this call needs exactly one restoreOverrideCursor.
    // A return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool changed = false;
    // The lists are references into the dialog, which must therefore live until this call is done.
    // If OK was pressed with no check changed, both are empty, changed stays false and no run
    // starts.
    ChangeOCRStatusForType(kOcrDocumentType, changed, dialog.GetTurnOffList(), dialog.GetTurnOnList());
    if (changed)
        RunOCR();
    QApplication::restoreOverrideCursor();
}

}  // namespace cui
