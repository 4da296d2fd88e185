/*
 * Changes the open bundle's transcripts by firing events and then reading the bundle back, because
 * Fire's outcome is not used as an answer. Add and Delete look for the GUID before and after their
 * event, while Update compares the stored record with the one it sent. Both lookups go through
 * OpenTxBundle at the time of asking, so no bundle pointer is kept across an event. The single
 * controller lives in Slot and registers its event codes before GetInstance hands it out.
 */
#include "bundlebuild/txctlr.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"

#include <memory>

namespace cui {

namespace {

TInstanceSlot<CTxCtlr>& Slot()
{
    static TInstanceSlot<CTxCtlr> slot;
    return slot;
}

// The open bundle, without making one: the answers below say what the
// bundle holds after the bundle manager had the event.
const CPubBundle* OpenTxBundle()
{
    const CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager != nullptr ? manager->FindCurrentBundle() : nullptr;
}

// False covers both no open bundle and an unknown GUID, so a caller cannot tell the two apart.
bool HoldsTranscript(const std::string& guid)
{
    const CPubBundle* bundle = OpenTxBundle();
    CPubBundleTranscript stored;
    return bundle != nullptr && bundle->GetTranscript(CContentId(0, guid), stored);
}

// Whether the bundle's record of the GUID carries what record says.
bool HoldsRecord(const CPubBundleTranscript& record)
{
    const CPubBundle* bundle = OpenTxBundle();
    CPubBundleTranscript stored;
    if (bundle == nullptr || !bundle->GetTranscript(CContentId(0, record.strGuid), stored))
        return false;
    // Update's answer rests on these fields alone: a difference in any other field goes unnoticed,
    // so a new field that must be stored needs a comparison here. The date must match in status as
    // well as in value.
    return stored.strName == record.strName && stored.strType == record.strType && stored.nPID == record.nPID &&
           stored.date == record.date && stored.date.GetStatus() == record.date.GetStatus() &&
           stored.bIsDraft == record.bIsDraft && stored.bIsSigned == record.bIsSigned &&
           stored.bIsMediaPresent == record.bIsMediaPresent && stored.strPath == record.strPath &&
           stored.strPathType == record.strPathType;
}

}  // namespace

CTxCtlr::~CTxCtlr() = default;

CTxCtlr* CTxCtlr::GetInstance()
{
    return Slot().GetOrMake([] {
        // The constructor is protected, so std::make_unique could not call it; this lambda can,
        // being inside a member function.
        std::unique_ptr<CTxCtlr> made(new CTxCtlr());
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CTxCtlr::DestroyInstance()
{
    if (CTxCtlr* instance = Slot().Get()) {
        // The defaulted destructor does not call DeInitialize, so the registrations are taken back
        // here while the object is still whole.
        instance->DeInitialize();
        Slot().Destroy();
    }
}

bool CTxCtlr::Initialize()
{
    SDLOG_DEBUG("CTxCtlr Initialized");
    for (int32_t code : {BundleEvent::kTxCode28, BundleEvent::kTxAdded, BundleEvent::kTxRemoved,
                         BundleEvent::kTxChanged})
        RegisterEvent(BundleEvent::kSourceTranscripts, code);
    return true;
}

bool CTxCtlr::DeInitialize()
{
    SDLOG_DEBUG("CTxCtlr DeInitialized");
    UnregisterAll();
    return true;
}

std::string CTxCtlr::ProducerName() const
{
    return "TxCtlr";
}

std::string CTxCtlr::ConsumerName() const
{
    return "TxCtlr";
}

bool CTxCtlr::Add(const CPubBundleTranscript& record)
{
    SDLOG_DEBUG("bool cui::CTxCtlr::Add(const CPubBundleTranscript&)");
    // A GUID the bundle has already is refused by it; asking first keeps
    // that refusal from reading as success below.
    if (HoldsTranscript(record.strGuid)) {
        SDLOG_WARN("The bundle holds the transcript " + record.strGuid + " already");
        return false;
    }
    CPubBundleTxEvent added(BundleEvent::kTxAdded, &record, CContentId(0, record.strGuid));
    Fire(&added);
    // The GUID was absent before the event, so finding it now means the record went in; its fields
    // are not compared.
    return HoldsTranscript(record.strGuid);
}

bool CTxCtlr::Update(const CPubBundleTranscript& record)
{
    SDLOG_DEBUG("bool cui::CTxCtlr::Update(const CPubBundleTranscript&)");
    const CContentId id(0, record.strGuid);
    CPubBundleTxEvent changed(BundleEvent::kTxChanged, &record, id);
    Fire(&changed);
    // Windows refresh their description only from a record that is stored.
    if (!HoldsRecord(record))
        return false;
    CPubBundleTxEvent described(BundleEvent::kTxOther, &record, id);
    Fire(&described);
    return true;
}

bool CTxCtlr::Delete(const CContentId& id)
{
    SDLOG_DEBUG("bool cui::CTxCtlr::Delete(const CContentId&)");
    if (!HoldsTranscript(id.GetIdText()))
        return false;
    // The id is rebuilt with 0 as its first part, the same key HoldsTranscript looks up, so the
    // check and the removal concern the same record.
    CPubBundleTxEvent removed(BundleEvent::kTxRemoved, nullptr, CContentId(0, id.GetIdText()));
    Fire(&removed);
    return !HoldsTranscript(id.GetIdText());
}

bool CTxCtlr::RemoveTranscript(const CContentId& id)
{
    SDLOG_DEBUG("bool cui::CTxCtlr::RemoveTranscript(const CContentId&)");
    return Delete(id);
}

bool CTxCtlr::NotifyTranscriptChanged(const CContentId& id)
{
    SDLOG_DEBUG("bool cui::CTxCtlr::NotifyTranscriptChanged(const CContentId&)");
    const CPubBundle* bundle = OpenTxBundle();
    // A local copy goes into the event, so receivers do not read from the bundle's own entry while
    // it is being replaced.
    CPubBundleTranscript record;
    if (bundle == nullptr || !bundle->GetTranscript(id, record))
        return false;
    return Update(record);
}

}  // namespace cui
