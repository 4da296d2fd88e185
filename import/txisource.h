// STXImportSource: one source of a transcript import run, as the import
// wizard hands it to its host in the add-sources callback. The host reads
// the fields and writes an error code name (or a text the wizard shows)
// into strStatus for a source it refuses. The wizard owns the list; the
// host only reads and marks it during the callback.
//
// The host knows the record as CTxImportData.
//
// A value: copies carry every field, the GUID and the data-group choice
// too (a list that grows copies its records, and a record that lost its
// GUID would update nothing), and the annotation set as a copy of its own.
// One thread at a time.
#pragma once

#include "import/txannotation.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Bits of dwFlags (the first record of a run carries the run's options).
enum : uint32_t {
    kTxImportReplaceText = 0x01,
    kTxImportExhibits = 0x02,
    kTxImportAnnotations = 0x04,
    kTxImportKeepAnnotations = 0x08,
    kTxImportUpdateMode = 0x10,
    kTxImportSummary = 0x20,
    kTxImportKeepSummary = 0x40,
};

// The kinds of source the wizard detects.
enum : int32_t {
    kTxSourceUnknown = -1,
    kTxSourceExchangePackage = 0,
    kTxSourceBundleXml = 2,
    kTxSourceCaseDatabase = 15,
    kTxSourceOtherBundle = 16,
};

// Where a video source begins in the transcript.
struct STXVideoSourceEntry {
    std::string strName;
    std::string strLabel;
    uint16_t wPage = 0;
    uint8_t bLine = 0;
    std::string strTime;
    int32_t nHours = 0;
    int32_t nMinutes = 0;
    int32_t nSeconds = 0;
};

// An exhibit member met while reading the source.
struct STXImportExhibit {
    std::string strFileName;
    std::string strPath;
    std::string strThird;
    std::vector<std::string> names;
};

// The annotations read from a source, with the issues and summaries
// (CPtfData, import/txannotation.h): owned, may be none; a copy gets a copy
// of its own (none stays none), freed with it.
class CTXOwnedAnnotations {
public:
    CTXOwnedAnnotations() = default;
    CTXOwnedAnnotations(const CTXOwnedAnnotations& other)
        : m_set(other.m_set ? std::make_unique<CTXAnnotationList>(*other.m_set) : nullptr)
    {
    }
    CTXOwnedAnnotations& operator=(const CTXOwnedAnnotations& other)
    {
        if (this != &other)
            m_set = other.m_set ? std::make_unique<CTXAnnotationList>(*other.m_set) : nullptr;
        return *this;
    }
    CTXOwnedAnnotations(CTXOwnedAnnotations&&) noexcept = default;
    CTXOwnedAnnotations& operator=(CTXOwnedAnnotations&&) noexcept = default;

    CTXAnnotationList* get() const { return m_set.get(); }
    explicit operator bool() const { return m_set != nullptr; }
    CTXAnnotationList& operator*() const { return *m_set; }
    CTXAnnotationList* operator->() const { return m_set.get(); }
    // A new, empty set in place of the one held; answered.
    CTXAnnotationList& Renew()
    {
        m_set = std::make_unique<CTXAnnotationList>();
        return *m_set;
    }
    // Takes set over in place of the one held (none: none).
    void Adopt(std::unique_ptr<CTXAnnotationList> set) { m_set = std::move(set); }
    void reset() { m_set.reset(); }

private:
    std::unique_ptr<CTXAnnotationList> m_set;
};

struct STXImportSource {
    uint32_t dwFlags = 0;
    std::string strGuid;
    std::string strSourcePath;
    std::string strPassword;
    std::string strOutputPath;
    std::string strFileName;
    std::string strTitle;
    std::string strStatus;
    std::string strVideoPath;
    CTXOwnedAnnotations pAnnotations;
    // The video sources the source carried, by name; not empty when the
    // source brought video data.
    std::map<std::string, STXVideoSourceEntry> videoSources;
    int32_t nKind = kTxSourceUnknown;
    int32_t nPageCount = 1;
    int32_t nLinesPerPage = 25;
    int32_t nFirstPage = 1;
    bool bElectronicTranscript = false;
    std::map<int32_t, int32_t> lineMap;
    std::map<std::string, STXImportExhibit> exhibits;
    std::vector<int32_t> dataGroups;
    bool bDataGroupChoice = false;

    bool HasVideoData() const { return !videoSources.empty(); }
};

using CTxImportData = STXImportSource;
using CTxImportDataList = std::vector<STXImportSource>;
