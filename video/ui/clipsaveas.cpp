/*
 * Carries out Save As for selected clips: it checks the source, asks for a path, and writes either
 * clip files or a presentation, depending on the extension of the path chosen. Both ways end in
 * CreateClipFile, which turns a clip's transcript range into offsets in a media file and has
 * CVideoClipCollection do the cutting. Clip files take their extension from the video and not from
 * the path typed, so the question about overwriting is asked for the path ClipFilePathFor works
 * out. A cancelled cut arrives as a thrown CSDException pointer, which SaveClipFiles catches and
 * reports.
 */
#include "video/ui/clipsaveas.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "adapters/ui/modal.h"
#include "util/messagebox.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/process.h"
#include "util/ui/filedialogstart.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "video/historicalvideodoc.h"
#include "video/ui/pptexport.h"
#include "video/videoclipcut.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstdio>

namespace {

#define CLIP_TRACE() SDLOG_DEBUG(__PRETTY_FUNCTION__)

constexpr char kNoWmvSupport[] =
    "WMV support is not installed!\nThe application cannot save video clips from the transcript at this time.";

// A native path without the extension of its name.
std::string WithoutExtension(const std::string& path)
{
    // A dot counts only after the last slash: "/out/dep.mpg" gives "/out/dep", but "/v.mpg/noext"
    // comes back whole.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

// The displayed start of a clip: printed page and line, or the page index
// counted from 1 when the printed numbers were not known.
std::pair<int, int> DisplayStart(const CVideoClipForUI& clip)
{
    if (!IsEmptyRange(clip.GetDisplayRange()))
        return {clip.GetDisplayRange().GetStart().GetPage(), clip.GetDisplayRange().GetStart().GetLine()};
    return {clip.GetClipRange().GetStart().GetPage() + 1, clip.GetClipRange().GetStart().GetLine()};
}

// The source of the transcript's first synchronisation point.
std::string FirstSource(const SClipPaneContext& context)
{
    if (context.document == nullptr)
        return {};
    const CHistoricalVideoDocument& document = *context.document;
    return document.GetVideoSource(document.GetFirstVideoLocation()).strSource;
}

// Says why a source cannot be cut from; false then.
bool CheckSource(const std::string& source, const char* unsupported)
{
    // WMV support is checked first, so that a WMV file without it gets its own message and not the
    // one about formats.
    if (!EnsureWmvSupport(source)) {
        MessageBoxF("%s", kNoWmvSupport);
        return false;
    }
    if (!IsSupportedVideoFile(source)) {
        MessageBoxF("%s", unsupported);
        return false;
    }
    return true;
}

// The end offset of a clip: a clip that runs into the next media file
// stops at the end of the first, as New Clip told the user.
int32_t ClipEndOffset(const CHistoricalVideoDocument& document, const CVideoLocation& start,
                      const CVideoLocation& end)
{
    if (end.nSourceIndex == start.nSourceIndex)
        return end.nOffset;
    // Takes the last point of the start's source at or after the start. With a start at 5000 and
    // later points of that source at 9000 and 12000, the end is 12000; with no later point it is
    // the start itself, which gives the clip length 0.
    int32_t offset = start.nOffset;
    for (const CVideoLocation& location : document.GetVideoLocations())
        if (location.nSourceIndex == start.nSourceIndex && location.nIndex >= start.nIndex)
            offset = location.nOffset;
    return offset;
}

// The file name of a stored or native path.
std::string FileNameOf(const std::string& path)
{
    // Stored paths may have backslashes, so both separators count: "e:\depo\day1.MPG" gives
    // "day1.MPG".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The media file a clip is cut from: the file the video window loaded
// when it is the clip's own source, else the clip's source file beside it
// (a deposition on several discs: the window may hold another one); empty
// when that file is not there.
std::string ClipMediaFile(const std::string& loaded, const CVideoSource& source)
{
    const std::string wanted = FileNameOf(source.strSource);
    // Case is ignored because stored names and the files on disk may differ in it. A source
    // without a name also falls back to the loaded file.
    if (wanted.empty() || QVFC::AsciiEqualNoCase(FileNameOf(loaded), wanted))
        return loaded;
    const size_t slash = loaded.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : loaded.substr(0, slash);
    std::vector<std::string> names;
    // With "/media/day1.mpg" loaded and "DAY2.MPG" wanted, "/media" is listed and
    // "/media/day2.mpg" is returned, spelled as on disk. A folder that cannot be listed counts as
    // the file not being found.
    if (pathfs::ListFolder(NativePath::FromNative(folder), names) == 0)
        for (const std::string& name : names)
            if (QVFC::AsciiEqualNoCase(name, wanted))
                return folder + "/" + name;
    return {};
}

// Reports what a cut threw.
void ReportCutException(const CSDException& e)
{
    const bool cancelled = e.GetType() == kSDErrorCancelled;
    MessageBoxF("%s", cancelled ? "Video clip creation canceled" : "Error in creating video clip");
}

}  // namespace

std::string ClipFilePathFor(const std::string& outputPath, const std::string& sourcePath)
{
    // A chosen "/out/dep.wmv" with the source "/v/day1.mpg" becomes "/out/dep.mpg". CreateClipFile
    // strips the chosen extension in the same way; keep the two in step, or the overwrite question
    // will be about the wrong file.
    const std::string extension = ClipFileExtension(sourcePath);
    return WithoutExtension(outputPath) + (extension.empty() ? std::string() : "." + extension);
}

std::string MakeClipFileTitle(const std::string& title, const CVideoClipForUI& clip)
{
    // Colons become underscores to suit a file name: title "dep" and location "12:5 - 12:9" give
    // "dep-12_5 - 12_9".
    std::string location = clip.GetLocationText();
    for (char& c : location)
        if (c == ':')
            c = '_';
    return title + "-" + location;
}

bool CreateClipFile(const SClipPaneContext& context, std::string& made, const std::string& outputPath,
                    const CVideoClipForUI& clip)
{
    CLIP_TRACE();
    // Cleared first, so that made is empty on each failure; the result is true exactly when made
    // holds a path.
    made.clear();
    const std::optional<std::string> text = ClipLinesText(context, clip, "\n");
    if (!text || context.document == nullptr)
        return false;
    CVideoClipCollection collection;
    collection.strName = context.transcriptName;
    // The clip range holds the positions that the synchronisation document is asked for, while the
    // display range holds the printed numbers and serves only for the suffix and label.
    const CTranscriptRange& range = clip.GetClipRange();
    const CVideoLocation& start =
        context.document->GetVideoLocation(range.GetStart().GetPage(), range.GetStart().GetLine(), 0);
    const CVideoLocation& end =
        context.document->GetVideoLocation(range.GetEnd().GetPage(), range.GetEnd().GetLine(), 0);
    const CTranscriptRange& display = clip.GetDisplayRange();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, " %d_%d-%d_%d", int(display.GetStart().GetPage()),
                  int(display.GetStart().GetLine()), int(display.GetEnd().GetPage()), int(display.GetEnd().GetLine()));
    if (context.currentVideoPath.empty()) {
        MessageBoxF("No video file is loaded for this transcript, so the video clip cannot be created.\nPlay the "
                    "transcript's video, then save the clip again.");
        return false;
    }
    // The clip may lie in another source than the one loaded, so the file is chosen by the source
    // of its start point.
    const std::string media = ClipMediaFile(context.currentVideoPath, context.document->GetVideoSource(start));
    if (media.empty()) {
        MessageBoxF("The video file %s of this clip was not found beside\n%s",
                    FileNameOf(context.document->GetVideoSource(start).strSource).c_str(),
                    context.currentVideoPath.c_str());
        return false;
    }
    CVideoClip cut;
    char label[64];
    std::snprintf(label, sizeof label, " [%d:%d]", int(display.GetStart().GetPage()),
                  int(display.GetStart().GetLine()));
    cut.strLabel = context.transcriptName + label;
    cut.strText = *text;
    cut.strSource = media;
    cut.bNoSource = false;
    // Offsets are signed but the clip's fields are not. A negative start becomes 0, and an end at
    // or before the start gives length 0 where the subtraction would wrap to a huge number.
    // Offsets are milliseconds: 61000 to 125500 gives a length of 64500.
    const int32_t from = std::max<int32_t>(start.nOffset, 0);
    const int32_t to = ClipEndOffset(*context.document, start, end);
    cut.dwStart = uint32_t(from);
    cut.dwLength = to > from ? uint32_t(to - from) : 0;
    cut.strName = context.transcriptName;
    cut.strNameSuffix = suffix;
    collection.Add(std::move(cut));
    std::vector<std::string> created;
    // SaveClips may succeed without creating a file, so the list is checked before its first entry
    // is taken. Exceptions are not caught here; they pass to the caller.
    if (collection.SaveClips(WithoutExtension(outputPath), created) && !created.empty())
        made = created.front();
    return !made.empty();
}

bool ClipFileExists(const std::string& nativePath)
{
    return pathfs::PathExists(NativePath::FromNative(nativePath));
}

int AskReplaceClipFile(const std::string& nativePath)
{
    // The caller decides what No and Cancel mean: for a single clip both stop, for several No
    // skips one clip and Cancel ends the run.
    return MessageBoxTypeF(kMbYesNoCancel | kMbIconQuestion,
                           "The following file already exists\n%s\nOverwrite the file?", nativePath.c_str());
}

void SaveClipFiles(const SClipPaneContext& context, const std::vector<CVideoClipForUI>& clips,
                   const std::string& chosenPath)
{
    CLIP_TRACE();
    if (!CheckSource(FirstSource(context), "The application is unable to save a clip from the source video because "
                                           "the format of the source video file is not currently supported."))
        return;
    if (clips.empty())
        return;
    const std::string& video = context.currentVideoPath;
    try {
        if (clips.size() == 1) {
            const std::string written = ClipFilePathFor(chosenPath, video);
            // With no video loaded the question is left out, since CreateClipFile will refuse and
            // say why, and nothing would be overwritten.
            if (!video.empty() && ClipFileExists(written) && AskReplaceClipFile(written) != kIdYes)
                return;
            std::string made;
            if (!CreateClipFile(context, made, chosenPath, clips.front()))
                return;
            if (MessageBoxTypeF(kMbYesNo | kMbIconQuestion, "Would you like to view the new video clip?") ==
                kIdYes) {
                // A Yes that shows nothing must not pass for a viewer that is
                // still starting: the user hears the clip is there all the same.
                if (!OpenWithDesktop(StoredNameFromNative(made))) {
                    SDLogPPWarn("The new video clip could not be opened: " + made);
                    MessageBoxF("The new video clip was saved as\n%s\nbut no program was found to open it.",
                                made.c_str());
                }
            }
            return;
        }
        // Splits the path so that each clip's location can go between title and extension:
        // "/out/dep.mpg" gives "/out/", "dep" and ".mpg". The folder keeps its slash, or is empty
        // when there is none, so the parts can simply be joined again.
        const size_t slash = chosenPath.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : chosenPath.substr(0, slash + 1);
        const std::string name = chosenPath.substr(folder.size());
        const size_t dot = name.rfind('.');
        const std::string title = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        for (const CVideoClipForUI& clip : clips) {
            const std::string path = folder + MakeClipFileTitle(title, clip) + extension;
            const std::string written = ClipFilePathFor(path, video);
            if (!video.empty() && ClipFileExists(written)) {
                const int answer = AskReplaceClipFile(written);
                if (answer == kIdNo)
                    continue;
                // Clips written before a Cancel stay on disk. The same holds when a later clip
                // fails or its cut is cancelled.
                if (answer != kIdYes)
                    return;
            }
            std::string made;
            if (!CreateClipFile(context, made, path, clip))
                return;
        }
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer and has to be taken over. What TakeException
        // returns lives until this statement ends, long enough for the report.
        ReportCutException(*TakeException(caught));
    }
}

std::string ReplaceFileNameCharacters(std::string name)
{
    // Each character is replaced by exactly one other, so the length stays the same and the limit
    // set in DefaultClipFileName still holds afterwards. For example, Vol 1/2: "A"? becomes Vol
    // 1-2_ `A`.
    for (char& c : name) {
        switch (c) {
        case '\\':
        case '/':
        case '|':
            c = '-';
            break;
        case ':':
        case ';':
            c = '_';
            break;
        case '*':
            c = '+';
            break;
        case '?':
            c = '.';
            break;
        case '"':
            c = '`';
            break;
        case '<':
            c = '{';
            break;
        case '>':
            c = '}';
            break;
        default:
            break;
        }
    }
    return name;
}

std::string DefaultClipFileName(const std::string& transcriptName, const std::vector<CVideoClipForUI>& clips)
{
    // Several clips share the transcript's name here; SaveClipFiles adds each clip's location
    // later.
    if (clips.size() != 1)
        return ReplaceFileNameCharacters(transcriptName);
    const auto [page, line] = DisplayStart(clips.front());
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " %d_%d", page, line);
    // The description is shortened and never the suffix, so the page and line survive. The suffix
    // " 12_5" has 5 characters, which leaves 246 for the description and at most 251 in all.
    const size_t keep = 251 - std::string_view(suffix).size();
    std::string name = clips.front().GetDescription().substr(0, keep);
    return ReplaceFileNameCharacters(name + suffix);
}

std::string ClipSaveAsFilter(const std::string& extension)
{
    // For "mpg" this begins "Video file (*.mpg)|*.mpg|", so the video is filter number 1 and the
    // presentation kinds follow. The closing bars end the list for NameFilters.
    return "Video file (*." + extension + ")|*." + extension + "|" + PresentationFilters() + "||";
}

// ---- the dialog ------------------------------------------------------------------------

namespace {

// The filter text's items: name, pattern, name, pattern, ...
std::vector<std::string> FilterItems(const std::string& filter)
{
    std::vector<std::string> items;
    size_t begin = 0;
    while (begin < filter.size()) {
        // Empty items are kept, because the pairing depends on position: "A|*.a||" gives "A",
        // "*.a" and an empty item. A last item without a bar after it is kept too.
        const size_t bar = filter.find('|', begin);
        if (bar == std::string::npos) {
            items.push_back(filter.substr(begin));
            break;
        }
        items.push_back(filter.substr(begin, bar - begin));
        begin = bar + 1;
    }
    return items;
}

// Qt's name filters: "Name (patterns)", one per named pair.
QStringList NameFilters(const std::string& filter)
{
    const std::vector<std::string> items = FilterItems(filter);
    QStringList filters;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        // An empty name marks the end of the list, and the loop condition drops a name that has no
        // pattern after it.
        if (items[i].empty())
            break;
        // The filter text separates patterns with semicolons, Qt with spaces: "*.a;*.b" becomes
        // "*.a *.b".
        std::string patterns = items[i + 1];
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        const std::string& name = items[i];
        // A name that lists its patterns already keeps them once.
        const bool listed = name.size() >= patterns.size() + 2 &&
                            name.compare(name.size() - patterns.size() - 1, patterns.size() + 1, patterns + ")") == 0;
        // "Video file (*.mpg)" already ends in its pattern and is passed on unchanged; a plain
        // "Video" with "*.mpg" would become "Video (*.mpg)". The size test above keeps the compare
        // position from going below zero.
        filters << ToQString(listed ? name : name + " (" + patterns + ")");
    }
    return filters;
}

}  // namespace

CSaveClipFileDialog::CSaveClipFileDialog(const std::string& defaultExt, const std::string& fileName,
                                         const std::string& filter, QWidget* parent)
    : QFileDialog(parent), m_filter(filter)
{
    CLIP_TRACE();
    // Qt's own dialog is needed: the type box and name field are looked up by their object names,
    // and a native dialog would not offer them.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Save As"));
    setNameFilters(NameFilters(filter));
    if (!defaultExt.empty())
        setDefaultSuffix(ToQString(defaultExt));
    // A bare name opens where a clip of this kind was last saved.
    StartFileDialogAt(*this, defaultExt, ToQString(fileName));
    // Connected after the filters are set, so filling the box does not reach OnTypeChange. The box
    // counts from 0 and filter numbers from 1, hence the added 1.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::connect(types, qOverload<int>(&QComboBox::currentIndexChanged), this,
                         [this](int index) { OnTypeChange(index + 1); });
}

std::string CSaveClipFileDialog::GetFilterExtension(const std::string& filter, int number)
{
    const std::vector<std::string> items = FilterItems(filter);
    // Patterns are the odd items: number 1 is item 1, number 2 is item 3. A number of 0 wraps to a
    // huge value here, but the test for numbers below 1 returns before it is used.
    const size_t at = size_t(number) * 2 - 1;
    if (number < 1 || at >= items.size())
        return {};
    const std::string& pattern = items[at];
    // "*.mpg" gives "mpg"; "*.*" has nothing left and gives an empty extension, which OnTypeChange
    // takes as no change.
    const size_t first = pattern.find_first_not_of("*.");
    return first == std::string::npos ? std::string() : pattern.substr(first);
}

std::string CSaveClipFileDialog::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

std::string CSaveClipFileDialog::TypedName() const
{
    // This is the field's text as it stands, unlike GetPathName, which returns the path Qt makes
    // of it.
    if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        return edit->text().toStdString();
    return {};
}

void CSaveClipFileDialog::OnTypeChange(int number)
{
    const std::string extension = GetFilterExtension(number);
    if (extension.empty())
        return;
    // Qt adds the default suffix only to names without one, so a name that already has an
    // extension must be rewritten as well: "dep.mpg" becomes "dep.ppt" when the type with "ppt" is
    // picked.
    setDefaultSuffix(ToQString(extension));
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr)
        return;
    const std::string typed = edit->text().toStdString();
    edit->setText(QString::fromStdString(WithoutExtension(typed) + "." + extension));
}

// ---- the command ------------------------------------------------------------------------

void RunClipSaveAs(const SClipPaneContext& context, const std::vector<CVideoClipForUI>& clips)
{
    CLIP_TRACE();
    // Checked before the dialog opens, so nobody picks a name for a video that cannot be cut. The
    // first source also supplies the default extension and the filter.
    const std::string source = FirstSource(context);
    if (!CheckSource(source, "Video clips can only be saved from MPEG and WMV video files."))
        return;
    const std::string extension = ClipFileExtension(source);
    CSaveClipFileDialog dialog(extension, DefaultClipFileName(context.transcriptName, clips),
                               ClipSaveAsFilter(extension), context.owner);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    const std::string path = dialog.GetPathName();
    if (path.empty())
        return;
    // Stored under the same extension that the dialog's constructor passes to StartFileDialogAt,
    // so that the next dialog finds it. This comes before the saving, so the choice is kept even
    // if the cut fails.
    RememberFileDialogChoice(extension, QString::fromStdString(path));
    // The extension of the path decides, whichever filter is selected in the dialog.
    if (!IsPresentationExtension(ClipFileExtension(path))) {
        SaveClipFiles(context, clips, path);
        return;
    }
    // The presentation gets its clips through the same CreateClipFile; the function passed in only
    // reorders the arguments and supplies the context, which it holds by reference.
    SaveAsPpt(context, clips, path,
              [&context](const std::string& outputPath, const CVideoClipForUI& clip, std::string& made) {
                  return CreateClipFile(context, made, outputPath, clip);
              });
}
