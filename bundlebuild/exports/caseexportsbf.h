// The Summation folder package: CPubCaseExportSBF. Each transcript becomes
// a folder "Transcript\<name>.txt" holding the transcript as numbered text
// ("<name>.txt"), its information file (traninfo.xml: the exhibits linked
// from it with their aliases), its video description (videoinfo.svi, when
// it has video) and the linked exhibits' files (one multi-page TIFF, or the
// native document); the folders are delivered in one zip archive.
//
// The folders are built in the export's temporary folder and the archive
// is written whole or not at all: a failure or a cancel raises
// CCaseExportException and leaves an existing archive as it was. An
// exhibit whose file cannot be made is only logged and left out. Member
// names and traninfo.xml are UTF-8.
//
// Threads: the user-interface thread; one exporter serves one export.
#pragma once

#include "bundlebuild/exports/caseexport.h"

#include <cstdint>
#include <string>
#include <vector>

class CPubBundleTranscript;

class CPubCaseExportSBF : public CPubCaseExportBase {
public:
    CPubCaseExportSBF();
    ~CPubCaseExportSBF() override;

    // The transcript of that id, or every transcript of the bundle when
    // the id names none. Raises CCaseExportException.
    void ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id) override;
    // One open transcript, named by its aux data's title, without exhibits
    // and video.
    void ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData) override;

    // Writes one exhibit's file into folder; false when it could not be
    // written. fileName receives the name of the file written.
    [[nodiscard]] bool WriteExhibit(const std::string& folder, CCaseExhibit& exhibit, std::string& fileName, int32_t share);

    // The texts of the folder's files, for one transcript (CRLF lines).
    static std::string TranscriptText(CTXFile& transcript);
    static std::string TranscriptInfo(const std::string& textFileName, const std::string& description,
                                      const std::vector<std::string>* exhibitFiles,
                                      const std::vector<std::vector<std::string>>* aliases);
    static std::string VideoInfo(const COleDateTime& date, const std::string& firstName, const std::string& lastName,
                                 const std::string& provider, const CCaseVideoData& video);

private:
    void ExportRecord(const CPubBundleTranscript& record);
    void Finish(const std::string& archivePath);
    // The transcript folder "Transcript/<name>.txt" in the temporary
    // folder; empty when it cannot be made.
    std::string TranscriptFolder(const std::string& name);
    // The aliases of an exhibit: its alias names, then each distinct text
    // its links point at.
    std::vector<std::string> Aliases(CTXFile& transcript, const CCaseExhibit& exhibit);

    std::string m_tempFolder;
};
