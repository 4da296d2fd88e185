/*
 * Routes a Qt file dialog's signals to virtual handlers, so a derived class can react to a new
 * type, name, selection or folder. The type and name handlers ask AllowMultiSelect and hand the
 * answer to SetMultiSelect, which keeps the dialog's file mode and its views' selection mode in
 * step. Accepting first passes through OnFileNameOK, which can hold the dialog open.
 */
#include "import/importwizard/specialselectfiledlg.h"

#include "base/sdlogger.h"

#include <QAbstractItemView>
#include <QLineEdit>

CSpecialSelectFileDlg::CSpecialSelectFileDlg(QWidget* parent, const QString& caption, const QString& directory,
                                             const QString& filter)
    : QFileDialog(parent, caption, directory, filter)
{
    // Qt's own dialog: the desktop's would hide its file list from us.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    // The lambdas call virtual handlers, so an override in a derived class is the one that runs.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString&) { OnTypeChange(); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) { OnFolderChange(); });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString&) { OnLBSelChangedNotify(); });
    // Found by the object name Qt gives its own name field. textChanged also fires for text set by
    // code, not just for typing.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, [this](const QString&) { OnFileNameChange(); });
}

CSpecialSelectFileDlg::~CSpecialSelectFileDlg() = default;

bool CSpecialSelectFileDlg::AllowMultiSelect()
{
    return true;
}

void CSpecialSelectFileDlg::SetMultiSelect(bool multi)
{
    const QAbstractItemView::SelectionMode mode =
        multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    // The file mode first: it resets the views' selection mode itself.
    const QFileDialog::FileMode fileMode = multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile;
    // This runs at each change of the name, so a mode that already fits is left alone.
    if (this->fileMode() != fileMode)
        setFileMode(fileMode);
    // Qt's dialog has a list view and a detail view; both are set because the user can switch
    // between them.
    for (const char* name : {"listView", "treeView"}) {
        if (auto* view = findChild<QAbstractItemView*>(QString::fromLatin1(name)))
            view->setSelectionMode(mode);
    }
}

bool CSpecialSelectFileDlg::IsMultiSelect() const
{
    // Answers from the file mode, so it does not depend on either view having been found.
    return fileMode() == QFileDialog::ExistingFiles;
}

void CSpecialSelectFileDlg::OnTypeChange()
{
    SDLogPPDebug("void __thiscall CSpecialSelectFileDlg::OnTypeChange(void)");
    SetMultiSelect(AllowMultiSelect());
}

void CSpecialSelectFileDlg::OnFileNameChange()
{
    SDLogPPDebug("void __thiscall CSpecialSelectFileDlg::OnFileNameChange(void)");
    SetMultiSelect(AllowMultiSelect());
}

void CSpecialSelectFileDlg::OnShareViolation()
{
    SDLogPPDebug("unsigned int __thiscall CSpecialSelectFileDlg::OnShareViolation(const char *)");
}

bool CSpecialSelectFileDlg::OnFileNameOK()
{
    SDLogPPDebug("int __thiscall CSpecialSelectFileDlg::OnFileNameOK(void)");
    return true;
}

void CSpecialSelectFileDlg::OnLBSelChangedNotify()
{
    SDLogPPDebug("void __thiscall CSpecialSelectFileDlg::OnLBSelChangedNotify(unsigned int,unsigned int,unsigned int)");
}

void CSpecialSelectFileDlg::OnFolderChange()
{
    SDLogPPDebug("void __thiscall CSpecialSelectFileDlg::OnFolderChange(void)");
}

void CSpecialSelectFileDlg::accept()
{
    // On false nothing is closed and the user can choose again; on true Qt's own checks still
    // follow.
    if (OnFileNameOK())
        QFileDialog::accept();
}
