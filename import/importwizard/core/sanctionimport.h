// Importing a Sanction transcript database (source kind 15): the Qt-free
// core of the bundle-building wizard's Sanction step. It reads the
// database (sanctiondb.h) into three things: a plain-text transcript
// "transcript.txt" in the wizard's temporary folder, which the wizard's
// plain-text road then pre-parses and converts; the transcript's
// properties from the Info row; and a transcript information XML file
// beside the working transcript naming the video files and each timed
// line's offset into them.
//
// The wizard plugs in through ISanctionImportHost (its progress window,
// message box and plain-text road) and SSanctionImportContext (its
// temporary folder, auxiliary data and session manager, and the values
// this step hands back). The host shows the wait cursor around the call.
//
// Calling order of the host, for a database that opens:
//   ShowMessage (wrong kind: then the import ends),
//   ShowProgress, UpdateProgress per line, CloseProgress,
//   PreParseText(text file) with context.sourcePath already set,
//   ConvertText(second source, 1) with context.nFirstPage and
//     context.nLinesPerPage set (0: the Info row gave none; the host applies
//     a value that is not 0 to its fields before converting),
//   GetWorkingOutputPath.
//
// What the step never does: write the database, leave a part-written text
// file (it is written whole or not at all), hand a line break of a row's
// text to the converter, or let a page layout from the file that the line
// map cannot hold (lines per page outside 1 to 255, first page below 1)
// replace the measured one.
//
// One thread (the wizard's). Failures: false, with the message shown for a
// database of the wrong kind, the error state left by a failed pre-parse or
// conversion, and a debug log line otherwise.
#pragma once

#include "import/importwizard/core/sanctiondb.h"
#include "import/txisource.h"

#include <cstdint>
#include <string>
#include <vector>

class CTXAuxData;
class CTXSessionMgr;

// What the wizard lends the step.
class ISanctionImportHost {
public:
    virtual ~ISanctionImportHost() = default;
    // The progress window: total steps, caption, message (the source's file
    // name) and detail text.
    virtual void ShowProgress(int32_t total, const std::string& caption, const std::string& message,
                              const std::string& detail) = 0;
    // Moves on by step; an empty message keeps the one shown.
    virtual void UpdateProgress(int32_t step, const std::string& detail, const std::string& message) = 0;
    virtual void CloseProgress() = 0;
    // A message box with an OK button only.
    virtual void ShowMessage(const std::string& text) = 0;
    // The plain-text road: measuring the text file, then converting the
    // source with the keep-auxiliary-data value given.
    virtual bool PreParseText(const std::string& path) = 0;
    virtual bool ConvertText(STXImportSource& source, int32_t keepAuxData) = 0;
    // The transcript the conversion wrote.
    virtual std::string GetWorkingOutputPath() = 0;
};

struct SSanctionImportContext {
    // The wizard's temporary folder, ending in a path separator.
    std::string tempFolder;
    // The auxiliary data the conversion keeps; must be set.
    CTXAuxData* auxData = nullptr;
    // Opens the converted transcript for the XML writer; without one no XML
    // is written.
    CTXSessionMgr* sessionMgr = nullptr;

    // --- Handed back ---
    // The wizard's source path: the text file.
    std::string sourcePath;
    // From the Info row; 0 when it gave none (or none the wizard can use).
    int32_t nFirstPage = 0;
    int32_t nLinesPerPage = 0;
    // Files this step wrote for the wizard to remove at clean-up (the text
    // file and the XML file); never a file of the user's.
    std::vector<std::string> writtenFiles;
};

// One transcript line with a time: seconds, page index (0 for the first
// page of the file) and line index on the page (from 0).
struct SSanctionTimedLine {
    float time = 0.0f;
    int32_t page = 0;
    int32_t line = 0;
};

// The longest time taken from the file, in seconds (99:59:59): the time
// text keeps two-digit hours and an offset in milliseconds fits 32 bits.
constexpr double kSanctionMaxSeconds = 359999.0;

// A time from the file as the step uses it: not a number or negative is 0,
// above kSanctionMaxSeconds is that.
double BoundSanctionTime(double seconds);
// The time text of a line: eight blanks for 0 seconds, else "hh:mm:ss".
std::string SanctionTimeText(double seconds);

// Works on the first source record of sources (the database) and appends
// the second (the text file, kind 5). True when the text file was converted
// and, when there are videos, the XML file written.
bool ImportSanctionDatabase(CTxImportDataList& sources, SSanctionImportContext& context,
                            ISanctionImportHost& host);

// The text "transcript.txt" gets: the lines of an open transcript query
// set from its current row to the end, written to path whole or not at all
// (through the file layer's one replacement, as a scratch file of the
// private temporary folder). The timed lines are appended to timed. False
// when the file could not be written completely; path is then untouched.
[[nodiscard]] bool WriteSanctionText(CTranscriptDataQS& lines, const std::string& path, const std::string& fileName,
                       ISanctionImportHost& host, std::vector<SSanctionTimedLine>& timed);
