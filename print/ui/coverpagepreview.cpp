/*
 * Picks a cover page, loads it into a text browser and runs the dialog around it. DoModal first
 * calls OnInitDialog, which settles on given HTML or a file and calls CopyTemplate when the
 * working folder offers none; the dialog runs only if something was loaded. Content, folders and
 * title must therefore be set before DoModal. m_htmlPath names the file to show, while m_copyPath
 * names only the file that the destructor deletes.
 */
#include "print/ui/coverpagepreview.h"

#include "base/sdlogger.h"
#include "adapters/ui/modal.h"
#include "util/pathfs.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"
#include "util/xfilesys.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && pathfs::FileExists(StoredPath(path));
}

std::string FolderOf(const std::string& path)
{
    // Either kind of slash ends the folder: "/opt/app/viewer" gives "/opt/app", and a bare
    // "viewer" gives an empty folder, which Join answers with the plain file name.
    const std::string::size_type slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Join(const std::string& folder, const char* name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

}  // namespace

// ---- the HTML window -------------------------------------------------------------

CBundleCoverPageHtmlWnd::CBundleCoverPageHtmlWnd(QDialog* owner) : QTextBrowser(owner), m_owner(owner)
{
    SetControlId(this, kControlId);
    // A cover page is shown, never followed out of.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // QTextBrowser still emits anchorClicked when it opens no links itself, so this handler alone
    // decides what a click does.
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& target) { OnBeforeNavigate(target); });
}

void CBundleCoverPageHtmlWnd::Navigate(const std::string& path)
{
    setSource(ToLocalFileUrl(StoredPath(path)));
}

void CBundleCoverPageHtmlWnd::OnBeforeNavigate(const QUrl& target)
{
    if (target.toString().compare(QString::fromLatin1(kCloseAddress), Qt::CaseInsensitive) == 0 && m_owner != nullptr)
        m_owner->accept();
}

// ---- the dialog ------------------------------------------------------------------

CCoverPagePreviewDlg::CCoverPagePreviewDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Cover Page"));
    m_pBrowser = new CBundleCoverPageHtmlWnd(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pBrowser);
    resize(640, 800);
    const std::string program = GetModulePath();
    m_templateFolder = FolderOf(program);
}

CCoverPagePreviewDlg::~CCoverPagePreviewDlg()
{
    // Only the copy made here goes: a bundle's own page stays.
    if (!m_copyPath.empty())
        ::unlink(m_copyPath.c_str());
}

void CCoverPagePreviewDlg::SetCaseTitle(const std::string& title)
{
    m_strCaseTitle = title;
    setWindowTitle(ToQString(title.empty() ? std::string("Cover Page") : "Cover Page - " + title));
}

void CCoverPagePreviewDlg::SetContent(const QString& html)
{
    m_pBrowser->setHtml(html);
    // Even an empty text counts as content, and OnInitDialog then looks for no file.
    m_hasContent = true;
}

bool CCoverPagePreviewDlg::CopyTemplate()
{
    const std::string source = Join(m_templateFolder, kTemplateName);
    std::FILE* in = pathfs::OpenStream(StoredPath(source), "rb");
    if (in == nullptr)
        return false;
    std::string bytes;
    char block[16384];
    for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
        bytes.append(block, got);
    // A zero from fread means end of file or an error, and only the stream can tell which, so it
    // is asked before fclose.
    const bool readWhole = std::ferror(in) == 0;
    std::fclose(in);
    if (!readWhole)
        return false;
    // A name of our own in the shared temporary folder (never a fixed one,
    // which another user could have put a link at).
    std::string pattern = GetTempFolderPath() + kCopyPrefix + "XXXXXX.htm";
    // The 4 is the length of ".htm", which mkstemps leaves in place; it replaces the six X in
    // pattern itself, so pattern afterwards holds the real file name.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        SDLOG_WARN("CCoverPagePreviewDlg: no temporary copy of the cover-page template: " + std::to_string(errno));
        return false;
    }
    size_t written = 0;
    // write may take only part of the bytes, so each round goes on from written. An interrupted
    // call is repeated; another failure ends the loop and shows up as a short count below.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    // Recorded before the length check so that the destructor also removes a partial copy;
    // m_htmlPath changes only for a complete one.
    m_copyPath = pattern;
    if (written != bytes.size())
        return false;
    m_htmlPath = pattern;
    return true;
}

bool CCoverPagePreviewDlg::OnInitDialog()
{
    // Qt stacks override cursors, so each path from here must reach the restore below; an early
    // return would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_title.empty())
        setWindowTitle(ToQString(m_title));
    bool shown = m_hasContent;
    if (!shown) {
        // A path the caller has set is taken as it is: if it names no file, neither the working
        // folder nor the template is tried.
        if (m_htmlPath.empty()) {
            m_htmlPath = Join(m_workingFolder, kTemplateName);
            if (m_workingFolder.empty() || !IsFile(m_htmlPath))
                (void)CopyTemplate();  // without a copy the check below shows nothing
        }
        if (IsFile(m_htmlPath)) {
            m_pBrowser->Navigate(m_htmlPath);
            shown = true;
        }
    }
    QApplication::restoreOverrideCursor();
    return shown;
}

int CCoverPagePreviewDlg::DoModal()
{
    if (!OnInitDialog())
        return QDialog::Accepted;
    return RunModal(*this);
}
