// Presentations written through LibreOffice (Impress), in place of an
// office suite's automation: slides copied from a template and filled, then
// saved as a PowerPoint 97-2003 file.
//
// SavePresentation does one save: it makes a private folder (0700) with a
// profile of its own, copies the presentation it starts from there, starts
// LibreOffice headless (platform/office) listening on a pipe in that folder
// and the slide script (qvslides.py, by argument vector) that builds the
// slides through it, and puts the finished file at the target through the
// file layer's replacement primitive. The target is untouched until that
// last step, so a failed save leaves the presentation appended to as it was.
// LibreOffice never opens the user's own file, so it leaves no lock file
// beside it.
//
// Threads: any, one save at a time per caller (each save has its own
// folder and LibreOffice). The settings are process-wide and meant to be
// set at start-up (tests, benchmarks). Failures are results; nothing throws
// but std::bad_alloc.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform::slides {

// One slide added at the end: a copy of the template's slide templateSlide
// (from 1) with its boxes filled (all slides of one save from the same
// template slide). A text box whose alternative text (or,
// with none, whose own text) is "transcript title" or "transcript text",
// in any case, takes title or text when given and otherwise keeps the
// template's words. The template's media object links video instead of its
// placeholder, in its place and size, set to play when the slide is shown;
// with no video, or an empty one, it goes. Pictures go. Texts are UTF-8 (a line feed starts a paragraph); video is a
// native path.
struct Slide {
    int templateSlide = 1;
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::optional<std::string> video;
};

struct Presentation {
    std::string templatePath;  // native; a PowerPoint or OpenDocument presentation
    // The presentation whose slides come first (native); empty: a new one
    // from the template, whose first slide alone is kept, before the new
    // slides, unless dropTemplateSlide.
    std::string appendTo;
    bool dropTemplateSlide = true;
    std::vector<Slide> slides;
};

enum class Result {
    Ok,
    NoOffice,     // LibreOffice, Impress, Python's UNO bridge or the script is missing, or will not start
    Failed,       // LibreOffice or the script failed; detail says why
    TimedOut,     // past the time limit; everything started was ended
    NoFolder,     // the private folder or its files could not be made
    WriteFailed,  // the finished file could not be put in place; the target is as it was
};

const char* ResultName(Result result);

// Builds the presentation and puts it at target (native path). detail, when
// given, gets the reason of a failure (LibreOffice's or the script's words,
// or the errno text).
[[nodiscard]] Result SavePresentation(const Presentation& presentation, const std::string& target,
                                     std::string* detail = nullptr);

// Whether a save can run: LibreOffice with Impress, Python with the UNO
// bridge, and the script.
bool IsImpressAvailable();

// A live LibreOffice lock beside the file (".~lock.<name>#"): written on
// this host by a LibreOffice process still running on the profile the lock
// names, or written on another host (whose processes cannot be seen). A
// lock left by a LibreOffice that has gone does not count. False when the
// file does not exist.
bool IsFileLockedForWriting(const std::string& path);

// The lock file LibreOffice keeps beside a document it has open.
std::string LockFilePathOf(const std::string& path);

// Settings, process-wide.
void SetOfficeProgram(std::string program);  // default "soffice" (PATH)
void SetPythonProgram(std::string program);  // default "/usr/bin/python3", else "python3" (PATH)
// The script; default $QUOVELLA_SLIDES_DIR/qvslides.py when that is set,
// else "slides/qvslides.py" beside the running program.
void SetScriptPath(std::string path);
std::string ScriptPath();
void SetTimeLimit(std::chrono::milliseconds limit);  // default two minutes a save

}  // namespace platform::slides
