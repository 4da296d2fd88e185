// The rows of the report tests: two transcripts, two documents, two
// issues, annotations on them, and report runs over them, their GUIDs
// ending in 01 (an annotation report), 02 (a run beside it), 03 (annotation
// hits of a search) and 04 (a character report). Names are quoted and booleans written as '1' and '0', as both
// engines take them; newline is the engine's expression for a line feed.
#pragma once

#include <string>

namespace reptest {

// Builds one SQL script that fills the report tables of a case and returns it as text; running it
// is left to the caller. Two raw string literals are joined around the newline argument, which
// lands inside the comment of annotation 3. Transcripts, documents and issues come first, then the
// annotations that point at them by id, then the issue links and the report result items, so a
// referenced row exists before the row that names it. The tests look rows up by these fixed ids,
// so changing an id or a value here changes what they must expect.
inline std::string ReportRows(const std::string& newline) {
    // The raw literal keeps the single backslash of C:\a&b.doc as it stands. The newline argument
    // is spliced in unquoted between two || operators, so it must be an SQL expression such as
    // char(10), not a line feed itself. QvUser and QVReportResultItems are filled without a column
    // list, so their values must follow the column order of the tables. The first number of the
    // result items starts again at 1 for each GUID, so a row is identified by both together.
    return R"SQL(
INSERT INTO "QvUser" VALUES (7, 0, 'Doe', 'Jane', 'jdoe', '', 'u7');
INSERT INTO "Transcript" ("TranscriptId", "GUID", "IsRealtime", "Date", "DocumentType", "Name", "Comment", "Deponent", "DepoAttorney",
  "DepoParty", "Volume", "Defendant", "Plaintiff", "CaseNumber")
  VALUES (1, 'tg1', '1', '2003-05-14 00:00:00', 0, 'Smith & Co <depo>', '', '', '', '', '', '', '', ''),
         (2, 'tg2', '0', NULL, 0, 'Jones', '', '', '', '', '', '', '', '');
INSERT INTO "Document" ("DocumentId", "GUID", "Name", "Type", "Author", "Recipient", "BeginBates", "EndBates", "Flags", "NumImages", "IsImage")
  VALUES (1, 'dg1', 'Exhibit A', '', '', '', '', '', 0, 1, '1'),
         (2, 'dg2', 'Memo', '', '', '', '', '', 0, 0, '0'),
         (3, 'dg3', 'Unknown', '', '', '', '', '', 0, 0, NULL);
INSERT INTO "Issue" ("IssueId", "Color", "Name", "Numbering", "SortOrder")
  VALUES (1, 255, 'Fraud', '1', '0002'), (2, 65280, 'Breach & Delay', '2', '0001');
INSERT INTO "Annotation" ("AnnotationId", "UserId", "TranscriptId", "DocumentId", "Comments", "Attachment", "RawLocation1",
  "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocationCache", "RepresentativeTextCache", "IsQuickMark",
  "PrimaryIssue")
  VALUES (1, 7, 1, NULL, 'Fraud was plain. Then more', '', 328458, 328468, 0, 0, 0, 328448, '', '0', 1),
         (2, 7, NULL, 1, 'See page', 'C:\a&b.doc', 10, 40, 30, 5, -1, 196608, '', '1', NULL),
         (3, 7, 1, NULL, 'Says x ]]>&<y rest' || )SQL" + newline + R"SQL( || 'second line here', '', 328458, 328706, 0, 0, 0,
          328704, '', '0', 2),
         (4, 7, NULL, 2, 'memo note', '', 1, 2, 0, 0, 0, 65536, '', '0', NULL);
INSERT INTO "IssueAnnotation" ("IssueId", "AnnotationId") VALUES (1, 1), (2, 3);
INSERT INTO "QVReportResultItems" VALUES
  (1, 'a0000000-0000-0000-0000-000000000001', 12, 1, 1, 0, 0, 0, 0, 5, 1, 1, 1),
  (2, 'a0000000-0000-0000-0000-000000000001', 12, 1, 3, 0, 0, 0, 0, 5, 0, 1, 2),
  (3, 'a0000000-0000-0000-0000-000000000001', 14, 1, 2, 0, 0, 0, 0, 3, 1, 2, NULL),
  (4, 'a0000000-0000-0000-0000-000000000001', 12, 2, 0, 0, 0, 0, 0, 1, 1, 3, 1),
  (5, 'a0000000-0000-0000-0000-000000000001', 14, 2, 4, 0, 0, 0, 0, 1, 1, 4, 2),
  (1, 'a0000000-0000-0000-0000-000000000002', 12, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1),
  (1, 'a0000000-0000-0000-0000-000000000003', 8, 1, 0, 0, 0, 0, 0, 0, 1, 1, NULL),
  (2, 'a0000000-0000-0000-0000-000000000003', 8, 3, 0, 7, 0, 0, 0, 0, 1, 2, NULL),
  (3, 'a0000000-0000-0000-0000-000000000003', 8, 2, 0, 0, 0, 0, 0, 0, 1, 3, NULL),
  (4, 'a0000000-0000-0000-0000-000000000003', 8, 3, 0, 256, 0, 0, 0, 0, 1, 4, NULL),
  (1, 'a0000000-0000-0000-0000-000000000004', 23, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1),
  (2, 'a0000000-0000-0000-0000-000000000004', 12, 1, 0, 0, 0, 0, 0, 0, 1, 2, 1),
  (3, 'a0000000-0000-0000-0000-000000000004', 14, 2, 0, 0, 0, 0, 0, 0, 1, 3, 2);
INSERT INTO "Character" ("CharacterId", "Type", "FirstName", "LastName", "Role", "Organization", "Phone", "Fax", "Cell", "Email",
  "StreetAddress", "City", "StateProvince", "PostalCode", "CountryRegion", "Comments")
  VALUES (1, 0, 'Ann', 'Lee', 'Witness', '', '', '', '', '', '', '', '', '', '', '');
)SQL";
}

}  // namespace reptest
