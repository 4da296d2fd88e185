// cui::CTxCtlr: the main program's one door for adding, changing and
// removing the transcripts of the open bundle. It never edits the bundle's
// records itself: it sends the bundle transcript events (type 25400,
// CPubBundleTxEvent) and the bundle manager, which receives them, inserts,
// replaces or removes the record while trees and transcript windows update
// themselves.
//
//   11  Add     insert the record (order number 0: after the last one)
//   13  Update  replace the record
//   18  Update  right after 13: the transcript's description changed
//    9  Delete  remove the record by content id (no record in the event)
//
// Each operation answers whether the open bundle holds the change once the
// event was delivered: a change the bundle could not write (bundle.xml
// refused, an unknown or doubled GUID) leaves the bundle as it was, is
// reported by the bundle manager and answers false here. Without a bundle
// manager nothing receives the events and the answer is false.
//
// Threads: the user-interface thread only; events are delivered
// synchronously, so the record inside an event is valid for every receiver.
#pragma once

#include "util/eventbus.h"

#include <string>

class CContentId;
class CPubBundleTranscript;

namespace cui {

class CTxCtlr : public CEventProducer, public CEventConsumer {
public:
    // The process-wide controller, made and initialised on first use; null
    // when the initialisation fails (the next call tries again).
    static CTxCtlr* GetInstance();
    // De-initialises and deletes it; nothing when it was never made.
    static void DestroyInstance();

    CTxCtlr(const CTxCtlr&) = delete;
    CTxCtlr& operator=(const CTxCtlr&) = delete;
    ~CTxCtlr() override;

    // Log the class name with " Initialized" / " DeInitialized"; the first
    // registers the controller as sender of 25400 codes 28, 11, 9 and 13,
    // the second takes the registrations away. Both answer true.
    bool Initialize();
    bool DeInitialize();

    // "TxCtlr".
    std::string ProducerName() const override;
    std::string ConsumerName() const override;

    // Sends 11 with the record and the content id (0, record GUID).
    bool Add(const CPubBundleTranscript& record);
    // Sends 13, then (when the bundle took the record) 18, both with the
    // record and the content id (0, record GUID).
    bool Update(const CPubBundleTranscript& record);
    // Sends 9 with the content id and no record.
    bool Delete(const CContentId& id);

    // Delete under the name the navigation tree's operations use.
    bool RemoveTranscript(const CContentId& id);
    // Update with the open bundle's own record of the transcript, for a
    // caller that stored a change already; false when the bundle has none.
    bool NotifyTranscriptChanged(const CContentId& id);

protected:
    CTxCtlr() = default;
};

}  // namespace cui
