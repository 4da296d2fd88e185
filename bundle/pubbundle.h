// CPubBundle: the open bundle. The bundle.xml document of a working folder
// together with the records the program edits: the transcripts and the
// portable exhibits (maps keyed by GUID text, plain byte order), the case
// descriptor, the client and the publisher.
//
// Every add, update and remove writes bundle.xml at once: the document is
// rebuilt from the records (always with the DTD embedded) and saved beside
// the old file and renamed over it. A change whose save fails is undone in
// memory, answers false and announces nothing, so that the records and
// bundle.xml always agree. The modified mark means "not yet in the
// package"; saving bundle.xml leaves it alone.
//
// Transcript changes are announced on the event bus (type 25000, codes 11
// added, 16 changed, 9 removed, each a CPubBundleEvent); a removal first asks
// every view of the transcript to close (25500 code 28). Events are sent
// after bundle.xml is written and before any file of the transcript is
// deleted. Files are deleted only inside the bundle's folder.
//
// Threads: the user-interface thread only. Failures are results; nothing
// throws but std::bad_alloc (and whatever an event receiver throws).
#pragma once

#include "bundle/bundleevents.h"
#include "bundle/bundlerecords.h"
#include "bundle/bundlexmldoc.h"
#include "util/eventbus.h"

#include <cstdint>
#include <map>
#include <string>

using CPubBundleTranscriptMap = std::map<std::string, CPubBundleTranscript>;
using CPubBundleExhibitMap = std::map<std::string, CPubBundleExhibit>;

// An enumerator over one of the bundle's record maps, in GUID order. It
// remembers the key of its position, not an iterator, so records added or
// removed while it walks (the current one included) do no harm: Next goes
// on with the first key after the remembered one.
template <class Record>
class CPubBundleRecordSet {
public:
    explicit CPubBundleRecordSet(const std::map<std::string, Record>& records) : m_records(&records) {}

    // The first record, or the empty record when there is none.
    Record First()
    {
        auto it = m_records->begin();
        return Settle(it);
    }
    // The record after the current one, or the empty record at the end.
    Record Next()
    {
        if (m_bAtEnd)
            return m_empty;
        auto it = m_records->upper_bound(m_strKey);
        return Settle(it);
    }
    // Whether the walk has passed the last record (also before First).
    bool IsEnd() const { return m_bAtEnd; }

private:
    Record Settle(typename std::map<std::string, Record>::const_iterator it)
    {
        m_bAtEnd = it == m_records->end();
        if (m_bAtEnd) {
            m_strKey.clear();
            return m_empty;
        }
        m_strKey = it->first;
        return it->second;
    }

    const std::map<std::string, Record>* m_records;
    Record m_empty;
    std::string m_strKey;
    bool m_bAtEnd = true;
};

class CPubBundleTranscriptSet : public CPubBundleRecordSet<CPubBundleTranscript> {
public:
    using CPubBundleRecordSet::CPubBundleRecordSet;
};

class CPubBundleExhibitSet : public CPubBundleRecordSet<CPubBundleExhibit> {
public:
    using CPubBundleRecordSet::CPubBundleRecordSet;
};

class CPubBundle : public CPubBundleRootDoc, public CEventProducer {
public:
    // A new empty bundle from the new-bundle template, with a new GUID and
    // no document path (nothing can be added until it has one).
    CPubBundle();
    // Loads an existing bundle.xml (white space kept) and its records.
    explicit CPubBundle(const std::string& path);
    // Removes the working folder when it was marked for deletion.
    ~CPubBundle() override;

    // "CPubBundle".
    std::string ProducerName() const override;

    // Whether the document was built or loaded (fixed at construction).
    bool IsLoaded() const { return m_bLoaded; }
    bool IsBundleLoaded() const override;

    // Fills the records from the document; nothing unless loaded.
    void LoadFromXML();
    // Rebuilds the document from the records (DateTime, Case with its
    // BundleSet, CaseDescriptor, Rariduvuv); the first locators are
    // numbered "L-1", "L-2" ... over the transcripts and then the exhibits.
    // False, the document unchanged, when an element cannot be built.
    bool MoveDataToXML();
    // MoveDataToXML, then writes bundle.xml at the document path. False
    // unless loaded, without a document path, or when either step fails
    // (the old file stays as it was; the error state says why).
    [[nodiscard]] bool SaveXML();

    // The document path: bundle.xml in the working folder; empty for a new
    // bundle until the bundle manager gives it one. SetDocumentPath writes
    // the bundle there at once (the folder must exist); the path is taken
    // also when the write fails.
    const std::string& GetDocumentPath() const { return GetFileName(); }
    bool SetDocumentPath(const std::string& path);
    // The working folder is temporary: removed with the bundle.
    bool GetDeleteFolder() const { return m_bDeleteFolder; }
    void SetDeleteFolder(bool deleteFolder) { m_bDeleteFolder = deleteFolder; }

    // A copy of the record whose GUID is the id text; false when absent.
    bool GetTranscript(const CContentId& id, CPubBundleTranscript& record) const;
    bool GetExhibit(const CContentId& id, CPubBundleExhibit& record) const;

    // False without a document path, for a GUID already present, or when
    // bundle.xml cannot be written. A PID of 0 becomes one more than the
    // largest PID (compared unsigned; the unassigned -1 does not count),
    // written into record. Announces 25000 code 11.
    bool AddTranscript(CPubBundleTranscript& record);
    // Assigns the record over the stored one (its GUID history merged);
    // false when absent or unsaved. Announces code 16.
    bool UpdateTranscript(const CPubBundleTranscript& record);
    // Removes the transcript, asks its views to close, announces code 9 and
    // deletes its .ptx, its link document and its video document. False
    // when absent or unsaved (then nothing is sent or deleted).
    bool RemoveTranscript(const CContentId& id);
    // Sets the media flag; announces code 16. False when absent or unsaved.
    bool SetTranscriptMediaPresent(const CContentId& id);
    // Clears the media flag (announced as code 16), then deletes the video
    // document. False when absent or unsaved.
    bool RemoveTranscriptVideo(const CContentId& id);

    // False without a document path, for a GUID already present, or
    // unsaved; the first locator gets the next free "L-n" id. No event.
    bool AddExhibit(const CPubBundleExhibit& record);
    bool UpdateExhibit(const CPubBundleExhibit& record);
    // No event, and no file is deleted.
    bool RemoveExhibit(const CContentId& id);

    const CCaseDescriptor& GetCaseDescriptor() const { return m_caseDescriptor; }
    const CPubBundleClient& GetClient() const { return m_client; }
    const CPubBundlePublisher& GetPublisher() const { return m_publisher; }
    // Replace and mark modified (written with the next save); true.
    bool SetCaseDescriptor(const CCaseDescriptor& descriptor);
    bool SetClient(const CPubBundleClient& client);
    // Marks modified only when asked; true.
    bool SetPublisher(const CPubBundlePublisher& publisher, bool markModified);

    CPubBundleTranscriptSet& GetBundleSet() { return m_transcriptSet; }
    CPubBundleExhibitSet& GetPortableExhibits() { return m_exhibitSet; }
    const CPubBundleTranscriptMap& GetTranscripts() const { return m_transcripts; }
    const CPubBundleExhibitMap& GetExhibits() const { return m_exhibits; }

    // Whether a path (stored or native) lies below the folder of bundle.xml,
    // judged by its text (no ".." step); false without a document path.
    // What the bundle's records name is deleted only there.
    bool IsInsideBundleFolder(const std::string& path) const;

    void SetModified(bool modified) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    const std::string& GetPTZFileName() const { return m_strPTZFileName; }
    void SetPTZFileName(const std::string& name) { m_strPTZFileName = name; }

private:
    // Saves after a change; on failure runs undo, puts the modified mark
    // back and rebuilds the document from the restored records.
    template <class Undo>
    [[nodiscard]] bool Commit(bool wasModified, Undo undo);
    void FireTranscriptEvent(int32_t code, const CPubBundleTranscript& record);
    // The transcript's .ptx resolved against the bundle folder; empty when
    // it does not lie inside that folder.
    std::string TranscriptFileInside(const CPubBundleTranscript& record) const;

    CPubBundleTranscriptMap m_transcripts;
    CPubBundleExhibitMap m_exhibits;
    CPubBundleTranscriptSet m_transcriptSet{m_transcripts};
    CPubBundleExhibitSet m_exhibitSet{m_exhibits};
    CCaseDescriptor m_caseDescriptor;
    CPubBundleClient m_client;
    CPubBundlePublisher m_publisher;
    bool m_bLoaded = false;
    bool m_bModified = false;
    bool m_bDeleteFolder = false;
    std::string m_strPTZFileName;
};

// The path of a transcript's companion document: the stored .ptx path with
// its "<sep>Transcripts<sep><id>" step (any case, either separator) put in
// folder (for instance "Links" or "Video") and a ".ptx" ending made ".xml";
// the rest is kept as written. Empty when the step is not in the path.
std::string TranscriptCompanionPath(const std::string& ptxPath, const std::string& id,
                                    const std::string& folder);
