/*
 * Turns slide objects into the slide writer's description and has them saved as one presentation.
 * Callers queue slides with AddSlide; SaveAs takes the queue, asks the user to retry while the
 * target is locked, checks that the slide writer is available, then lets each slide fill its
 * description and passes the whole set on in one call. Fill runs the four part methods, which
 * derived classes override for the parts they have. Titles and texts become UTF-8 on the way,
 * while paths pass through unconverted.
 */
#include "video/pptclipfile.h"

#include "base/sdlogger.h"
#include "platform/codepage/codepage.h"
#include "util/messagebox.h"
#include "util/process.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The report box's Retry / Cancel buttons with the exclamation icon, and
// the Retry answer.
constexpr unsigned kRetryCancelExclamation = 0x05 | 0x30;
constexpr int kAnswerRetry = 4;

std::string Utf8(const std::string& text)
{
    // The program's text form: Windows-1252, or UTF-8 where that page
    // could not hold it.
    return codepage::TextToUtf8(text);
}

// Lines ended by CR LF (or LF) as paragraphs: one line feed between them,
// none after the last.
std::string Paragraphs(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    // Takes off one line feed at most: "a CR LF b CR LF" becomes "a LF b", while a blank last line
    // survives, as "a CR LF CR LF" becomes "a LF".
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

bool Exists(const std::string& path)
{
    // Any stat failure counts as absent, not just a missing file; SaveAs then starts a new
    // presentation instead of appending.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

CQvPPTSlide::CQvPPTSlide(std::string title, int templateSlide)
    : m_nTemplateSlide(templateSlide), m_strTitle(std::move(title))
{
}

CQvPPTSlide::~CQvPPTSlide() = default;

void CQvPPTSlide::Fill(platform::slides::Slide& target) const
{
    SDLogPPDebug("CQvPPTSlide::Fill");
    target.templateSlide = m_nTemplateSlide;
    (void)FillTitle(target);  // what each part got is not looked at
    (void)FillText(target);  // false only says this kind of slide has no such part
    (void)FillVideo(target);  // false only says this kind of slide has no such part
    (void)FillPicture(target);  // false only says this kind of slide has no such part
}

bool CQvPPTSlide::FillTitle(platform::slides::Slide& target) const
{
    target.title = Utf8(m_strTitle);
    return true;
}

bool CQvPPTSlide::FillText(platform::slides::Slide&) const
{
    return false;
}

bool CQvPPTSlide::FillVideo(platform::slides::Slide&) const
{
    return false;
}

bool CQvPPTSlide::FillPicture(platform::slides::Slide&) const
{
    return false;
}

CQvPPTTextSlide::CQvPPTTextSlide(std::string title, std::string text, int templateSlide)
    : CQvPPTSlide(std::move(title), templateSlide), m_strText(std::move(text))
{
}

bool CQvPPTTextSlide::FillText(platform::slides::Slide& target) const
{
    target.text = Utf8(Paragraphs(m_strText));
    return true;
}

CQvPPTVideoSlide::CQvPPTVideoSlide(std::string title, std::string text, std::string video)
    : CQvPPTTextSlide(std::move(title), std::move(text), 1), m_strVideo(std::move(video))
{
}

bool CQvPPTVideoSlide::FillVideo(platform::slides::Slide& target) const
{
    target.video = m_strVideo;
    return true;
}

CPptVideoClipFile::CPptVideoClipFile(std::string templatePath, bool deleteTemplate)
    : m_strTemplatePath(std::move(templatePath)), m_bDeleteTemplate(deleteTemplate)
{
}

CPptVideoClipFile::~CPptVideoClipFile()
{
    // Done here and not in SaveAs, so that the template lasts for further saves by the same
    // object; a failed unlink is ignored.
    if (m_bDeleteTemplate && !m_strTemplatePath.empty())
        ::unlink(m_strTemplatePath.c_str());
    m_slides.clear();
}

void CPptVideoClipFile::AddSlide(std::shared_ptr<CQvPPTSlide> slide)
{
    m_slides.push_back(std::move(slide));
}

bool CPptVideoClipFile::SaveAs(const std::string& path, bool overwrite)
{
    SDLogPPDebug("CPptVideoClipFile::SaveAs");
    std::vector<std::shared_ptr<CQvPPTSlide>> slides;
    slides.swap(m_slides);  // emptied whatever happens
    // The lock is tested afresh after each Retry. Any other answer gives up, and the slides taken
    // above are gone, so a later attempt needs them added again.
    while (IsFileLockedForWriting(path)) {
        if (MessageBoxTypeF(kRetryCancelExclamation, "The file is open in PowerPoint. Please close PowerPoint and retry.") !=
            kAnswerRetry)
            return false;
    }
    if (!IsPowerPointRegistered()) {
        MessageBoxF("Microsoft PowerPoint could not be launched!\nPlease make sure Microsoft PowerPoint is installed "
                    "correctly.");
        return false;
    }

    platform::slides::Presentation presentation;
    // A name without a slash is taken from the program's folder; "./a.pptx" has one and is used as
    // it stands.
    presentation.templatePath = m_strTemplatePath.find('/') == std::string::npos
                                    ? GetProgramFolder() + "/" + m_strTemplatePath
                                    : m_strTemplatePath;
    if (!overwrite && Exists(path))
        presentation.appendTo = path;
    presentation.dropTemplateSlide = overwrite;
    for (const std::shared_ptr<CQvPPTSlide>& slide : slides) {
        // A new description for each slide, so that a part one slide leaves unfilled cannot carry
        // over the previous slide's value.
        platform::slides::Slide described;
        slide->Fill(described);
        presentation.slides.push_back(std::move(described));
    }

    std::string detail;
    const platform::slides::Result result = platform::slides::SavePresentation(presentation, path, &detail);
    if (result == platform::slides::Result::Ok)
        return true;
    // Only this failure is also shown to the user; it does not return here, so it is logged below
    // like the others.
    if (result == platform::slides::Result::NoOffice)
        MessageBoxF("Microsoft PowerPoint could not be launched!\nPlease make sure Microsoft PowerPoint is installed "
                    "correctly.");
    SDLOG_ERROR("CPptVideoClipFile::SaveAs - " + std::string(platform::slides::ResultName(result)) + ": " + detail);
    return false;
}

bool IsPowerPointRegistered()
{
    return platform::slides::IsImpressAvailable();
}

bool IsFileLockedForWriting(const std::string& path)
{
    return platform::slides::IsFileLockedForWriting(path);
}
