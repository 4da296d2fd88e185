// The excerpt request of an online case (GetContentExcerpt), in and out:
// where in which content item, how it is to be formatted, and what the
// server answers (the text or an image file, its title, the place made
// exact). The remote access client fills it from the server's reply; a
// local case's excerpt handler answers the same record.
#pragma once

#include <cstdint>
#include <string>

class CReportOptionsEx;

// A place in a content item as the excerpt request carries it.
struct ExcerptLocation {
    int32_t Raw1 = 0;
    int32_t Raw2 = 0;
    int32_t Raw3 = 0;
    int32_t Raw4 = 0;
    int32_t DispLoc = 0;
};

struct CONTEXT_EXCERPT_PARAMS {
    uint32_t nContentId = 0;
    int32_t nDocType = 0;
    ExcerptLocation location;  // Raw1 to Raw4 replaced from the reply
    uint32_t nAnnotId = 0;
    bool bLineBreaks = false;
    bool bOutline = false;
    bool bSmartTag = false;
    const CReportOptionsEx* pReportOptions = nullptr;  // not owned; none: no options sent
    int32_t nPageLineNumStyle = 0;
    bool bIncludeSource = false;
    bool bImage = false;   // out
    std::string strText;   // out: the excerpt, or the image file's path
    std::string strTitle;  // out
};
