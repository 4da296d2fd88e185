// The case records the report writer holds while it writes an item.
#pragma once

#include "binderdb/documentsets.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "binderdb/sourcesets.h"
#include "binderdb/transcriptsets.h"
#include "caselib/reports/reportdatahandlers.h"
#include "caselib/reports/reportwriter.h"

#include <memory>
#include <string>
#include <vector>

// One item being written: its store, loop index, ID and row.
struct CReportWriter::SItem {
    CXmlStore& store;
    rptxml::CXmlOut out;
    uint32_t index;
    std::string id;      // "RI<index>"
    std::string prefix;  // id + "-"
    SResultSetRow row;

    SItem(CXmlStore& s, uint32_t i, const SResultSetRow& r)
        : store(s), out(s), index(i), id(rptxml::ItemId(i)), prefix(id + "-"), row(r)
    {
    }
};

// The open transcript: its row's values and its file (null when the file
// could not be opened).
struct CReportWriter::STranscript {
    explicit STranscript(CBinderDB* db) : db(db), handler(std::make_unique<CTranscriptDataHandler>(db)) {}
    CBinderDB* db;
    // Made afresh for each transcript, so that a row that cannot be found
    // never shows the values of the one before.
    std::unique_ptr<CTranscriptDataHandler> handler;
    uint32_t id = 0;
    bool loaded = false;
    CTXFile* file = nullptr;
};

// The loaded annotation: one entry per issue row.
struct CReportWriter::SAnnotation {
    struct SIssue {
        uint32_t id = 0;
        uint32_t colour = 0;
        std::string name;
        std::string number;
    };
    uint32_t id = 0;
    bool quickMark = false;
    bool image = false;
    std::string userName;
    std::string comment;
    std::string attachment;
    bool hasDate = false;
    int32_t year = 0, month = 0, day = 0;
    bool hasPrimary = false;
    uint32_t primaryId = 0;
    std::vector<SIssue> issues;
};

// The page and word information of the native document last looked in.
struct CReportWriter::SNativeWords {
    std::string path;
    bool open = false;
    std::unique_ptr<CReaderPEX> reader;
    std::unique_ptr<CViewerTechPageInfo> pages;
    std::unique_ptr<CViewerTechWordInfo> words;
};

// The loaded document, pleading or research item (kind 12, 19 or 20).
struct CReportWriter::SContent {
    int kind = -1;
    uint32_t id = 0;
    std::string guid, title, type, author, recipient, bates, date, category, comments;
    int32_t pages = 0;
    bool image = false;
    bool hasQuillmark = false;
    std::string qmImage, qmShortText, qmDate, qmText;
};

// The loaded key fact with its issues, characters and sources.
struct CReportWriter::SKeyFact {
    struct SIssue {
        uint32_t id = 0;
        int32_t colour = 0;
        std::string name, number;
    };
    struct SCharacter {
        uint32_t id = 0;
        int32_t type = 0;
        std::string name;
    };
    explicit SKeyFact(CBinderDB* db) : handler(db) {}
    CKeyFactsDataHandler handler;
    uint32_t id = 0;
    std::string title, description, author, date;
    std::string startDate, startTime, endDate, endTime;
    std::string startAttributes, endAttributes;
    bool undisputed = false;
    std::vector<SIssue> issues;
    std::vector<SCharacter> characters;
    CReportSourceInfoList sources;
};
