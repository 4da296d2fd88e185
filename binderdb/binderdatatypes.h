// The binder data types: the kinds of case content, and the table whose
// change events a query set of each kind raises.
#pragma once

#include <cstdint>

class CBinderDataTypes {
public:
    enum DataType : int32_t {
        eNone = -1,  // a query set that sends no events
        eTranscript = 0,
        eStructure = 2,
        eDataGroup = 3,
        eDocument = 12,
        eAnnotation = 16,
        eIssue = 17,
        eUser = 18,
        ePleading = 19,
        eResearch = 20,
        eKeyFact = 21,
        eCharacter = 22,
        eStarAnnotations = 23,
        eCitationStatusFlag = 24,
        eVideoSyncData = 25,
        eAutoTag = 26,
        eTranscriptSummary = 27,
        eSource = 28,
        eKeyFactAnnotationSource = 29,
        eOutline = 30,
        eOcrText = 31,
        eOutlineReference = 32,
        eSmartTag = 33,
        eCharacterAlias = 34,
    };
    virtual ~CBinderDataTypes() = default;

    // The table index whose events a set of the kind raises; -1 for a kind
    // without one (users among them).
    static int32_t EventTableOf(int32_t dataKind);
};
