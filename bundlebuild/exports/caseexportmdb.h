// The Sanction exports: one transcript as a transcript database (tables
// Info, Main and MPEGS) and the whole open bundle as a case folder (the
// database case.mdb with the case tables and a line table per transcript,
// and the exhibit and video files in its item folders).
//
// The databases are Jet 4.0 files made by platform/ado's Jet writer, with
// the tables, fields, indexes and rows the presentation program reads; the
// import library's Sanction reading takes them back through mdbtools. No
// SQL is made: values from the bundle go to the writer as values.
// DOCUMENTS.ID has a unique index, whose duplicate-key error drops a
// second exhibit of the same base name; exhibit files are named in UTF-8
// in the case folder and their rows name them so.
//
// Nothing is left half-written: the transcript database is built in a
// temporary beside the target and put in its place by the one file
// replacement when it is complete; a case is built in a hidden folder
// beside the case folder and moved in place at the end. A failure or a
// cancel raises CCaseExportException and leaves the target as it was;
// only an exhibit whose file cannot be written ends the case's exhibits
// ("Failed to export case!") with the case kept as it is, and a video that
// cannot be copied keeps its row and is named once the case is in place
// (messages through the save-as prompts, saveas.h).
//
// Threads: the user-interface thread; one exporter serves one export.
#pragma once

#include "bundlebuild/exports/caseexport.h"
#include "platform/ado/jet_writer.h"
#include "platform/fs/fs.h"

#include <cstdint>
#include <memory>
#include <string>

class CPubBundleTranscript;
class QWidget;

// The field types of the table descriptions (the DAO numbers).
enum : int16_t {
    kMdbBoolean = 1,
    kMdbLong = 4,
    kMdbSingle = 6,
    kMdbDate = 8,
    kMdbText = 10,
    kMdbMemo = 12,
};

// Field attributes: an auto-numbered field (it gets the primary index) and
// a unique one.
enum : int32_t {
    kMdbAutoIncrement = 16,
    kMdbUnique = 65536,
};

// One field of a table description; a list ends with an empty name.
struct SMdbField {
    const char* name;
    int16_t type;
    int32_t size;
    int32_t attributes;
};

class CPubCaseExportMDB : public CPubCaseExportBase {
public:
    CPubCaseExportMDB();
    ~CPubCaseExportMDB() override;

    // With a bundle holding a transcript of that id: its transcript
    // database at path. Otherwise the case of the whole bundle, in the
    // folder named by path without its extension (and without trailing
    // blanks and dots). Raises CCaseExportException.
    void ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id) override;
    // The transcript database of an open transcript, without video.
    void ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData) override;

    // The estimated length in characters of the General row the case
    // would get with this database path and case name.
    static int32_t GeneralTableRecordLength(const std::string& databasePath, const std::string& caseName);
    // How much the General row of a case in caseFolder would exceed the
    // save dialog's limit (1980); 0 or less when it fits.
    static int32_t GetRecordLengthExcess(const std::string& caseFolder, const std::string& caseName);

    // The case folder of a chosen path: the extension removed, then
    // trailing blanks and dots.
    static std::string CaseFolderOf(const std::string& path);

protected:
    // Begins a new database at path (the final name, checked for length);
    // it is built beside it and put there by CloseDatabase(true).
    void CreateDatabase(const std::string& path);
    void CreateTable(const std::string& name, const SMdbField* fields);
    void CreateTranscriptTables();
    void WriteInfoRow(CTXFile& transcript, const COleDateTime& date, const std::string& firstName,
                      const std::string& lastName);
    void WriteLineRows(const std::string& table, CTXFile& transcript);
    bool FindLineOffset(uint32_t pageNumber, uint32_t lineNumber, uint32_t& offset) const;
    void WriteMpegRows(const std::string& transcriptName);
    // Commits and closes; with keep the file is put in place, otherwise
    // the temporary is dropped.
    void CloseDatabase(bool keep);

    // The case.
    void CreateCaseFolders(const std::string& caseFolder);
    void CreateCaseTables();
    void WriteCaseInfoRow();
    void WriteGeneralRow(const std::string& databasePath);
    void WritePresOrderRow();
    void WriteTranscripts(const std::string& caseFolder);
    void WriteCaseTranscript(const std::string& caseFolder, const CPubBundleTranscript& record);
    void WriteTranscriptRow(const CPubBundleTranscript& record, const std::string& table, uint32_t startPage,
                            uint32_t endPage);
    void WriteVideoRows(const CPubBundleTranscript& record, const std::string& table);
    void CopyVideoFiles();
    void WriteExhibits(const std::string& caseFolder);
    [[nodiscard]] bool WriteExhibit(const std::string& folder, CCaseExhibit& exhibit, int32_t share);
    void WriteExhibitRows(const std::string& caseFolder, CCaseExhibit& exhibit);

private:
    void ExportTranscriptDatabase(const std::string& path, const CPubBundleTranscript& record);
    void ExportCase(const std::string& path);
    // Moves the finished case from its hidden folder into the case folder.
    void PlaceCase();
    // The folder a path below the case folder is written in meanwhile.
    std::string Staged(const std::string& path) const;
    // Runs one INSERT of the named columns with bound values.
    void InsertRow(const std::string& table, const std::vector<std::string>& columns,
                   const std::vector<ado::Variant>& values);
    int32_t RowCount(const std::string& table);
    std::string StoredCaseName() const;

    std::unique_ptr<ado::jet::Writer> m_db;
    platform::fs::FileReplacement m_dbFile;
    std::unique_ptr<CCaseVideoData> m_videoData;
    std::string m_caseFolder;
    std::string m_stageFolder;
    // The videos of the case whose files could not be copied into it.
    std::vector<std::string> m_missingVideos;
    std::string m_userName;
};

// What the bundle Save As dialog shows when the chosen place would make a
// case's General row too long: the fixed text, how many characters the
// case name and the base path must lose together, and both. Shown through
// the save-as prompts' message box (saveas.h).
class CDBPathTooLong {
public:
    CDBPathTooLong(const std::string& basePath, const std::string& caseName, int32_t excess, QWidget* parent);

    // The number of characters to remove: the excess over 11 characters a
    // field, rounded up, plus the case name's trailing dots and blanks.
    int32_t CharactersToRemove() const;
    // The message as the dialog shows it.
    std::string GetText() const;
    // Shows the message; answers 1 (OK).
    int DoModal();

private:
    std::string m_basePath;
    std::string m_caseName;
    int32_t m_excess;
};
