/*
 * Exports video clips as slides of a PowerPoint presentation. SaveAsPpt settles whether an
 * existing presentation is appended to or overwritten, unpacks the built-in template to a
 * temporary file, then handles the clips one by one: transcript text, video file, slide. Slides
 * gather in memory and the presentation is written by a single SaveAs after the last clip, so
 * leaving the loop early writes no presentation. The clips' video files are placed in the
 * presentation's folder and named from its title.
 */
#include "video/ui/pptexport.h"


#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "util/pathfs.h"
#include "util/messagebox.h"
#include "util/process.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "util/xfilesys.h"
#include "video/pptclipfile.h"
#include "video/ui/clipsaveas.h"

#include <QButtonGroup>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// The template lives in this static library: registering it here pulls it
// into every program that exports.
static void InitPptExportQrc()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, hence a global function rather than
    // one in the unnamed namespace below. Its argument must match the base name of the resource
    // collection.
    Q_INIT_RESOURCE(pptexport);
}

namespace {

constexpr int kTemplateResource = 9107;

// The template written to a new temporary file "ppt..." for one export,
// removed when the export ends.
class TemplateFile {
public:
    TemplateFile() = default;
    ~TemplateFile()
    {
        if (!m_path.empty())
            (void)platform::fs::Current().Remove(m_path.c_str());  // a temporary: nothing to keep
    }
    TemplateFile(const TemplateFile&) = delete;
    TemplateFile& operator=(const TemplateFile&) = delete;

    // 0 and Path(), or the errno of the step that failed (ENOENT when the
    // program carries no template); no file is left on failure.
    int Extract()
    {
        // A static local, so the registration runs once, at the first extraction, however many
        // exports follow.
        static const bool registered = [] {
            InitPptExportQrc();
            return true;
        }();
        (void)registered;
        QFile resource(QStringLiteral(":/binfile/%1").arg(kTemplateResource));
        if (!resource.open(QIODevice::ReadOnly))
            return ENOENT;
        const QByteArray bytes = resource.readAll();
        std::string path = GetTempFolderPath() + "pptXXXXXX";
        const int fd = platform::fs::Current().MakeTemp(path);
        if (fd < 0)
            return errno;
        int error = platform::fs::WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        // The descriptor is closed even after a failed write, but the close's errno counts only
        // when the write succeeded, so the first error is the one reported. A failing close
        // matters because it can be the first sign of data that did not reach the disk.
        if (const int closed = platform::fs::Current().Close(fd); closed != 0 && error == 0)
            error = errno;
        if (error != 0) {
            (void)platform::fs::Current().Remove(path.c_str());  // a half-written temporary
            return error;
        }
        // Set only once the file is complete. The failure paths remove their own file and leave
        // this empty, so the destructor has nothing to remove for them.
        m_path = path;
        return 0;
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Folder (with its slash), title and extension (with its dot) of a path.
struct PathParts {
    std::string folder;
    std::string title;
    std::string extension;
};

// Cuts at the last slash, then at the last dot of the name, so dots in folder names do not count:
// "/a.b/Case.v2.ppt" gives "/a.b/", "Case.v2" and ".ppt". Without a slash the folder is empty.
PathParts Split(const std::string& path)
{
    PathParts parts;
    const size_t slash = path.rfind('/');
    parts.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A dot in first place belongs to the title: ".ppt" has the title ".ppt" and no extension.
    if (dot != std::string::npos && dot > 0) {
        parts.extension = name.substr(dot);
        name.erase(dot);
    }
    parts.title = name;
    return parts;
}

}  // namespace

std::string PresentationFilters()
{
    // The 97-2003 format keeps the link to each clip's file.
    return "PowerPoint File (*.ppt)|*.ppt";
}

bool IsPresentationExtension(std::string_view extension)
{
    // Expects the extension without its dot, in any case: "PPT" matches, ".ppt" does not.
    return QVFC::AsciiEqualNoCase(extension, "ppt");
}

CPresentationExistsDlg::CPresentationExistsDlg(const std::string& path, QWidget* parent) : CDialog(parent)
{
    setWindowTitle("Existing Power Point File");
    auto* layout = new QVBoxLayout(this);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    m_pMessage = new QLabel(QStringLiteral("The file %1 already exists.").arg(QString::fromStdString(name)));
    m_pMessage->setObjectName("1007");
    layout->addWidget(m_pMessage);
    layout->addWidget(new QLabel("Do you want to:"));
    m_pAppend = new QRadioButton("&Append slides to existing presentation.");
    m_pAppend->setObjectName("1008");
    m_pOverwrite = new QRadioButton("&Overwrite existing file.");
    m_pOverwrite->setObjectName("1009");
    auto* group = new QButtonGroup(this);
    group->addButton(m_pAppend, 0);
    group->addButton(m_pOverwrite, 1);
    // Checked before the handler below is connected, so this does not touch m_nChoice, which keeps
    // its initial value until the user switches.
    m_pAppend->setChecked(true);
    layout->addWidget(m_pAppend);
    layout->addWidget(m_pOverwrite);
    // Switching buttons toggles two of them, one off and one on; only the one switched on is
    // recorded, as 0 for append or 1 for overwrite.
    QObject::connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_nChoice = id;
    });
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK");
    auto* cancel = new QPushButton("Cancel");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void SaveAsPpt(const SClipPaneContext& context, const std::vector<CVideoClipForUI>& clips,
               const std::string& presentationPath, const CreateClipFileFn& createClipFile)
{
    SDLogPPDebug("CMediaClipPane::SaveAsPpt");
    if (!IsPowerPointRegistered()) {
        MessageBoxF("This option is only available if Microsoft PowerPoint is installed on this machine.");
        return;
    }
    // Stays true when no presentation exists at the path; the dialog alone can turn it into an
    // append.
    bool overwrite = true;
    if (pathfs::PathExists(NativePath::FromNative(presentationPath))) {
        CPresentationExistsDlg dialog(presentationPath, nullptr);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        overwrite = dialog.IsOverwrite();
    }
    // Declared before the presentation that is built on its path, so on every way out the
    // presentation is destroyed first and the temporary file is removed after it.
    TemplateFile templateFile;
    if (const int error = templateFile.Extract()) {
        MessageBoxF("Failed to create temporary PowerPoint template file! Error code %d.", error);
        SDLOG_ERROR("Failed to create temporary PowerPoint template file! Error code " + std::to_string(error) + ".");
        return;
    }

    CPptVideoClipFile presentation(templateFile.Path(), false);
    const PathParts target = Split(presentationPath);
    try {
        for (const CVideoClipForUI& clip : clips) {
            if (context.selectClipRange)
                context.selectClipRange(clip.GetClipRange());
            const std::optional<std::string> text = ClipLinesText(context, clip, "\r\n");
            if (!text) {
                // A slide without its lines would be a wrong one: stop before
                // anything is written, and say which clip it was.
                MessageBoxF("The transcript lines of the clip %s cannot be read, so no presentation was written.",
                            clip.GetLocationText().c_str());
                SDLOG_ERROR("The transcript cannot be opened for the lines of clip " + clip.GetLocationText());
                return;
            }
            const std::string output = target.folder + MakeClipFileTitle(target.title, clip) + ".mpg";
            std::string made;
            bool cut = true;
            // With no current video path there is nothing to derive the clip file's final name
            // from, so the question about replacing is skipped and the clip goes straight to
            // createClipFile.
            if (!context.currentVideoPath.empty()) {
                const std::string written = ClipFilePathFor(output, context.currentVideoPath);
                if (ClipFileExists(written)) {
                    // Cancel ends the whole export, No keeps the existing file and skips the
                    // cutting for this clip alone, and any other answer leaves cut true so that
                    // the clip is made anew.
                    const int answer = AskReplaceClipFile(written);
                    if (answer == kIdCancel)
                        return;
                    if (answer == kIdNo) {
                        // The file there stays and is the slide's video.
                        made = written;
                        cut = false;
                    }
                }
            }
            // A false result ends the export without a message from here. On this path made goes
            // in empty, while after a No it already names the kept file.
            if (cut && !createClipFile(output, clip, made))
                return;
            presentation.AddSlide(std::make_shared<CQvPPTVideoSlide>(clip.GetDescription(), *text, made));
        }
        if (presentation.SaveAs(presentationPath, overwrite)) {
            if (MessageBoxTypeF(kMbYesNo | kMbIconQuestion, "Open new slide in PowerPoint?") == kIdYes)
                (void)OpenWithDesktop(presentationPath);  // the desktop says itself when it cannot
        } else {
            MessageBoxF("Error creating Power Point slide for video clip");
            SDLOG_ERROR("Unable to create Power Point slide for video clip");
        }
    } catch (CSDException* caught) {
        // Exceptions arrive as pointers. A cancellation can come this way too, and its type only
        // selects the message; either way the export ends here.
        const bool cancelled = TakeException(caught)->GetType() == kSDErrorCancelled;
        MessageBoxF(cancelled ? "Video clip creation canceled" : "Error in creating video clip");
    }
}
