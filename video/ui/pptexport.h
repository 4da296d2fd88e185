// The clips' export to a presentation: one slide per clip (its description
// as title, its lines as text, its cut video playing on entry), made from
// the program's template (resource 9107, template/clipslide.ppt) and saved
// new, over a file or appended to one through video/pptclipfile.h.
//
// Each clip is cut beside the presentation first, named after the
// presentation's title and the clip's location; when a file of the name
// the cut would write exists, the user says whether to cut it again (Yes),
// to keep that file for the slide (No) or to stop (Cancel). A stop, a cut
// that answers false, a cancelled cut or a clip whose lines cannot be read
// writes no presentation; the clip files cut before stay. A clip whose lines
// cannot be read is named to the user in a message box.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/modal.h"
#include "video/ui/clipsave.h"

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QRadioButton;

// Cuts one clip to a file named after outputPath (the file made takes the
// source video's extension) and answers its path in made (empty when no file
// was made, as without a loaded video); false stops the export. A user's
// cancel of the cut is the cancel exception (CSDException of type
// kSDErrorCancelled). The callback does not ask about a file already there:
// the export has asked.
using CreateClipFileFn =
    std::function<bool(const std::string& outputPath, const CVideoClipForUI& clip, std::string& made)>;

// The save dialog's presentation types, as filter items ("name|pattern",
// joined by "|"), without the closing "||".
std::string PresentationFilters();
// Whether a chosen file's extension (no dot, any case) is a presentation's.
bool IsPresentationExtension(std::string_view extension);

// The export of clips to the presentation at presentationPath (native).
void SaveAsPpt(const SClipPaneContext& context, const std::vector<CVideoClipForUI>& clips,
               const std::string& presentationPath, const CreateClipFileFn& createClipFile);

// Asks what to do with an existing presentation: append the slides to it
// (choice 0, the default) or overwrite it (1).
class CPresentationExistsDlg : public CDialog {
public:
    // path: the presentation (native); its file name is shown.
    CPresentationExistsDlg(const std::string& path, QWidget* parent);

    bool IsOverwrite() const { return m_nChoice == 1; }
    int GetChoice() const { return m_nChoice; }

    QLabel* GetMessage() const { return m_pMessage; }
    QRadioButton* GetAppendButton() const { return m_pAppend; }
    QRadioButton* GetOverwriteButton() const { return m_pOverwrite; }

private:
    int m_nChoice = 0;
    QLabel* m_pMessage;
    QRadioButton* m_pAppend;
    QRadioButton* m_pOverwrite;
};
