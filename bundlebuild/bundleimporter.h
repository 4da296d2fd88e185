// CBundleImporter merges another bundle into the open one: the source
// bundle's transcripts with their files, the other files kept beside them,
// its exhibits (portable exhibit files) with their older versions, and its
// video synchronisation and link documents. It is the import engine's
// bundle-reading half (bundledatautil.h).
//
// The source is read below the folder of its bundle XML document: the
// transcripts at their locators, the folders "transcripts" (extra files),
// "video" and "links" (one XML document per transcript, named as its file
// with ".xml"), and "exhibits/V1" and "exhibits/V2" (older exhibit
// versions, copied as they are). Locators that leave that folder name
// nothing; every file written into the open bundle is named by a GUID, so
// nothing from the source decides where in the open bundle it lands.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/bundledatautil.h"
#include "util/xtemp.h"

#include <memory>
#include <string>

class CBundle;
class CBundleTranscript;

// The copy of a source's "transcripts" folder: every file but the ".ptx"
// files, which the transcript phase brings; an existing target is replaced.
class CTxFilesCopy : public CStdFolderCopy {
public:
    CTxFilesCopy() : CStdFolderCopy(true, false, false) {}
    bool SkipFile(const char* extension) override;
};

// The copy of the older exhibit versions: every file, replacing.
class CBackupCopy : public CStdFolderCopy {
public:
    CBackupCopy() : CStdFolderCopy(true, false, false) {}
};

class CBundleImporter : public CBundleDataUtil {
public:
    // fixExhibitOcr: exhibits go through the OCR data fixer (a source of
    // the older layout); parent: the owner of the dialogs (may be null).
    CBundleImporter(bool fixExhibitOcr, QWidget* parent);
    ~CBundleImporter() override;

    // Imports the bundle named by the first record's source path; false
    // without a message when it cannot be opened.
    bool ImportBundle(CTxImportDataList& items, const std::string& caption = {}) override;
    // The same, refreshing the bundle transcript updateId.
    bool UpdateBundle(CTxImportDataList& items, const CContentId& updateId, const std::string& caption = {}) override;

    bool OpenSource(const std::string& path) override;
    bool GetTranscript(int32_t index, CPubBundleTranscript& record, std::string& sourcePath) override;
    bool GetExhibit(int32_t index, CPubBundleExhibit& record, std::string& sourcePath) override;
    bool CopyTranscriptFolderFiles() override;
    bool CopyExhibitFolders() override;
    bool OnExhibitAdded(int32_t index) override;
    bool AddVideo() override;
    bool AddLinks() override;
    int32_t GetTotalUnits() override;

private:
    // Counts the source's items; the video count before the options apply.
    bool Prepare(CTxImportDataList& items);
    void ApplyOptions();
    // The index-th transcript the run brings in, from the source.
    std::unique_ptr<CBundleTranscript> SourceTranscript(int32_t index) const;
    // The run brings in only the source's transcript of that GUID, when the
    // source holds several and one of them has it.
    void KeepOnlyTranscript(const std::string& guid);
    // The source transcript's side document ("video" or "links") resolved
    // below the source folder; empty when its locator leaves the folder.
    std::string SideDocumentPath(int32_t index, const char* folder, std::string& guid, std::string& name,
                                 bool& hasMedia) const;
    // Copies one side document of every imported transcript.
    bool CopySideDocuments(const char* folder, const char* message, bool mediaOnly);
    // Steps the progress around a folder copy; false when cancelled.
    bool FolderStep();

    std::unique_ptr<CBundle> m_source;
    // The source document's folder, ending with a separator.
    std::string m_sourceFolder;
    // The source index of the run's first transcript.
    int32_t m_firstTranscript = 0;
};
