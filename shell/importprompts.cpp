#include "shell/importprompts.h"

#include "widgets/progressdlg.h"
#include "shell/replacedlg.h"

#include <QWidget>

namespace {

class CImportProgressWindow : public IImportProgressWindow {
public:
    explicit CImportProgressWindow(QWidget* parent) : m_dialog(parent, true)
    {
        m_dialog.Create();
        if (parent != nullptr) {
            const QRect owner = parent->frameGeometry();
            m_dialog.move(owner.center() - m_dialog.rect().center());
        }
    }
    void Start(const std::string& caption, int32_t range) override
    {
        m_dialog.Start(caption, range);
        m_dialog.Show();
    }
    void SetMessage(const std::string& text) override { m_dialog.SetMessage(text); }
    void SetDetail(const std::string& text) override { m_dialog.SetDetail(text); }
    void Step(int32_t units) override { m_dialog.Step(units); }
    bool IsCancelled() const override { return m_dialog.IsCancelled(); }

    CGenericProgress& Dialog() { return m_dialog; }

private:
    CGenericProgress m_dialog;
};

CQtBundleImportPrompts* g_installed = nullptr;

}  // namespace

std::unique_ptr<IImportProgressWindow> CQtBundleImportPrompts::CreateProgress(QWidget* parent)
{
    return std::make_unique<CImportProgressWindow>(parent);
}

int CQtBundleImportPrompts::ConfirmReplace(const std::string& name, const std::string& existingPath,
                                           const std::string& incomingPath, QWidget* parent)
{
    CConfirmReplaceDlg dialog(name, existingPath, incomingPath, parent);
    const int answer = dialog.DoModal();
    switch (answer) {
    case CConfirmReplaceDlg::kIdYes:
    case CConfirmReplaceDlg::kIdNo:
    case CConfirmReplaceDlg::kIdYesToAll:
        return answer;
    default:
        // Closing the window, or an answer of no button, replaces nothing.
        return kReplaceCancel;
    }
}

void InstallBundleImportPrompts()
{
    static CQtBundleImportPrompts prompts;
    g_installed = &prompts;
    SetBundleImportPrompts(&prompts);
}

void RemoveBundleImportPrompts()
{
    if (g_installed != nullptr && GetBundleImportPrompts() == g_installed)
        SetBundleImportPrompts(nullptr);
}
