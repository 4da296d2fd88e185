// The case schema table.
#include "binderdb/binderschema.h"

namespace bndSchema {
namespace {

const char* const kTableNames[kSchemaTableCount] = {
    "Transcript",
    "Structure",
    "Annotation",
    "Issue",
    "QvGroup",
    "GroupMembers",
    "QvUser",
    "Document",
    "Research",
    "Pleading",
    "KeyFact",
    "IssueKeyFacts",
    "KeyFactsAnnotation",
    "KeyFactsCharacters",
    "Character",
    "IssueAnnotation",
    "WIDocuments",
    "WIGroupMembers",
    "WIBuildInfo",
    "WIVersion",
    "QuillmarkFlags",
    "CaseInfo",
    "VideoLocations",
    "CaseEvent",
    "AutoTag",
    "ReplicateInfo",
    "Outline",
    "OutlineReference",
    "TranscriptSummary",
    "CharacterAlias",
    "CharacterSmartTags",
    "CharacterPropsMap",
    "Sources",
    "KeyFactsAnnotationSources",
    "IssueRelationship",
    "ContentLocks",
    "QVReportResultItems",
    "#QVRptIssues",
};

const char* const kTableAliases[kSchemaTableCount] = {
    "TX",
    "ST",
    "AN",
    "IU",
    "GP",
    "GM",
    "US",
    "DC",
    "RE",
    "PL",
    "KF",
    "IK",
    "KA",
    "KC",
    "CH",
    "IA",
    "WD",
    "WM",
    "WB",
    "WV",
    "KC",
    "CA",
    "VL",
    "CE",
    "AT",
    "SD",
    "OL",
    "OX",
    "TS",
    "AL",
    "SM",
    "CP",
    "SO",
    "KS",
    "IR",
    "CL",
    "RP",
    "RI",
};

const char* const kColumnNames[kSchemaTableCount][kMaxColumnCount] = {
    // Transcript
    {"TranscriptId", "GUID", "IsDraft", "IsRealtime", "HasVideo", "IsSigned", "Date", "DocumentType", "Name", "Comment", "Deponent", "DepoAttorney", "DepoParty", "Volume", "Defendant", "Plaintiff", "CaseNumber"},
    // Structure
    {"StructureId", "Type", "ParentId", "TopPos", "BottomPos", "TranscriptId", "DocumentId", "Action", "Title", "MetaData", "DisplayPosition"},
    // Annotation
    {"AnnotationId", "UserId", "TranscriptId", "DocumentId", "PleadingId", "ResearchId", "DateTime", "Comments", "Attachment", "FollowUpFlag", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocationCache", "RepresentativeTextCache", "IsQuickMark", "PrimaryIssue", "AutoTagId", "VideoBeginSourceNum", "VideoBegin", "VideoEndSourceNum", "VideoEnd"},
    // Issue
    {"IssueId", "Color", "Name", "Numbering", "SortOrder"},
    // QvGroup
    {"GroupId", "AllTx", "Name", "AllDoc", "AllPle", "AllRes", "AllKF", "AllChar", "AllNotes", "IsVisible", "AllOutline"},
    // GroupMembers
    {"TranscriptId", "DocumentId", "GroupId", "ResearchId", "PleadingId", "KeyFactId", "OutlineId", "CharacterId"},
    // QvUser
    {"UserId", "UserRepUserId", "UserLastName", "UserFirstName", "UserUserName", "UserPassword", "UserGUID"},
    // Document
    {"DocumentId", "GUID", "Name", "Type", "Author", "Recipient", "BeginBates", "EndBates", "Date", "Flags", "NumImages", "HasOCR", "IsImage"},
    // Research
    {"ResearchId", "IsHarlscope", "GUID", "Title", "Type", "Author", "Category", "Date", "HasOCR", "Comments", "ResearchEvent", "HSDBName", "RequestDate", "ResultType", "HSXMLVersion", "MatterNumber", "CopyWithReferenceTitle", "CopyWithReferenceData", "QuillmarkFlagId", "QuillmarkFlagUpdateString", "PersistentURL", "IsImage", "QuillmarkURL", "QuillmarkUpdateDate"},
    // Pleading
    {"PleadingId", "GUID", "Name", "Type", "Author", "Recipient", "Date", "Flags", "NumImages", "HasOCR", "IsImage"},
    // KeyFact
    {"KeyFactId", "Title", "Description", "Date", "IsUndisputed", "UserId", "EndDate", "DateTimeFlags"},
    // IssueKeyFacts
    {"IssueId", "KeyFactId"},
    // KeyFactsAnnotation
    {"KeyFactId", "AnnotationId"},
    // KeyFactsCharacters
    {"KeyFactId", "CharacterId"},
    // Character
    {"CharacterId", "Type", "FirstName", "LastName", "Role", "Organization", "Phone", "Fax", "Cell", "Email", "StreetAddress", "City", "StateProvince", "PostalCode", "CountryRegion", "Comments", "SortCache", "Active", "HomePhone", "HomeFax", "HomeCell", "HomeEmail", "HomeStreetAddress", "HomeCity", "HomeStateProvince", "HomePostalCode", "HomeCountryRegion", "FromIndex"},
    // IssueAnnotation
    {"IssueId", "AnnotationId"},
    // WIDocuments
    {"WIDocId", "LocalId", "Type", "Status", "Name", "CharacterStatus"},
    // WIGroupMembers
    {"GroupId", "WIDocId"},
    // WIBuildInfo
    {"BuildId", "Status"},
    // WIVersion
    {"Version", "Minor"},
    // QuillmarkFlags
    {"QuillmarkFlagId", "Name", "FileName", "HelpText"},
    // CaseInfo
    {"CaseId", "Version", "Flags", "GUID", "AutoTagColor", "EncStatus", "MinorVersion"},
    // VideoLocations
    {"Precedence", "LocationType", "Location", "CaseName", "UserName", "Password", "SearchSubDir"},
    // CaseEvent
    {"EventId", "TimeStamp", "ClientID", "EventClass", "Event", "ObjectId", "ContentID", "ContentType", "GUID", "Text", "Date", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "DisplayLocation", "Color", "Flags"},
    // AutoTag
    {"AutoTagId", "Phrase", "UserId"},
    // ReplicateInfo
    {"ReplicateKey", "ReplicateValueNum", "ReplicateAuxNum", "ReplicateValueStr"},
    // Outline
    {"OutlineId", "LastName", "FirstName", "DeponentType", "Title", "OutlineType", "Comment", "Created", "Modified", "Author", "GUID"},
    // OutlineReference
    {"ReferenceId", "OutlineId", "TranscriptId", "DocumentId", "PleadingId", "ResearchId", "RefDisplaytext", "RefURL", "RefOutlineOrder", "RefLinkId"},
    // TranscriptSummary
    {"SummaryId", "TranscriptId", "Subject", "SummaryText", "StartLocation", "EndLocation", "DisplayLocationStart", "DisplayLocationEnd", "UserId"},
    // CharacterAlias
    {"AliasId", "CharacterId", "Name"},
    // CharacterSmartTags
    {"SmartTagId", "CharacterId", "TranscriptId", "DocumentId", "PleadingId", "Confidence", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocation"},
    // CharacterPropsMap
    {"CharacterId", "ContentId", "ContentType"},
    // Sources
    {"AnnotationId", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocationCache", "ContentType", "SourceId", "SourceTitle", "SourceGuid", "IsImage"},
    // KeyFactsAnnotationSources
    {"KeyFactId", "AnnotationId"},
    // IssueRelationship
    {"IssueId", "ParentIssueId", "Rank"},
    // ContentLocks
    {"LockId", "ContentId", "LockType", "Expiration", "LockOwner", "ContentType"},
    // QVReportResultItems
    {"ReportItemIndex", "ReportGUID", "ItemType", "ItemID", "SubItemID", "Location1", "Location2", "Location3", "Location4", "Page", "ConflateFlag", "ConflateNdx", "GroupIndex"},
    // #QVRptIssues
    {"IssueId"},
};

const int kColumnTypes[kSchemaTableCount][kMaxColumnCount] = {
    // Transcript
    {5, 1, 3, 3, 3, 3, 8, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    // Structure
    {5, 2, 6, 2, 2, 2, 6, 2, 1, 1, 2},
    // Annotation
    {5, 2, 6, 6, 6, 6, 8, 1, 1, 3, 2, 2, 2, 2, 2, 2, 1, 3, 6, 6, 6, 6, 6, 6},
    // Issue
    {5, 2, 1, 7, 7},
    // QvGroup
    {5, 3, 1, 3, 3, 3, 3, 3, 3, 3, 3},
    // GroupMembers
    {6, 6, 2, 6, 6, 6, 6, 6},
    // QvUser
    {2, 2, 1, 1, 1, 1, 1},
    // Document
    {5, 1, 1, 1, 1, 1, 1, 1, 8, 2, 2, 3, 3},
    // Research
    {5, 3, 1, 1, 1, 1, 7, 8, 3, 1, 7, 7, 8, 7, 7, 7, 7, 7, 6, 7, 7, 3, 7, 8},
    // Pleading
    {5, 1, 1, 1, 1, 1, 8, 2, 2, 3, 3},
    // KeyFact
    {5, 1, 1, 8, 3, 2, 8, 6},
    // IssueKeyFacts
    {2, 2},
    // KeyFactsAnnotation
    {2, 2},
    // KeyFactsCharacters
    {2, 2},
    // Character
    {5, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 7, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 6},
    // IssueAnnotation
    {2, 2},
    // WIDocuments
    {5, 2, 2, 2, 1, 6},
    // WIGroupMembers
    {2, 2},
    // WIBuildInfo
    {5, 2},
    // WIVersion
    {2, 6},
    // QuillmarkFlags
    {5, 1, 1, 1},
    // CaseInfo
    {5, 2, 2, 1, 2, 7, 2},
    // VideoLocations
    {2, 2, 1, 7, 7, 7, 3},
    // CaseEvent
    {5, 4, 1, 2, 2, 2, 6, 6, 7, 7, 8, 6, 6, 6, 6, 6, 6, 6},
    // AutoTag
    {5, 1, 6},
    // ReplicateInfo
    {2, 6, 6, 7},
    // Outline
    {5, 1, 1, 2, 1, 2, 1, 4, 4, 2, 1},
    // OutlineReference
    {5, 2, 6, 6, 6, 6, 7, 7, 6, 6},
    // TranscriptSummary
    {5, 2, 1, 1, 2, 2, 2, 2, 2},
    // CharacterAlias
    {5, 6, 1},
    // CharacterSmartTags
    {5, 2, 6, 6, 6, 2, 2, 2, 2, 2, 2, 2},
    // CharacterPropsMap
    {2, 2, 2},
    // Sources
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 2},
    // KeyFactsAnnotationSources
    {2, 2},
    // IssueRelationship
    {2, 6, 2},
    // ContentLocks
    {5, 2, 2, 8, 1, 2},
    // QVReportResultItems
    {2, 10, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 6},
    // #QVRptIssues
    {2},
};

const int kColumnSizes[kSchemaTableCount][kMaxColumnCount] = {
    // Transcript
    {1, 41, 0, 0, 0, 0, 0, 0, 127, 255, 127, 127, 127, 127, 127, 127, 127},
    // Structure
    {1, 0, 0, 0, 0, 0, 0, 0, 125, 255, 0},
    // Annotation
    {1, 0, 0, 0, 0, 0, 0, 1025, 260, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0},
    // Issue
    {1, 0, 125, 32, 32},
    // QvGroup
    {1, 0, 255, 0, 0, 0, 0, 0, 0, 0, 2},
    // GroupMembers
    {0, 0, 0, 0, 0, 0, 0, 0},
    // QvUser
    {1, 0, 100, 100, 100, 80, 40},
    // Document
    {1, 41, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0},
    // Research
    {1, 0, 64, 1024, 255, 255, 255, 0, 0, 1024, 1024, 32, 0, 32, 16, 256, 256, 256, 0, 256, 1024, 0, 1024, 0},
    // Pleading
    {1, 41, 255, 255, 255, 255, 0, 0, 0, 0, 0},
    // KeyFact
    {1, 255, 1024, 0, 0, 0, 0, 0},
    // IssueKeyFacts
    {1, 1},
    // KeyFactsAnnotation
    {1, 1},
    // KeyFactsCharacters
    {1, 1},
    // Character
    {1, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1024, 512, 1, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0},
    // IssueAnnotation
    {1, 1},
    // WIDocuments
    {1, 0, 0, 0, 64, 0},
    // WIGroupMembers
    {1, 1},
    // WIBuildInfo
    {1, 0},
    // WIVersion
    {1, 0},
    // QuillmarkFlags
    {1, 32, 32, 512},
    // CaseInfo
    {1, 0, 0, 40, 0, 255, 0},
    // VideoLocations
    {1, 0, 255, 255, 255, 255, 0},
    // CaseEvent
    {1, 0, 41, 0, 0, 0, 0, 0, 41, 255, 0, 0, 0, 0, 0, 0, 0, 0},
    // AutoTag
    {1, 255, 0},
    // ReplicateInfo
    {0, 0, 0, 260},
    // Outline
    {1, 41, 41, 0, 68, 0, 1024, 0, 0, 0, 41},
    // OutlineReference
    {1, 0, 0, 0, 0, 0, 255, 160, 0, 0},
    // TranscriptSummary
    {1, 0, 255, 4000, 0, 0, 0, 0, 0},
    // CharacterAlias
    {1, 0, 512},
    // CharacterSmartTags
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // CharacterPropsMap
    {0, 0, 0},
    // Sources
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 127, 64, 0},
    // KeyFactsAnnotationSources
    {1, 1},
    // IssueRelationship
    {1, 0, 0},
    // ContentLocks
    {1, 0, 0, 0, 41, 0},
    // QVReportResultItems
    {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // #QVRptIssues
    {0},
};

bool InRange(int table, int column) {
    return table >= 0 && table < kSchemaTableCount && column >= 0 && column < kMaxColumnCount;
}

}  // namespace

std::string GetTableAlias(int table) {
    return table >= 0 && table < kSchemaTableCount ? kTableAliases[table] : "";
}

std::string GetTableName(int table) {
    return table >= 0 && table < kSchemaTableCount ? kTableNames[table] : "";
}

std::string GetFieldName(int table, int column) {
    const char* name = InRange(table, column) ? kColumnNames[table][column] : nullptr;
    return name ? name : "";
}

int GetFieldType(int table, int column) { return InRange(table, column) ? kColumnTypes[table][column] : 0; }

int GetFieldSize(int table, int column) { return InRange(table, column) ? kColumnSizes[table][column] : 0; }

const char* const* GetTableNames() { return kTableNames; }
const char* const (*GetColumnNames())[kMaxColumnCount] { return kColumnNames; }
const int (*GetColumnTypes())[kMaxColumnCount] { return kColumnTypes; }
const int (*GetColumnSizes())[kMaxColumnCount] { return kColumnSizes; }

const SSchemaInfo& GetSchemaInfo() {
    static const SSchemaInfo info{kTableCount,  kMaxColumnCount, kTableNames, kColumnNames,
                                  kColumnTypes, kColumnSizes,    kColumnSizes};
    return info;
}

int GetColumnCount(int table) {
    if (table < 0 || table >= kSchemaTableCount)
        return 0;
    int n = 0;
    while (n < kMaxColumnCount && kColumnTypes[table][n] != kTypeNone)
        ++n;
    return n;
}

bool IsKeyColumn(int table, int column) {
    const int type = GetFieldType(table, column);
    return type == kTypeIdentity || ((type == kTypeInt || type == kTypeGuid) && GetFieldSize(table, column) == 1);
}

int FindTable(const std::string& name) {
    for (int t = 0; t < kSchemaTableCount; ++t)
        if (name == kTableNames[t])
            return t;
    return -1;
}

int FindColumn(int table, const std::string& name) {
    const int n = GetColumnCount(table);
    for (int col = 0; col < n; ++col)
        if (name == kColumnNames[table][col])
            return col;
    return -1;
}

}  // namespace bndSchema
