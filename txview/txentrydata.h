// Entry records: the in-memory form of one transcript entry, of which the
// transcript window knows one kind, the link from a transcript range to an
// exhibit (CExhibitLinkData). Plain copyable values; the virtual destructor
// is their only virtual operation, so a record can be held and deleted
// through its base.
//
// The start and end are packed transcript points (page index, line,
// column). A record whose show count is 0 is never hit-tested.
//
// No Qt; any thread (a record is not shared).
#pragma once

#include "transcript/txpoint.h"

#include <cstdint>
#include <string>

class CEntryTypes {
public:
    CEntryTypes() = default;
    CEntryTypes(const CEntryTypes&) = default;
    CEntryTypes& operator=(const CEntryTypes&) = default;
    virtual ~CEntryTypes();

    int32_t m_nEntryType = 0;
};

class CEntryDataSuper : public CEntryTypes {
public:
    // The range from start to end, ordered (the smaller point first).
    CTranscriptRange GetRange() const { return CTranscriptRange(m_start, m_end); }

    // Three numbers the links leave 0.
    int32_t m_nValue1 = 0;
    int32_t m_nValue2 = 0;
    int32_t m_nValue3 = 0;
    CTranscriptPoint m_start;
    CTranscriptPoint m_end;
    // 1 for every loaded link; 0 keeps the entry out of hit-tests.
    int32_t m_nShowCount = 0;
    int32_t m_nValue4 = 0;
    std::string m_strText1;
    std::string m_strText2;
    int32_t m_nValue5 = 0;
    // The linked exhibit's id (its GUID text).
    std::string m_strExhibitId;
};

class CEntryData : public CEntryDataSuper {
public:
    int32_t m_nEntryValue = 0;
};

// Link kinds: the loader makes links to exhibits only.
inline constexpr int32_t kLinkKindExhibit = 0;

class CExhibitLinkData : public CEntryData {
public:
    int32_t m_nLinkKind = kLinkKindExhibit;
    int32_t m_nLinkValue = 0;
};
