// The case database's schema: 38 tables (37 permanent and the report
// engine's temporary #QVRptIssues), each with a name, a two-letter alias and
// up to 35 columns of a type code and a size. Query sets name data as
// (table index, column index) pairs of this table; the case database
// answers its schema questions from it, and the DDL of a new case
// (schemaddl.h) is made from it.
//
// Type codes and what the size means:
//   1 text N, never NULL          2 integer, never NULL (size 1: row key)
//   3 bit (size 0 NULL allowed, 1 NOT NULL DEFAULT 1, 2 NOT NULL DEFAULT 0)
//   4 date and time, never NULL   5 the table's identity (size 1)
//   6 integer or NULL (a nonzero size is its default)
//   7 text of N or NULL           8 date and time or NULL
//   10 GUID (size 1: row key)
//
// Plain data and functions: any thread; nothing here fails (an index out
// of range gives the empty text or 0).
#pragma once

#include <string>

namespace bndSchema {

inline constexpr int kSchemaTableCount = 38;  // with the temporary table
inline constexpr int kTableCount = 37;        // permanent tables
inline constexpr int kMaxColumnCount = 35;

enum EColumnType : int {
    kTypeNone = 0,
    kTypeText = 1,
    kTypeInt = 2,
    kTypeBit = 3,
    kTypeDate = 4,
    kTypeIdentity = 5,
    kTypeOptInt = 6,
    kTypeOptText = 7,
    kTypeOptDate = 8,
    kTypeGuid = 10,
};

// Table indexes.
enum ETable : int {
    kTranscript = 0,
    kStructure = 1,
    kAnnotation = 2,
    kIssue = 3,
    kQvGroup = 4,
    kGroupMembers = 5,
    kQvUser = 6,
    kDocument = 7,
    kResearch = 8,
    kPleading = 9,
    kKeyFact = 10,
    kIssueKeyFacts = 11,
    kKeyFactsAnnotation = 12,
    kKeyFactsCharacters = 13,
    kCharacter = 14,
    kIssueAnnotation = 15,
    kWIDocuments = 16,
    kWIGroupMembers = 17,
    kWIBuildInfo = 18,
    kWIVersion = 19,
    kQuillmarkFlags = 20,
    kCaseInfo = 21,
    kVideoLocations = 22,
    kCaseEvent = 23,
    kAutoTag = 24,
    kReplicateInfo = 25,
    kOutline = 26,
    kOutlineReference = 27,
    kTranscriptSummary = 28,
    kCharacterAlias = 29,
    kCharacterSmartTags = 30,
    kCharacterPropsMap = 31,
    kSources = 32,
    kKeyFactsAnnotationSources = 33,
    kIssueRelationship = 34,
    kContentLocks = 35,
    kQVReportResultItems = 36,
    kQVRptIssues = 37,
};

// Column indexes, one namespace per table.
namespace Transcript {
enum EColumn : int { TranscriptId = 0, GUID, IsDraft, IsRealtime, HasVideo, IsSigned, Date, DocumentType, Name, Comment, Deponent, DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber, ColumnCount };
}
namespace Structure {
enum EColumn : int { StructureId = 0, Type, ParentId, TopPos, BottomPos, TranscriptId, DocumentId, Action, Title, MetaData, DisplayPosition, ColumnCount };
}
namespace Annotation {
enum EColumn : int { AnnotationId = 0, UserId, TranscriptId, DocumentId, PleadingId, ResearchId, DateTime, Comments, Attachment, FollowUpFlag, RawLocation1, RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache, RepresentativeTextCache, IsQuickMark, PrimaryIssue, AutoTagId, VideoBeginSourceNum, VideoBegin, VideoEndSourceNum, VideoEnd, ColumnCount };
}
namespace Issue {
enum EColumn : int { IssueId = 0, Color, Name, Numbering, SortOrder, ColumnCount };
}
namespace QvGroup {
enum EColumn : int { GroupId = 0, AllTx, Name, AllDoc, AllPle, AllRes, AllKF, AllChar, AllNotes, IsVisible, AllOutline, ColumnCount };
}
namespace GroupMembers {
enum EColumn : int { TranscriptId = 0, DocumentId, GroupId, ResearchId, PleadingId, KeyFactId, OutlineId, CharacterId, ColumnCount };
}
namespace QvUser {
enum EColumn : int { UserId = 0, UserRepUserId, UserLastName, UserFirstName, UserUserName, UserPassword, UserGUID, ColumnCount };
}
namespace Document {
enum EColumn : int { DocumentId = 0, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Date, Flags, NumImages, HasOCR, IsImage, ColumnCount };
}
namespace Research {
enum EColumn : int { ResearchId = 0, IsHarlscope, GUID, Title, Type, Author, Category, Date, HasOCR, Comments, ResearchEvent, HSDBName, RequestDate, ResultType, HSXMLVersion, MatterNumber, CopyWithReferenceTitle, CopyWithReferenceData, QuillmarkFlagId, QuillmarkFlagUpdateString, PersistentURL, IsImage, QuillmarkURL, QuillmarkUpdateDate, ColumnCount };
}
namespace Pleading {
enum EColumn : int { PleadingId = 0, GUID, Name, Type, Author, Recipient, Date, Flags, NumImages, HasOCR, IsImage, ColumnCount };
}
namespace KeyFact {
enum EColumn : int { KeyFactId = 0, Title, Description, Date, IsUndisputed, UserId, EndDate, DateTimeFlags, ColumnCount };
}
namespace IssueKeyFacts {
enum EColumn : int { IssueId = 0, KeyFactId, ColumnCount };
}
namespace KeyFactsAnnotation {
enum EColumn : int { KeyFactId = 0, AnnotationId, ColumnCount };
}
namespace KeyFactsCharacters {
enum EColumn : int { KeyFactId = 0, CharacterId, ColumnCount };
}
namespace Character {
enum EColumn : int { CharacterId = 0, Type, FirstName, LastName, Role, Organization, Phone, Fax, Cell, Email, StreetAddress, City, StateProvince, PostalCode, CountryRegion, Comments, SortCache, Active, HomePhone, HomeFax, HomeCell, HomeEmail, HomeStreetAddress, HomeCity, HomeStateProvince, HomePostalCode, HomeCountryRegion, FromIndex, ColumnCount };
}
namespace IssueAnnotation {
enum EColumn : int { IssueId = 0, AnnotationId, ColumnCount };
}
namespace WIDocuments {
enum EColumn : int { WIDocId = 0, LocalId, Type, Status, Name, CharacterStatus, ColumnCount };
}
namespace WIGroupMembers {
enum EColumn : int { GroupId = 0, WIDocId, ColumnCount };
}
namespace WIBuildInfo {
enum EColumn : int { BuildId = 0, Status, ColumnCount };
}
namespace WIVersion {
enum EColumn : int { Version = 0, Minor, ColumnCount };
}
namespace QuillmarkFlags {
enum EColumn : int { QuillmarkFlagId = 0, Name, FileName, HelpText, ColumnCount };
}
namespace CaseInfo {
enum EColumn : int { CaseId = 0, Version, Flags, GUID, AutoTagColor, EncStatus, MinorVersion, ColumnCount };
}
namespace VideoLocations {
enum EColumn : int { Precedence = 0, LocationType, Location, CaseName, UserName, Password, SearchSubDir, ColumnCount };
}
namespace CaseEvent {
enum EColumn : int { EventId = 0, TimeStamp, ClientID, EventClass, Event, ObjectId, ContentID, ContentType, GUID, Text, Date, RawLocation1, RawLocation2, RawLocation3, RawLocation4, DisplayLocation, Color, Flags, ColumnCount };
}
namespace AutoTag {
enum EColumn : int { AutoTagId = 0, Phrase, UserId, ColumnCount };
}
namespace ReplicateInfo {
enum EColumn : int { ReplicateKey = 0, ReplicateValueNum, ReplicateAuxNum, ReplicateValueStr, ColumnCount };
}
namespace Outline {
enum EColumn : int { OutlineId = 0, LastName, FirstName, DeponentType, Title, OutlineType, Comment, Created, Modified, Author, GUID, ColumnCount };
}
namespace OutlineReference {
enum EColumn : int { ReferenceId = 0, OutlineId, TranscriptId, DocumentId, PleadingId, ResearchId, RefDisplaytext, RefURL, RefOutlineOrder, RefLinkId, ColumnCount };
}
namespace TranscriptSummary {
enum EColumn : int { SummaryId = 0, TranscriptId, Subject, SummaryText, StartLocation, EndLocation, DisplayLocationStart, DisplayLocationEnd, UserId, ColumnCount };
}
namespace CharacterAlias {
enum EColumn : int { AliasId = 0, CharacterId, Name, ColumnCount };
}
namespace CharacterSmartTags {
enum EColumn : int { SmartTagId = 0, CharacterId, TranscriptId, DocumentId, PleadingId, Confidence, RawLocation1, RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocation, ColumnCount };
}
namespace CharacterPropsMap {
enum EColumn : int { CharacterId = 0, ContentId, ContentType, ColumnCount };
}
namespace Sources {
enum EColumn : int { AnnotationId = 0, RawLocation1, RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache, ContentType, SourceId, SourceTitle, SourceGuid, IsImage, ColumnCount };
}
namespace KeyFactsAnnotationSources {
enum EColumn : int { KeyFactId = 0, AnnotationId, ColumnCount };
}
namespace IssueRelationship {
enum EColumn : int { IssueId = 0, ParentIssueId, Rank, ColumnCount };
}
namespace ContentLocks {
enum EColumn : int { LockId = 0, ContentId, LockType, Expiration, LockOwner, ContentType, ColumnCount };
}
namespace QVReportResultItems {
enum EColumn : int { ReportItemIndex = 0, ReportGUID, ItemType, ItemID, SubItemID, Location1, Location2, Location3, Location4, Page, ConflateFlag, ConflateNdx, GroupIndex, ColumnCount };
}
namespace QVRptIssues {
enum EColumn : int { IssueId = 0, ColumnCount };
}

// The schema description record: one per process, filled on first use.
struct SSchemaInfo {
    int tableCount;      // permanent tables (37)
    int maxColumnCount;  // column places per table (35)
    const char* const* tableNames;                         // [38]
    const char* const (*columnNames)[kMaxColumnCount];     // [38][35]
    const int (*columnTypes)[kMaxColumnCount];             // [38][35]
    const int (*columnSizes)[kMaxColumnCount];             // [38][35]
    const int (*columnSizes2)[kMaxColumnCount];            // the same array
};

// Range-checked lookups ("" or 0 out of range).
std::string GetTableAlias(int table);
std::string GetTableName(int table);
std::string GetFieldName(int table, int column);
int GetFieldType(int table, int column);
int GetFieldSize(int table, int column);
// Unchecked: the caller keeps the indexes in range.
const char* const* GetTableNames();
const char* const (*GetColumnNames())[kMaxColumnCount];
const int (*GetColumnTypes())[kMaxColumnCount];
const int (*GetColumnSizes())[kMaxColumnCount];
const SSchemaInfo& GetSchemaInfo();
// The number of columns of a table (0 out of range).
int GetColumnCount(int table);
// Whether a column identifies its table's rows: the identity, or an integer
// or GUID column of size 1.
bool IsKeyColumn(int table, int column);
// The table index of a name (exact), -1 when none.
int FindTable(const std::string& name);
// The column index of a name in a table (exact), -1 when none.
int FindColumn(int table, const std::string& name);

}  // namespace bndSchema
