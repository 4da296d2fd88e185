// CQefImporter brings an exchange package into the open bundle after the
// import library has unpacked it and converted its transcript: the
// converted transcript (through the engine's transcript phase), every
// exhibit file as a new bundle document through the document controller's
// content import, the package's video file ("transcript.vid") as the
// transcript's video synchronisation document, and the transcript's exhibit
// links, found by searching the transcript for each exhibit's reference
// texts (from the import record, completed by the package's exhibit list
// "transcript.exh").
//
// Import records: the first carries the options, the source (the package)
// and the output path (a file in the unpacked package's folder); the
// second the converted transcript and the package's exhibits (file name as
// the title, path, id and reference names); records of
// kind 11 count the exhibits and one of kind 13 says that the package has
// video. Exhibit files are taken only from inside the unpacked package.
// A video that is missing or cannot be read claims no media: the run adds
// "Error importing video for %s" and still makes the links.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/bundledatautil.h"
#include "transcript/exhibitlist.h"
#include "util/eventbus.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cui {
class CPubTranscriptInfo;
}

// Writes the video synchronisation document of the bundle transcript id
// from a package's video file; false when the file cannot be read, the
// transcript is not in the bundle or the document cannot be written (an
// earlier document then stays as it was).
bool ConvertVidFile(const std::string& vidPath, const CContentId& id);

// One exhibit of the package as the importer keeps it.
struct CQefExhibitEntry {
    // The exhibit's name.
    std::string title;
    // The exhibit file inside the unpacked package.
    std::string filePath;
    // The exhibit's id; the bundle document's GUID once it was added.
    std::string contentId;
    // The texts by which the transcript refers to the exhibit, unique
    // without regard to case.
    std::vector<std::string> references;
};

class CQefImporter : public CBundleDataUtil, public pqvc::CExhibitQVFileParser, public CEventConsumer {
public:
    explicit CQefImporter(QWidget* parent);
    ~CQefImporter() override;

    std::string ConsumerName() const override { return "CQefImporter"; }

    // Both raise CSDException* ("Unable to open transcript", "Unable to
    // read AuxData") before any phase when the converted transcript cannot
    // be read, and answer false without a run when there are fewer than two
    // records.
    bool ImportBundle(CTxImportDataList& items, const std::string& caption = {}) override;
    bool UpdateBundle(CTxImportDataList& items, const CContentId& updateId, const std::string& caption = {}) override;

    bool GetTranscript(int32_t index, CPubBundleTranscript& record, std::string& sourcePath) override;
    bool AddExhibits() override;
    bool AddVideo() override;
    bool AddLinks() override;
    int32_t GetTotalUnits() override;

    // One record of the exhibit list: its references join the entry's.
    int OnEntry() override;
    // The document the content import added (25300, 10) while an entry is
    // current: the entry takes its id.
    void Consume(CDrxEvent* event) override;

    const std::map<std::string, CQefExhibitEntry>& GetExhibitEntries() const { return m_exhibitEntries; }

    // The key of an exhibit file: its path without the extension,
    // lower-cased (ASCII).
    static std::string EntryKey(const std::string& path);

private:
    bool Prepare(CTxImportDataList& items, bool updating);
    void ReadExhibitList();
    bool InsidePackage(const std::string& path) const;

    std::string m_packageFolder;
    std::string m_packageName;
    std::map<std::string, CQefExhibitEntry> m_exhibitEntries;
    std::map<std::string, CQefExhibitEntry>::iterator m_currentEntry;
    bool m_hasCurrentEntry = false;
    int32_t m_exhibitEntryCount = 0;
    int32_t m_pageCount = 0;
    std::unique_ptr<cui::CPubTranscriptInfo> m_transcriptInfo;
};
