// The records the case-open wizard hands to the host: the case
// information, and one record per collected transcript and document.
//
// Texts are Windows-1252. Threads: any (plain values).
#pragma once

#include "caselib/dossel_export.h"
#include "util/oledate.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The case the host takes over.
struct DOSSEL_EXPORT CQvpCaseInfo {
    std::string m_strName;
    std::string m_strClientMatter;
    // Zero (and valid) when unknown.
    COleDateTime m_DateCreated{0.0};
    std::string m_strComments;
};

// One collected transcript (columns of the case table Transcript).
struct DOSSEL_EXPORT CTranscriptQvpData {
    COleDateTime m_Date{0.0};
    std::string m_strName;
    int32_t m_nId = -1;
    std::string m_strGUID;
    bool m_bHasVideo = false;
    // A transcript-link file was written (m_strLinkFile).
    bool m_bHasLinkFile = false;
    std::string m_strLinkFile;
    std::string m_strComment;
    std::string m_strDeponent;
    std::string m_strReserved;
    std::string m_strVolume;
    std::string m_strDepoAttorney;
    std::string m_strDepoParty;
    bool m_bIsDraft = false;
    int32_t m_nDocumentType = 0;
    bool m_bIsSigned = false;
};

// One collected document (columns of the case table Document).
struct DOSSEL_EXPORT CExhibitQvpData {
    COleDateTime m_Date{0.0};
    std::string m_strName;
    int32_t m_nId = -1;
    std::string m_strGUID;
    bool m_bIsImage = false;
    bool m_bHasOCR = false;
    std::string m_strAuthor;
    std::string m_strBeginBates;
    std::string m_strEndBates;
    std::string m_strType;
    std::string m_strRecipient;
    COleDateTime m_Date2{0.0};
};

using CTranscriptQvpDataList = std::vector<CTranscriptQvpData>;
using CExhibitQvpDataList = std::vector<CExhibitQvpData>;
// Transcript GUID (compared with case) to its transcript-link file.
using CTranscriptLinkMap = std::map<std::string, std::string>;
