// The real wizards behind the library's create exports: the plain wizard
// (no pages, so its Create fails and the export answers 0), the case
// edition's and the bundle builder's.
#include "import/ingrelapp.h"
#include "import/ingrelwizards.h"

#include "import/converters/ui/extractprogress.h"
#include "import/converters/ui/textconversionui.h"
#include "import/importwizard/pubtxwiz.h"
#include "import/importwizard/qvtxwiz.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>
#include <utility>

namespace {

// Holds a wizard for the exports. The window may already be gone (its 130
// sent) when the host cleans up; the object is deleted here, once, and the
// QPointer keeps a wizard Qt already deleted (with a parent that went
// first) from being deleted twice.
class CTXWizardHolder : public ITXImportWizard {
public:
    explicit CTXWizardHolder(std::unique_ptr<CTXImportWizard> wizard) : m_wizard(wizard.release()) {}
    ~CTXWizardHolder() override
    {
        CTXImportWizard* wizard = m_wizard.data();
        m_wizard.clear();
        delete wizard;
    }
    CTXWizardHolder(const CTXWizardHolder&) = delete;
    CTXWizardHolder& operator=(const CTXWizardHolder&) = delete;

    bool Create() override
    {
        if (m_wizard == nullptr)
            return false;
        CIngrelApp::Get().SetMainWizard(this);
        return m_wizard->Create();
    }

    QWidget* GetWindow() const override
    {
        return m_wizard != nullptr && m_wizard->IsWindowAlive() ? m_wizard.data() : nullptr;
    }

    bool PreTranslateMessage(QObject* receiver, QEvent* event) override
    {
        CWizard* wizard = m_wizard.data();
        return wizard != nullptr && wizard->TranslateKeyEvent(receiver, event);
    }

private:
    QPointer<CTXImportWizard> m_wizard;
};

// The plain wizard builds no pages.
class CPlainTxImportWiz : public CTXImportWizard {
public:
    using CTXImportWizard::CTXImportWizard;
};

QWidget* OwnerOf(void* parent)
{
    return static_cast<QWidget*>(parent);
}

std::unique_ptr<ITXImportWizard> MakePlain(const STXIMPImportWizardArgs& args)
{
    auto wizard = std::make_unique<CPlainTxImportWiz>(OwnerOf(args.parent), args.notify, args.user, args.Mode(),
                                                      args.reserved, 0);
    wizard->m_pfnAddTranscript = args.addTranscript;
    wizard->m_pfnValidate = args.validate;
    wizard->m_hostUser = args.user;
    return std::make_unique<CTXWizardHolder>(std::move(wizard));
}

void TakeStart(CTXImportWizard& wizard, const std::vector<std::string>& dropFiles, bool hasSourcePath,
               const std::string& sourcePath)
{
    if (!dropFiles.empty())
        wizard.SetDroppedFiles(dropFiles);
    else if (hasSourcePath)
        wizard.m_strGivenPath = sourcePath;
}

std::unique_ptr<ITXImportWizard> MakeQv(const STXQVImportWizardArgs& args)
{
    auto wizard = std::make_unique<CQVTxImportWiz>(
        OwnerOf(args.parent), args.notify, args.user, args.dataGroupFn,
        static_cast<IPersonNameProvider*>(args.nameProvider), args.pageArg1, args.pageArg2, args.Mode(),
        args.reserved, args.flag, std::string());
    wizard->m_pfnAddSources = args.addSources;
    wizard->m_pfnValidate = args.validate;
    wizard->m_hostUser = args.user;
    wizard->m_strUpdateGuid = args.updateGuid;
    wizard->m_strUpdateName = args.updateName;
    TakeStart(*wizard, args.dropFiles, args.hasSourcePath, args.sourcePath);
    return std::make_unique<CTXWizardHolder>(std::move(wizard));
}

std::unique_ptr<ITXImportWizard> MakePub(const STXPubImportWizardArgs& args)
{
    auto wizard = std::make_unique<CPubTxImportWiz>(OwnerOf(args.parent), args.notify, nullptr, 0, 0, args.user,
                                                    args.Mode(), args.reserved, args.flag);
    wizard->m_pfnAddSources = args.addSources;
    wizard->m_pfnValidate = args.validate;
    wizard->m_pfnAuxReader = args.auxReader;
    wizard->m_hostUser = args.user;
    wizard->m_strUpdateGuid = args.updateGuid;
    wizard->m_strUpdateName = args.updateName;
    TakeStart(*wizard, args.dropFiles, args.hasSourcePath, args.sourcePath);
    return std::make_unique<CTXWizardHolder>(std::move(wizard));
}

}  // namespace

void RegisterIngrelWizards(STXIngrelWizards& wizards)
{
    // A page without help opens the contents of the library's help file.
    CWizard::SetHelpContentsHook([](QWidget* window, const std::string& helpFile) {
        std::vector<char> path(helpFile.begin(), helpFile.end());
        path.push_back('\0');
        DrxWinHelp(window, path.data(), 3, 0);
    });
    // Plain-text and XML conversions show their progress (and queries).
    InstallTextConversionUI();
    InstallXmlConversionUI();
    // Exchange packages show their extraction.
    (void)InstallExtractProgressUI();
    wizards.plain = MakePlain;
    wizards.qv = MakeQv;
    wizards.pub = MakePub;
}
