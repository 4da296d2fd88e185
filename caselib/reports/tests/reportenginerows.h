// The rows of the report engine's tests: transcripts (2 is realtime),
// documents, a pleading, a research item, issues, annotations with their
// issues (6 an automatic tag, 2 a quick mark), key facts, characters (3
// inactive) with their tags, and transcript summaries; the users and the
// automatic tag they refer to. Raw transcript points: page << 16 | line << 8
// | column. Names are quoted and booleans written as '1' and '0', as both
// engines take them.
#pragma once

namespace reptest {

// The SQLite and PostgreSQL tests load this same script, and their expected rows spell out its
// ids, so a changed id, name or link has to be followed in both. Names are set against the ids on
// purpose of ordering: transcripts 1, 2, 3 are Beta, Alpha, Gamma and issues 1, 2, 3 are Zed,
// Apple, Mango, so a report sorted by id instead of name does not match. Rows that others refer to
// are inserted first, such as users, transcripts and issues before annotations and their links.
// The returned pointer is to a literal and stays valid for the whole run.
inline const char* ReportEngineRows() {
    return R"SQL(
INSERT INTO "QvUser" VALUES (1, 0, 'Doe', 'Jane', 'jdoe', '', 'u1'), (2, 0, 'Roe', 'Rick', 'rroe', '', 'u2');
INSERT INTO "AutoTag" ("AutoTagId", "Phrase", "UserId") VALUES (5, 'tag', NULL);
INSERT INTO "Transcript" ("TranscriptId", "GUID", "IsRealtime", "DocumentType", "Name", "Comment", "Deponent", "DepoAttorney", "DepoParty", "Volume", "Defendant", "Plaintiff", "CaseNumber") VALUES
  (1, 'g1', '0', 0, 'Beta', '', '', '', '', '', '', '', ''),
  (2, 'g2', '1', 0, 'Alpha', '', '', '', '', '', '', '', ''),
  (3, 'g3', '0', 0, 'Gamma', '', '', '', '', '', '', '', '');
INSERT INTO "Document" ("DocumentId", "GUID", "Name", "Type", "Author", "Recipient", "BeginBates", "EndBates", "Flags", "NumImages") VALUES
  (1, 'd1', 'Doc B', '', '', '', '', '', 0, 1),
  (2, 'd2', 'Doc A', '', '', '', '', '', 0, 1);
INSERT INTO "Pleading" ("PleadingId", "GUID", "Name", "Type", "Author", "Recipient", "Flags", "NumImages") VALUES
  (1, 'p1', 'Plead', '', '', '', 0, 1);
INSERT INTO "Research" ("ResearchId", "GUID", "Title", "Type", "Author", "Comments") VALUES
  (1, 'r1', 'Res', '', '', '');
INSERT INTO "Issue" ("IssueId", "Color", "Name", "SortOrder") VALUES
  (1, 0, 'Zed', '1'),
  (2, 0, 'Apple', '2'),
  (3, 0, 'Mango', '3');
INSERT INTO "Annotation" ("AnnotationId", "UserId", "TranscriptId", "DocumentId", "PleadingId", "ResearchId", "Comments", "Attachment", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocationCache", "RepresentativeTextCache", "IsQuickMark", "AutoTagId") VALUES
  (1, 1, 1, NULL, NULL, NULL, 'note', '', 66051, 66309, 0, 0, 0, 0, '', '0', NULL),
  (2, 2, 3, NULL, NULL, NULL, '', '', 131328, 131336, 0, 0, 0, 0, '', '1', NULL),
  (3, 1, NULL, 1, NULL, NULL, 'd', '', 11, 12, 13, 14, 0, 4, '', '0', NULL),
  (4, 1, 2, NULL, NULL, NULL, '', '', 256, 260, 0, 0, 0, 0, '', '0', NULL),
  (5, 2, NULL, NULL, NULL, 1, 'r', '', 21, 22, 23, 24, 0, 7, '', '0', NULL),
  (6, 1, 1, NULL, NULL, NULL, '', '', 70000, 70010, 0, 0, 0, 0, '', '0', 5),
  (7, 2, NULL, NULL, 1, NULL, '', '', 31, 32, 33, 34, 0, 2, '', '0', NULL);
INSERT INTO "IssueAnnotation" ("IssueId", "AnnotationId") VALUES
  (1, 1),
  (2, 1),
  (3, 1),
  (2, 3),
  (1, 4),
  (1, 6),
  (3, 7);
INSERT INTO "KeyFact" ("KeyFactId", "Title", "Description", "IsUndisputed", "UserId") VALUES
  (1, 'KF Zeta', '', '1', 1),
  (2, 'KF Alpha', '', '0', 1),
  (3, 'KF Mid', '', '1', 1);
INSERT INTO "KeyFactsAnnotation" ("KeyFactId", "AnnotationId") VALUES
  (1, 1);
INSERT INTO "IssueKeyFacts" ("IssueId", "KeyFactId") VALUES
  (1, 1);
INSERT INTO "Character" ("CharacterId", "Type", "FirstName", "LastName", "Role", "Organization", "Phone", "Fax", "Cell", "Email", "StreetAddress", "City", "StateProvince", "PostalCode", "CountryRegion", "Comments", "SortCache", "Active") VALUES
  (1, 0, '', '', '', '', '', '', '', '', '', '', '', '', '', '', 'b', 1),
  (2, 0, '', '', '', '', '', '', '', '', '', '', '', '', '', '', 'a', 1),
  (3, 0, '', '', '', '', '', '', '', '', '', '', '', '', '', '', 'c', 0);
INSERT INTO "KeyFactsCharacters" ("KeyFactId", "CharacterId") VALUES
  (1, 1),
  (2, 1);
INSERT INTO "CharacterSmartTags" ("SmartTagId", "CharacterId", "TranscriptId", "DocumentId", "PleadingId", "Confidence", "RawLocation1", "RawLocation2", "RawLocation3", "RawLocation4", "RawLocation5", "DisplayLocation") VALUES
  (1, 1, 1, NULL, NULL, 0, 131329, 131336, 0, 0, 0, 0),
  (2, 1, NULL, 1, NULL, 0, 41, 42, 43, 44, 0, 3),
  (3, 3, 1, NULL, NULL, 0, 1, 2, 0, 0, 0, 0);
INSERT INTO "TranscriptSummary" ("SummaryId", "TranscriptId", "Subject", "SummaryText", "StartLocation", "EndLocation", "DisplayLocationStart", "DisplayLocationEnd", "UserId") VALUES
  (1, 3, '', '', 5, 6, 513, 520, 1),
  (2, 1, '', '', 9, 10, 769, 777, 1),
  (3, 1, '', '', 2, 3, 258, 300, 1);
)SQL";
}

}  // namespace reptest
