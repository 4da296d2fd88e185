#include "bundlebuild/ui/docpropdlg.h"

#include <QApplication>

std::unique_ptr<CDocPropDlg> MakeDocPropertiesDialog(const cui::CDocPropDlgRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<CDocPropDlg>(
        0, request.nIcon, request.strTitle, request.strType, request.strAuthor, request.strRecipient,
        request.strBatesStart, request.strBatesEnd, request.date, request.nOcr, request.bIsImage, request.types,
        request.authors, request.recipients, request.bReadOnly, request.bOfferOcr, request.dataGroups, nullptr,
        nullptr, false, parent);
    dialog->EnsureOpened();
    return dialog;
}

cui::CDocPropDlgResult GetDocPropertiesResult(CDocPropDlg& dialog)
{
    dialog.UpdateData(true);
    cui::CDocPropDlgResult result;
    result.strTitle = dialog.m_strTitle;
    result.strType = dialog.m_strType;
    result.strAuthor = dialog.m_strAuthor;
    result.strRecipient = dialog.m_strRecipient;
    result.strBatesStart = dialog.m_strBatesStart;
    result.strBatesEnd = dialog.m_strBatesEnd;
    result.nOcr = dialog.m_bOCR == 1 ? 1 : 0;
    result.bDateOn = dialog.m_bDateEnabled != 0;
    result.date = dialog.m_date;
    return result;
}

bool RunDocPropertiesDialog(const cui::CDocPropDlgRequest& request, cui::CDocPropDlgResult& result)
{
    std::unique_ptr<CDocPropDlg> dialog = MakeDocPropertiesDialog(request, QApplication::activeWindow());
    // The program's own hook: the library's copy is the library's hosts'.
    if (RunModal(*dialog) != QDialog::Accepted)
        return false;
    result = GetDocPropertiesResult(*dialog);
    return true;
}
