/*
 * Holds the rules behind the wizard pages as free functions that keep nothing between calls:
 * results come back by value or through reference arguments. A source kind, settled by OptionKind,
 * is the key of two switch tables that enable and preset the update options, and OptionFlagsFor
 * turns the option values into flag bits. The path functions move text between the path box, the
 * remembered folder and the file dialog, accepting both separators. The remaining ones map witness
 * types, titles and names, and turn the status texts of the source records into messages.
 */
#include "import/importwizard/txpagerules.h"

#include "base/lascii.h"
#include "util/xdirectory.h"
#include "util/xfilename.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cctype>

namespace {

// Both separators count everywhere in these rules, since a path may be written in either style.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A drive root ("C:\") or the root of this system's tree.
bool IsRootText(const std::string& text)
{
    if (text == "/" || text == "\\")
        return true;
    // Exactly three characters, so "C:" and "C:\a" are no roots. The cast matters because isalpha
    // is undefined for negative values, which accented letters have where char is signed.
    return text.size() == 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           IsSeparator(text[2]);
}

// The separator a path is written with: a path that uses slashes and no
// backslash is a native one.
char SeparatorOf(const std::string& path)
{
    // A path with both separators, or with neither, gets the backslash: "/home/u" gives '/', while
    // "C:/a\b" and "cases" give '\'.
    return path.find('/') != std::string::npos && path.find('\\') == std::string::npos ? '/' : '\\';
}

std::string Lower(const std::string& text) { return QVFC::ToAsciiLower(text); }

}  // namespace

// ---- open page: update options ----------------------------------------------

int32_t OptionKind(int32_t detectedKind, int32_t filterIndex)
{
    // The filter index counts from 1 and kinds from 0, so index 1 means kind 0. Index 0 would give
    // -1, which falls to the default branch of both tables below.
    return detectedKind == -1 ? filterIndex - 1 : detectedKind;
}

STXOptionEnabling OptionEnablingForKind(int32_t kind)
{
    //                known replace exhibits annotations summary
    switch (kind) {
    // The braces fill STXOptionEnabling by position, so reordering its fields would silently
    // change what each row means.
    case 0: return {true, true, true, true, false};
    case 1:
    case 5:
    case 8: return {true, false, false, false, false};
    case 2:
    case 3:
    case 16: return {true, true, true, false, true};
    case 4:
    case 7: return {true, true, false, true, false};
    case 6: return {true, true, false, true, true};
    // Leaves known false, which is different from a known kind with its boxes disabled: here the
    // other four values mean nothing.
    default: return {};
    }
}

// The rows fill STXOpenOptions by position and overwrite all six values, so choices made before
// the call are lost for a listed kind.
bool SetDefaultOptionsForKind(int32_t kind, STXOpenOptions& options)
{
    //                   replace exhibits annotations mode summary mode
    switch (kind) {
    case 0: options = {1, 1, 1, 0, 0, 0}; return true;
    case 1:
    case 5:
    case 8: options = {1, 0, 0, 0, 0, 0}; return true;
    case 2:
    case 3:
    case 16: options = {1, 1, 0, 1, 1, 1}; return true;
    case 4: options = {1, 0, 1, 0, 0, 0}; return true;
    case 6: options = {1, 0, 1, 1, 1, 1}; return true;
    // Summary import is off here but its mode is replace, so OptionFlagsFor sets no keep-summary
    // flag for this preset, unlike for kind 4.
    case 7: options = {1, 0, 1, 1, 0, 1}; return true;
    default: return false;
    }
}

// Rewrites its own seven bits and leaves the others in flags alone. The preset of kind 0 {1, 1, 1,
// 0, 0, 0} gives update mode, replace text, exhibits, annotations and both keep flags, and returns
// true.
bool OptionFlagsFor(bool update, const STXOpenOptions& options, uint32_t& flags)
{
    // Cleared first, so a box unticked since the last call does not leave its old bit behind.
    flags &= ~(kTxImportReplaceText | kTxImportExhibits | kTxImportAnnotations | kTxImportKeepAnnotations |
               kTxImportUpdateMode | kTxImportSummary | kTxImportKeepSummary);
    if (!update) {
        // A plain import ignores the options altogether, so this branch cannot fail.
        flags |= kTxImportReplaceText | kTxImportExhibits | kTxImportAnnotations | kTxImportSummary;
        return true;
    }
    flags |= kTxImportUpdateMode;
    if (options.replaceText)
        flags |= kTxImportReplaceText;
    if (options.importExhibits)
        flags |= kTxImportExhibits;
    if (options.importAnnotations)
        flags |= kTxImportAnnotations;
    if (options.importSummary)
        flags |= kTxImportSummary;
    // The keep flags follow the modes alone; they are set even when the matching import option is
    // off.
    if (options.annotationMode == 0)
        flags |= kTxImportKeepAnnotations;
    if (options.summaryMode == 0)
        flags |= kTxImportKeepSummary;
    // The flags are already changed when this returns false, so the result has to be tested before
    // they are used.
    return options.replaceText || options.importExhibits || options.importAnnotations;
}

// ---- open page: paths ---------------------------------------------------------

std::string BrowseStartText(const std::string& pathText)
{
    // Quotes are what PathBoxTextFor writes for several files; those are bare names without a
    // folder, so they give the dialog no place to start.
    if (pathText.find('"') != std::string::npos)
        return {};
    std::string text = pathText;
    // Without the root test "C:\" would become "C:", which names the drive's current folder and
    // not its root.
    if (!text.empty() && IsSeparator(text.back()) && !IsRootText(text))
        text.pop_back();
    const size_t semicolon = text.find(';');
    if (semicolon != std::string::npos)
        text.erase(semicolon);
    return text;
}

std::string OpenPathForDisplay(const std::string& stored)
{
    // The empty test has to come first, as back() on an empty string is undefined.
    if (stored.empty() || IsSeparator(stored.back()))
        return stored;
    return stored + SeparatorOf(stored);
}

std::string OpenPathFolderOf(const std::string& path)
{
    const size_t last = path.find_last_of("\\/");
    if (last == std::string::npos)
        return {};
    // The separator is kept at first, so that "C:\a.ptf" yields "C:\" and "/a.ptf" yields "/",
    // both of which the loop below recognises as roots. "D:\cases\a.ptf" goes through "D:\cases\"
    // to "D:\cases".
    std::string folder = path.substr(0, last + 1);
    CollapseDoubleBackslashes(folder);
    while (folder.size() > 1 && IsSeparator(folder.back()) && !IsRootText(folder))
        folder.pop_back();
    return folder;
}

std::string FileDialogFilterFrom(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t at = 0;
    // The <= lets an empty piece after a final bar be stored too: "A|*.a||" gives "A", "*.a", ""
    // and "". The loop still ends, because the last step puts at one past the size.
    while (at <= filter.size()) {
        const size_t bar = filter.find('|', at);
        const size_t end = bar == std::string::npos ? filter.size() : bar;
        parts.push_back(filter.substr(at, end - at));
        at = end + 1;
    }
    std::string result;
    // Pieces are taken in pairs of name and patterns; a last name without patterns is dropped, and
    // a pair of two empty pieces ends the list.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string name = parts[i];
        const std::string& patterns = parts[i + 1];
        if (name.empty() && patterns.empty())
            break;
        // Cuts a pattern list already in the name, as the new one is appended below: "Text
        // (*.txt)" becomes "Text". The test for paren > 0 keeps the name from being emptied.
        const size_t paren = name.find(" (");
        if (paren != std::string::npos && paren > 0 && name.back() == ')')
            name.erase(paren);
        std::vector<std::string> forms;
        size_t from = 0;
        while (from < patterns.size()) {
            const size_t semicolon = patterns.find(';', from);
            const size_t end = semicolon == std::string::npos ? patterns.size() : semicolon;
            std::string pattern = patterns.substr(from, end - from);
            from = end + 1;
            if (pattern.empty())
                continue;
            // Read as a plain wildcard, "*.*" would miss names that have no dot.
            if (pattern == "*.*")
                pattern = "*";
            // The form as written comes first and repeats are skipped: "*.ptf" gives two forms,
            // "*.Ptf" three and "*" one.
            for (const std::string& form : {pattern, Lower(pattern), QVFC::ToAsciiUpper(pattern)})
                if (std::find(forms.begin(), forms.end(), form) == forms.end())
                    forms.push_back(form);
        }
        std::string joined;
        for (const std::string& form : forms)
            joined += (joined.empty() ? "" : " ") + form;
        result += (result.empty() ? "" : ";;") + name + " (" + joined + ")";
    }
    return result;
}

std::string FileNameOfPath(const std::string& path)
{
    const size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string PathBoxTextFor(const std::vector<STXImportSource>& sources)
{
    // Names as they are: a lower-cased path names another file here.
    if (sources.size() == 1)
        return sources.front().strSourcePath;
    // Each name is followed by a blank, the last one too; an empty list gives an empty text.
    std::string text;
    for (const STXImportSource& source : sources)
        text += "\"" + source.strFileName + "\" ";
    return text;
}

bool AllowMultiSelectFor(bool update, const std::string& name)
{
    if (update)
        return false;
    // The folder is cut off first, so a dot in a folder name is not taken for the start of an
    // extension: "/a.b/notes" has none.
    const std::string fileName = FileNameOfPath(name);
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : Lower(fileName.substr(dot + 1));
    return extension.empty() || extension == "ptf" || extension == "exe" || extension == "ptx" ||
           extension == "xml";
}

std::string InvalidSourceText(const std::string& path, const std::string& fileName)
{
    // Asked before the file status, so a folder gets its own message and not one meant for files.
    if (!path.empty() && IsDirectory(path))
        return "The filename entered is a directory";
    XFileSys files;
    XFileStatus status;
    if (path.empty() || !files.GetFileStatus(path, status))
        return "The file does not exist";
    return "The file " + fileName + " is not a valid transcript file.";
}

// ---- properties page ------------------------------------------------------------

uint32_t WitnessTypeCode(EWitnessType type)
{
    // The stored codes do not follow the enum's order: kExpert is 1 in the list but 3 in storage,
    // so a cast cannot replace this switch. WitnessTypeFromCode is its inverse and has to change
    // with it.
    switch (type) {
    case EWitnessType::kExpert: return 3;
    case EWitnessType::kCourt: return 2;
    case EWitnessType::kOther: return 4;
    case EWitnessType::kFact: break;
    }
    return 1;
}

EWitnessType WitnessTypeFromCode(uint32_t code)
{
    switch (code) {
    case 2: return EWitnessType::kCourt;
    case 3: return EWitnessType::kExpert;
    case 4: return EWitnessType::kOther;
    default: return EWitnessType::kFact;
    }
}

bool TypeTakesNames(EWitnessType type) { return type == EWitnessType::kFact || type == EWitnessType::kExpert; }

// Smith, John and volume 2 give "Smith, John - Vol. 2" for a fact witness, but "Vol. 2" for a
// court transcript, where the names are ignored.
std::string ComposeTitle(EWitnessType type, const std::string& last, const std::string& first,
                         const std::string& volume)
{
    std::string title;
    if (TypeTakesNames(type)) {
        title = last;
        if (!first.empty())
            title += ", " + first;
    }
    if (!volume.empty()) {
        if (!title.empty())
            title += " - ";
        title += "Vol. " + volume;
    }
    return title;
}

void NamesFromTitle(const std::string& title, std::string& last, std::string& first)
{
    if (last.empty() && !title.empty()) {
        std::vector<std::string> pieces;
        size_t at = 0;
        while (at < title.size()) {
            const size_t comma = title.find(',', at);
            const size_t end = comma == std::string::npos ? title.size() : comma;
            // Skips the empty pieces that leading or doubled commas produce. Blanks stay: "Smith,
            // John" gives "Smith" and " John".
            if (end > at)
                pieces.push_back(title.substr(at, end - at));
            at = end + 1;
        }
        if (!pieces.empty()) {
            last = pieces[0];
            if (!last.empty() && first.empty() && pieces.size() > 1)
                first = pieces[1];
        }
    }
    // Applies to a last name that was passed in as well as to one just cut from the title; the
    // first name stays as it is.
    if (QVFC::AsciiEqualNoCase(last, "transcript"))
        last.clear();
}

// ---- summary page -------------------------------------------------------------

STXSummaryColumns SummaryColumnsFor(int clientWidth)
{
    const int w = clientWidth;
    // The last column takes what the integer divisions leave over: a width of 600 gives 290, 100,
    // 85 and 125, together 600.
    return {w / 2 - 10, w / 6, w / 6 - 15, w - w / 2 - 2 * (w / 6) + 25};
}

std::vector<std::string> SummaryRefusalMessages(const std::vector<STXImportSource>& sources, bool update,
                                                bool outcome)
{
    std::vector<std::string> messages;
    if (sources.empty())
        return messages;
    const STXImportSource& first = sources.front();
    if (update && !outcome && !first.strStatus.empty()) {
        messages.push_back(first.strStatus);
        return messages;
    }
    // A cancel on the first record hides the statuses of the later ones; a cancel further down is
    // noted in the loop and reported last.
    if (first.strStatus == kStatusCanceled) {
        messages.emplace_back("The operation was canceled.");
        return messages;
    }
    std::string existing;
    int existingCount = 0;
    bool canceled = false;
    std::vector<std::string> others;
    for (const STXImportSource& source : sources) {
        // An empty status marks a record that was not refused.
        if (source.strStatus.empty())
            continue;
        if (source.strStatus == kStatusItemExists) {
            // The count is raised after it is tested, so the first name gets no comma before it;
            // the final count then picks singular or plural.
            existing += (existingCount++ ? ", " : "") + source.strFileName;
        } else if (source.strStatus == kStatusCanceled) {
            canceled = true;
        } else if (source.strStatus == kStatusOutputFailed) {
            others.push_back("The transcript of the file " + source.strFileName +
                             " could not be written, so it was not imported (" + source.strStatus + ").");
        } else if (source.strStatus == kStatusDbBusy) {
            others.push_back("The file " + source.strFileName +
                             " was not imported: the case database is busy (" + source.strStatus + ").");
        } else {
            others.push_back("The file " + source.strFileName + " was not imported (" + source.strStatus + ").");
        }
    }
    if (existingCount == 1)
        messages.push_back("The file " + existing + " already exists in the case and cannot be imported again.");
    else if (existingCount > 1)
        messages.push_back("The files " + existing + " already exist in the case and cannot be imported again.");
    // The order is fixed: existing files in one message, then the other refusals in list order,
    // then one cancel text however many records carry it.
    messages.insert(messages.end(), others.begin(), others.end());
    if (canceled)
        messages.emplace_back("The operation was canceled.");
    return messages;
}
