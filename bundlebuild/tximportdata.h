// The import record between the transcript import wizard and its host: one
// record per source item, in a list the front end hands to the importers.
// The first record carries the run's options and receives its status text;
// an exchange package's converted transcript record carries the package's
// exhibits.
//
// Texts are Windows-1252; paths are stored paths (NativePath at the file
// system). Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One exhibit of an exchange package.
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

class CTxImportData {
public:
    // Bits of the first record's flag word.
    static constexpr uint32_t kImportTranscripts = 0x1;
    static constexpr uint32_t kImportExhibits = 0x2;
    // The importers apply the two bits above to their counts only when set.
    static constexpr uint32_t kApplyOptions = 0x10;

    // Source kinds.
    static constexpr int32_t kKindExchangePackage = 0;
    static constexpr int32_t kKindBundleXml = 2;
    static constexpr int32_t kKindPackageExhibit = 11;
    static constexpr int32_t kKindPackageVideo = 13;
    static constexpr int32_t kKindCaseDatabase = 15;
    static constexpr int32_t kKindOtherBundle = 16;

    // "Operation canceled": the status text of a run the user cancelled.
    static constexpr char kCanceledText[] = "Operation canceled";

    uint32_t nFlags = 0;
    std::string strId;
    std::string strSourcePath;
    // The converted transcript (or the unpacked package's file).
    std::string strOutputPath;
    // Written by the host, shown by the wizard.
    std::string strError;
    // A video XML or ".vid" file beside the source; may be empty.
    std::string strSidePath;
    int32_t nKind = -1;

    // What an importer notes for the wizard's list: the transcript's name,
    // its page count and the number of lines on its first page.
    std::string strName;
    uint32_t nPageCount = 0;
    uint32_t nFirstPageLines = 0;

    // Exchange package: its exhibits, keyed by the lower-cased exhibit
    // file path without its extension.
    std::map<std::string, CQefExhibitEntry> exhibits;
};

using CTxImportDataList = std::vector<CTxImportData>;
