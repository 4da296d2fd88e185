// The decisions of the open, properties and summary pages that need no
// window: which update options a source kind enables and presets, the texts
// of the path box and of the refusals, the title and names of the
// properties page, the summary's columns and messages. The pages apply
// them to their controls.
//
// Qt-free; texts are Windows-1252 (paths as the user typed or chose them).
// Pure functions unless a comment says the file system is asked.
#pragma once

#include "import/txisource.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- open page: update options ----------------------------------------------

// The six option values of the open page, as its controls hold them.
struct STXOpenOptions {
    int32_t replaceText = 0;     // 1498
    int32_t importExhibits = 0;  // 1460
    int32_t importAnnotations = 0;  // 1499
    int32_t annotationMode = 0;  // 0 add (1500), 1 replace (1501)
    int32_t importSummary = 0;   // 1504
    int32_t summaryMode = 0;     // 0 add (1505), 1 replace (1506)
};

// Which of the four option boxes a kind enables; known false for a kind
// that leaves the boxes as they are.
struct STXOptionEnabling {
    bool known = false;
    bool replaceText = false;
    bool importExhibits = false;
    bool importAnnotations = false;
    bool importSummary = false;
};

// The kind the options follow: the detected kind, or, when the path gives
// none (-1), the stored filter index minus one.
int32_t OptionKind(int32_t detectedKind, int32_t filterIndex);
STXOptionEnabling OptionEnablingForKind(int32_t kind);
// Presets the values for kinds 0 to 8 and 16 (true); other kinds leave
// them (false).
bool SetDefaultOptionsForKind(int32_t kind, STXOpenOptions& options);

// The option flags of the first source record. Update mode: the ticked
// options, the keep flags from the add modes; false when none of replace
// text, exhibits and annotations is ticked (summary alone is not enough).
// Import: the four import bits, no keep flags.
bool OptionFlagsFor(bool update, const STXOpenOptions& options, uint32_t& flags);
inline constexpr char kNoUpdateOptionText[] = "You must select at least one update option.";

// ---- open page: paths ---------------------------------------------------------

// The path box's text before the file dialog opens: a list of quoted names
// counts as empty; a trailing separator goes unless the text is a drive
// root ("C:\") or "/"; only the part before the first ";" is kept.
std::string BrowseStartText(const std::string& pathText);
// The stored folder as the path box shows it: a separator appended unless
// the text is empty or ends in one (the path's own kind of separator).
std::string OpenPathForDisplay(const std::string& stored);
// The folder remembered after a Next: the path's folder, doubled
// backslashes collapsed, no trailing separator except for a root.
std::string OpenPathFolderOf(const std::string& path);
// The path box after Browse: one record, its path; several, each file name
// in double quotes followed by a blank; names as the user has them.
std::string PathBoxTextFor(const std::vector<STXImportSource>& sources);
// The wizard's filter list ("Name (*.a)|*.a;*.b|...||") as the file
// dialog's ("Name (*.a *.A *.b *.B);;..."): names on this system are told
// apart by case, so each pattern comes in lower and upper case too, and
// "*.*" is every file.
std::string FileDialogFilterFrom(const std::string& filter);
// The name and extension of a path (either separator).
std::string FileNameOfPath(const std::string& path);
// Whether the file dialog may select several files: never in update mode;
// else when the name's extension (lower case) is empty or one of "ptf",
// "exe", "ptx", "xml".
bool AllowMultiSelectFor(bool update, const std::string& name);

// Why a path gives no kind (asks the file system): a folder, a missing
// file, else not a transcript.
std::string InvalidSourceText(const std::string& path, const std::string& fileName);
inline constexpr char kPcfRefusalText[] =
    "To import a Portable Case Format (*.PCF) file, please select\n\"New Case (from File)\" on the File New menu.";

// ---- properties page ------------------------------------------------------------

// The type list, in the order of the box.
enum class EWitnessType { kFact = 0, kExpert = 1, kCourt = 2, kOther = 3 };
// Stored codes: 1 Fact Witness, 2 Court Transcript, 3 Expert, 4 Other.
uint32_t WitnessTypeCode(EWitnessType type);
// Any code but 2, 3 and 4 shows as Fact Witness.
EWitnessType WitnessTypeFromCode(uint32_t code);
bool TypeTakesNames(EWitnessType type);

// Last name, ", " and first name for Fact Witness and Expert; then
// " - Vol. <volume>" (without the dash when nothing comes before).
std::string ComposeTitle(EWitnessType type, const std::string& last, const std::string& first,
                         const std::string& volume);
// Names taken from a title when the record has no last name: the title cut
// at commas (runs count as one, leading ones skipped); the first piece is
// the last name, the next the first name when the record has none. A last
// name "transcript" (any case) is dropped. The names come back as stored
// (the page trims the first name).
void NamesFromTitle(const std::string& title, std::string& last, std::string& first);

// Packed date: year * 65536 + month * 256 + day.
inline uint32_t PackDate(int year, int month, int day)
{
    return (static_cast<uint32_t>(year) << 16) | (static_cast<uint32_t>(month & 0xFF) << 8) |
           static_cast<uint32_t>(day & 0xFF);
}
inline constexpr uint32_t kNoPackedDate = 0xFFFFFFFFu;

// ---- summary page -------------------------------------------------------------

// Column widths of the summary list for its client width; they add up to it.
struct STXSummaryColumns {
    int file = 0;
    int firstPage = 0;
    int pages = 0;
    int linesPerPage = 0;
};
STXSummaryColumns SummaryColumnsFor(int clientWidth);

inline constexpr char kStatusItemExists[] = "ADDITEMEXISTS";
inline constexpr char kStatusCanceled[] = "Operation canceled";
inline constexpr char kStatusDbBusy[] = "XERR_DBBUSY";
inline constexpr char kStatusOutputFailed[] = "XERR_FILEGENERIC";

// The messages that report the refused records after the host had them:
// in update mode with a failed outcome, the first record's status alone;
// a first record canceled, the cancel text alone; otherwise one message for
// the records that already exist (singular or plural, names in list order)
// and one for each record refused for another reason, naming the file and
// the status (a transcript that could not be written says so). Empty when
// nothing was refused.
std::vector<std::string> SummaryRefusalMessages(const std::vector<STXImportSource>& sources, bool update,
                                                bool outcome);
