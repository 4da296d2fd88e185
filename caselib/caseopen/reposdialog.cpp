/*
 * Runs the repository dialogs modally with one scheme of result codes, and holds the shared
 * helpers for numbered controls and help requests. DoModal shows the dialog through RunModal and
 * maps the answer; EndDialog leaves it with a value of the caller's choice.
 */
#include "caselib/caseopen/reposdialog.h"

#include "base/sdlogger.h"
#include "adapters/ui/modal.h"
#include "util/ui/dialoghelpers.h"

#include <QPushButton>

#include <utility>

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
    // The placement is saved while the dialog is still up; done() then closes it with result.
    SavePosition();
    done(result);
}

namespace {
HelpTopicHook& HelpHook()
{
    static HelpTopicHook hook;
    return hook;
}
}  // namespace

HelpTopicHook SetHelpTopicHook(HelpTopicHook hook)
{
    HelpTopicHook old = std::move(HelpHook());
    HelpHook() = std::move(hook);
    return old;
}

void ShowHelpTopic(int topic)
{
    if (HelpHook())
        HelpHook()(topic);
    else
        SDLOG_INFO("No help is installed for topic " + std::to_string(topic) + ".");
}

QPushButton* MakeButton(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    SetControlId(button, id);
    // Qt makes push buttons in a dialog auto-default, so a focused one would take Enter from the
    // button marked by setDefault.
    button->setAutoDefault(false);
    return button;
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
