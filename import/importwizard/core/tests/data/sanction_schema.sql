-- The tables of a Sanction transcript database as the Jet file declares
-- them, in SQLite's words (YESNO for Jet's yes/no, REAL for its Single).
-- The tests fill them with the sqlite3 tool.
CREATE TABLE "Info" ("Index" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "MediaGroup" VARCHAR(255),
  "SourceCase" VARCHAR(255), "FirstName" VARCHAR(255), "LastName" VARCHAR(255), "Date" VARCHAR(255),
  "StartPage" INTEGER, "EndPage" INTEGER, "LinesPerPage" INTEGER, "Complete" YESNO);
CREATE TABLE "Main" ("Index" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "Timecode" REAL,
  "TimeStamp" VARCHAR(255), "Temp" VARCHAR(255), "PageNum" INTEGER, "LineNum" INTEGER, "NoDisplay" YESNO,
  "Text" VARCHAR(255), "Native" VARCHAR(255), "Encrypted" YESNO, "Redact" YESNO);
CREATE TABLE "MPEGS" ("Index" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "MediaGroup" VARCHAR(255),
  "ID" VARCHAR(255), "FullPath" VARCHAR(255), "Duration" REAL, "Offset" REAL);
