#include "caselib/caseopen/reposdialog.h"

#include "platform/ui/modal.h"
#include "util/ui/dialoghelpers.h"

namespace caseopen {

CReposDialog::CReposDialog(const std::string& name, int templateId, QWidget* parent)
    : XDlg("Settings\\" + name, templateId, parent)
{
}

int CReposDialog::DoModal()
{
    const int answer = RunModal(*this);
    // exec() answers Accepted (1) or Rejected (0); a dialog ended by
    // EndDialog keeps the value given there.
    if (answer == QDialog::Rejected)
        return 2;
    return answer;
}

void CReposDialog::EndDialog(int result)
{
    SavePosition();
    done(result);
}

QWidget* FindControl(QWidget* dialog, int id)
{
    if (dialog == nullptr)
        return nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (ControlId(child) == id)
            return child;
    }
    return nullptr;
}

}  // namespace caseopen
