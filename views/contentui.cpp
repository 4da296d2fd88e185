/*
 * Connects a content window with the controller that knows which content it shows. The controller
 * stores the id, finds the exhibit's path in the open bundle and calls its owner's Open, whose
 * base version only proves that the file can be read. The window in turn asks the controller for
 * id and type, so each refers to the other: the window owns the controller, and the controller
 * keeps a plain pointer back. Properties and save commands go from the controller to the document
 * services.
 */
#include "views/contentui.h"
#include "bundlebuild/saveas.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundlebuild/docctlr.h"
#include "shell/appmanager.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string IBaseContentDisplayRequest::GetContentFilePath()
{
    return CBundleManager::GetInstance()->GetExhibitFilePath(GetContentId());
}

std::string IBaseContentDisplayRequest::GetSearchFilesFolder()
{
    // The result keeps the backslash form: a working folder C:\Case gives C:\Case\SearchFiles.
    return CBundleManager::GetInstance()->GetWorkingFolder() + "\\SearchFiles";
}

CContentUI::CContentUI() = default;

// Defined here because deleting the controller needs the full IContentCtrl, which the header only
// declares ahead of this class.
CContentUI::~CContentUI() = default;

const CContentId& CContentUI::GetContentId() const
{
    // Static, so the returned reference stays valid when there is no controller.
    static const CContentId none;
    return m_pContentCtrl ? m_pContentCtrl->GetContentId() : none;
}

void CContentUI::SetContentCtrl(std::unique_ptr<IContentCtrl> ctrl)
{
    // A controller set earlier is destroyed here, so pointers obtained from GetContentCtrl before
    // the call become invalid.
    m_pContentCtrl = std::move(ctrl);
}

int32_t CContentUI::GetControllerDataType() const
{
    return m_pContentCtrl ? m_pContentCtrl->GetDataType() : -1;
}

int32_t CContentUI::GetContentDataType() const
{
    // The id carries no type of its own: the content's type is its
    // controller's.
    return GetControllerDataType();
}

void CContentUI::Open(const pathfs::FilePath& path, const std::string& /*title*/)
{
    // An empty path skips the system calls and is reported with this value, as a file not found.
    int error = ENOENT;
    if (!path.Native().empty()) {
        // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer. The
        // descriptor serves only for the test and is closed at once.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            // A folder opens for reading too, but it is no content file.
            struct stat st {};
            const bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
            ::close(fd);
            if (regular)
                return;
            error = EISDIR;
        } else {
            error = errno;
        }
    }
    // Thrown as a pointer, so a handler must catch CPubContentOpenException* and dispose of it.
    // The id comes from the controller, which therefore has to store it before calling Open.
    throw new CPubContentOpenException(GetContentId().GetNumber(), GetContentDataType(),
                                       static_cast<int32_t>(ContentOpenReasonFromErrno(error)));
}

CContentUICXTPWnd::CContentUICXTPWnd(QWidget* parent) : CWnd(parent), m_pToolBar(new CToolBar(this, this))
{
    m_pToolBar->move(0, 0);
}

bool CContentUICXTPWnd::event(QEvent* event)
{
    // A key that would become a shortcut comes here first when the focused
    // widget did not claim it; an edit box of our toolbar claims it.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QWidget* focus = focusWidget();
        // An editable combo box may hold the focus itself, so it counts as an edit box too; with
        // no focus widget both casts give null.
        const bool edit = qobject_cast<QLineEdit*>(focus) != nullptr ||
                          (qobject_cast<QComboBox*>(focus) != nullptr && static_cast<QComboBox*>(focus)->isEditable());
        if (edit && m_pToolBar->isAncestorOf(focus) && key != Qt::Key_Return && key != Qt::Key_Enter &&
            key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // firing a shortcut, so a letter that is also an accelerator gets typed.
            event->accept();
            return true;
        }
    }
    return CWnd::event(event);
}

CDocumentContentCtrl::CDocumentContentCtrl(CContentUI* owner) : IContentCtrl(owner, CPubDataTypes::Document)
{
    Subscribe(DrxEventType::kOptionsController, DrxEventCode::kNotify);
}

CDocumentContentCtrl::~CDocumentContentCtrl() = default;

void CDocumentContentCtrl::Open(CContentId id, const std::string& title)
{
    SDLogPPDebug("CDocumentContentCtrl::Open(CContentId, const char*)");
    // Stored before the window opens, because a failing Open reads the id back for its exception.
    // After a failure the new id therefore stays set.
    m_contentId = std::move(id);
    std::string path;
    if (m_nDataType == CPubDataTypes::Document)
        path = CBundleManager::GetInstance()->GetExhibitFilePath(m_contentId);
    m_pOwner->Open(StoredPath(path), title);
}

void CDocumentContentCtrl::OnProperties()
{
    SDLogPPDebug("CDocumentContentCtrl::OnProperties()");
    // The viewer edition shows the properties without letting them change.
    CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    // The last argument is true only when a manager exists and reports the viewer edition; with no
    // manager it is false.
    cui::CPubDocUIController::GetInstance()->EditProperties(m_contentId, m_nDataType,
                                                            manager != nullptr && manager->IsViewerEdition());
}

bool CDocumentContentCtrl::OnSaveAsPex()
{
    // The three save commands differ only in the type passed, and each returns the result of
    // Execute unchanged.
    return CPubDocSaveAs(m_contentId, eSaveTypePEX).Execute(1);
}

bool CDocumentContentCtrl::OnSaveAsNative()
{
    return CPubDocSaveAs(m_contentId, eSaveTypeNative).Execute(1);
}

bool CDocumentContentCtrl::OnSaveAsImage()
{
    return CPubDocSaveAs(m_contentId, eSaveTypeImage).Execute(1);
}

void CDocumentContentCtrl::Consume(CDrxEvent*)
{
    // The options notice subscribed to in the constructor arrives here and is only logged; the
    // event is not read.
    SDLogPPDebug("CDocumentContentCtrl::Consume(CDrxEvent*)");
}
