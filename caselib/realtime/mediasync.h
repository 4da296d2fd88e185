// The media-synchronised transcript XML: a transcript XML document with a
// video section, read once into what the case library needs to play video
// in step with the transcript: title and GUID, one line-index entry per
// transcript line (its text, video offset and match score) and one
// SMediaFile per video source.
//
// The document element holds "Transcript" (Head, Body/Layout/Page/Line),
// "StructureEntries" and "VideoEx/VideoSources/VideoSource"; elements are
// found by their "ID" attribute (declared as an ID by the document type, or
// not: the document's own "ID" attributes are indexed once at load).
//
// Failures: a file that does not load answers false, nothing loaded; a part
// the document lacks stays empty. Numbers that do not read are 0. Threads:
// one document, one thread; nothing throws but std::bad_alloc.
#pragma once

#include "transcript/casexml.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct CMediaSyncLineEntry {
    int32_t pageIndex = 0;
    int32_t lineIndex = 0;
    int32_t pageNumber = 0;
    int32_t lineNumber = 0;
    std::string text;
    bool hasOffset = false;
    int32_t offset = 0;
    bool scoreValid = false;
    float score = 0.0f;
    bool structureLine = false;
};

// The line index: entries in document order.
class CMediaSyncLineIndex {
public:
    explicit CMediaSyncLineIndex(size_t capacity = 0) { m_entries.reserve(capacity); }
    // Adds a copy; answers the new count.
    int32_t Add(const CMediaSyncLineEntry& entry);
    void Clear() { m_entries.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const CMediaSyncLineEntry* At(int32_t i) const
    {
        return i >= 0 && i < GetCount() ? &m_entries[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::vector<CMediaSyncLineEntry> m_entries;
};

struct SMediaFile {
    std::string path;
    std::string fileName;
    std::string mediaLabel;
    bool state = false;
    uint32_t startPoint = 0;  // packed transcript points
    uint32_t endPoint = 0;
    std::string id;
    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t syncStartTime = 0;
    int32_t hasSyncStartTime = 0;
    uint32_t duration = 0;
};
using SMediaFileList = std::vector<std::unique_ptr<SMediaFile>>;

class CMediaSyncTxFile : public CBinderXMLDoc {
public:
    CMediaSyncTxFile() = default;

    // Loads path; title (when given) replaces the document's; media (when
    // given) is emptied and gets one entry per video source.
    virtual bool LoadFile(const std::string& path, const char* title, SMediaFileList* media);
    virtual bool LoadFile(const std::string& path, SMediaFileList* media) { return LoadFile(path, nullptr, media); }
    virtual bool LoadFile(const std::string& path, std::string title, SMediaFileList* media)
    {
        return LoadFile(path, title.c_str(), media);
    }

    bool IsLoaded() const { return m_loaded; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetGuid() const { return m_guid; }
    int32_t GetPageElementCount() const { return m_pageCount; }
    int32_t GetCount() const { return m_index ? m_index->GetCount() : 0; }
    // A copy of entry i; an empty entry when out of range.
    CMediaSyncLineEntry GetEntry(int32_t i) const;
    // The offset of entry i; 0 when out of range.
    int32_t GetOffset(int32_t i) const;
    // The position of the line (page index a, line index b); with any
    // false only lines that have an offset count, and a line without one
    // falls back to the last earlier line with one. 0 when none.
    int32_t FindLine(int32_t a, int32_t b, bool any) const;

    using XMLDoc::LoadFile;

private:
    // The element whose ID is id, or none.
    XMLNodePtr FindById(const std::string& id) const;
    void ReadLines(XMLNodePtr root, const std::vector<std::string>& structureLines);
    void ReadMedia(XMLNodePtr root, SMediaFileList& media);

    bool m_loaded = false;
    std::unique_ptr<CMediaSyncLineIndex> m_index;
    int32_t m_pageCount = 0;
    std::string m_title;
    std::string m_guid;
    std::unordered_map<std::string, XMLNodePtr> m_ids;
};
