// The clip pane's Save As: the save dialog, then the selected clips cut into
// video files of the source's own kind, or put on the slides of a
// presentation (pptexport.h), each cut through CreateClipFile.
//
// A clip file always takes the source video's extension, whatever the
// chosen name ends with; every question about replacing a file names the
// file that would actually be written. Messages and questions go through
// the base kit's report hook; a cancelled cut says "Video clip creation
// canceled" and ends the command, keeping the clips cut before it.
//
// Threads: the user-interface thread.
#pragma once

#include "video/ui/clipsave.h"

#include <QFileDialog>

#include <string>
#include <vector>

// The path CreateClipFile writes for outputPath: its extension (if any)
// replaced by the source video's. Native paths.
std::string ClipFilePathFor(const std::string& outputPath, const std::string& sourcePath);

// The file title of one clip among several: "<title>-<location>", the
// location text with its colons made underscores ("dep-12_3 - 12_9").
std::string MakeClipFileTitle(const std::string& title, const CVideoClipForUI& clip);

// Cuts one clip of the pane's transcript into a file named after
// outputPath (with the video's extension) and answers its path in made.
// The clip is cut from the video file the window loaded, or, when the
// clip's first point lies in another media source (another disc), from
// that source's file beside it. A clip running into the next source stops
// at the end of its first. False, with made empty, when no file was made:
// the transcript does not open, no video file is loaded or the clip's own
// file is not there (both said here), or the cut failed (said by the cut).
// A user's cancel throws the application exception of type 10.
bool CreateClipFile(const SClipPaneContext& context, std::string& made, const std::string& outputPath,
                    const CVideoClipForUI& clip);

// Whether something exists at the native path.
bool ClipFileExists(const std::string& nativePath);
// Yes, No or Cancel about replacing the file at the native path.
int AskReplaceClipFile(const std::string& nativePath);

// The clips cut to the chosen path: one clip to that name, several to
// "<chosen title>-<location>" each, beside it. An existing file is asked
// about (Yes, No skips the clip, Cancel ends the command); one clip made is
// offered for viewing, and a Yes that no program answers is told.
void SaveClipFiles(const SClipPaneContext& context, const std::vector<CVideoClipForUI>& clips,
                   const std::string& chosenPath);

// The save dialog's proposal: one clip's description cut so that with its
// " <page>_<line>" suffix it stays within 251 characters, else the
// transcript's name; with the characters a file name cannot hold replaced.
std::string DefaultClipFileName(const std::string& transcriptName, const std::vector<CVideoClipForUI>& clips);
// \ / | to '-', : ; to '_', * to '+', ? to '.', " to '`', < to '{', > to '}'.
std::string ReplaceFileNameCharacters(std::string name);
// "Video file (*.<ext>)|*.<ext>|" and the presentation types, then "||".
std::string ClipSaveAsFilter(const std::string& extension);

// The save dialog that keeps the typed name's extension in step with the
// chosen type. filter: "name|pattern|name|pattern||".
class CSaveClipFileDialog : public QFileDialog {
public:
    CSaveClipFileDialog(const std::string& defaultExt, const std::string& fileName, const std::string& filter,
                        QWidget* parent);

    // The extension of the pattern of filter number (from 1), leading '*'
    // and '.' trimmed; empty when there is none.
    static std::string GetFilterExtension(const std::string& filter, int number);
    std::string GetFilterExtension(int number) const { return GetFilterExtension(m_filter, number); }

    // The chosen path (native) after an accepted run.
    std::string GetPathName() const;
    // The name typed in the file name box.
    std::string TypedName() const;

protected:
    // Another type was chosen (number from 1): its extension becomes the
    // default one and the typed name's.
    virtual void OnTypeChange(int number);

private:
    std::string m_filter;
};

// RunClipSaveAs (clipsave.h) runs the whole command: the source's kind
// checked, this dialog, then SaveClipFiles or SaveAsPpt.
