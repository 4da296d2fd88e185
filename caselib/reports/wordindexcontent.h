// What the local case's word-index build is to index: the case's content
// by GUID, in the order the build should take it, and the content folders
// the engine reads each kind of file from.
//
// Threads: the caller's (the build thread), with the case database it
// hands in. Failures: the GUID list writes nothing when its table cannot
// be opened for writing, and stops at the first kind whose items cannot be
// read; the folder list cannot fail.
#pragma once

#include "search/lookuptable.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CBinderDB;

namespace bnd {

#pragma pack(push, 1)
// One item of the content list: its kind (1 transcript, 2 document with
// OCR text, 3 research) and its GUID as the case stores it, zero-padded
// (no terminator when it fills the field).
struct SContentGuidRow {
    uint16_t kind;
    char guid[38];
};
#pragma pack(pop)
static_assert(sizeof(SContentGuidRow) == 40);

// The GUID of a row as text (up to the first zero byte).
std::string ContentGuidText(const SContentGuidRow& row);

enum EWordIndexContentKind : uint16_t {
    eContentTranscript = 1,
    eContentDocumentOCR = 2,
    eContentResearch = 3,
};

// Appends one row per item to the table's file (its recorded name): the
// transcripts that are not realtime by Name, the documents with OCR text
// by Name, the research items by Title, each ascending. False when the
// file cannot be opened for writing (nothing written) or a kind cannot be
// read or written (the rows before stay). The table is left reopened for
// reading when rows were written.
bool GetWordIndexContentGuids(CBinderDB* db, TLookupTable<SContentGuidRow>& table);

// The same items as the build's sort table: one row per item in that
// order, its sort position the row's index, its local id the item's id,
// its document type the kind. False as GetWordIndexContentGuids.
bool GetWordIndexSortTable(CBinderDB* db, TLookupTable<SSortWordIndexRow>& table);

// The case's content folders by the index's document types: the data
// folder, a backslash, the folder name and a backslash, in the order 1
// "Transcripts", 2 "OCR", 5 "Exhibits", 7 "OCR", 3 "Research", 6 "OCR",
// 4 "Pleadings". The vector is emptied first.
void GetWordIndexContentFolders(CBinderDB* db, std::vector<std::pair<int32_t, std::string>>& folders);

}  // namespace bnd
