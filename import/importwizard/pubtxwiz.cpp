/*
 * Sets up the bundle builder's variant of the import wizard: it makes the theme manager and an
 * empty company theme, adds the pages in their order, and overrides the few steps in which this
 * program differs. The theme belongs to the wizard while the manager keeps a plain pointer to it,
 * so the two must be taken down in the right order. Source detection and the import itself are the
 * base class's work.
 */
#include "import/importwizard/pubtxwiz.h"

#include "import/importwizard/pubtxopenpage.h"
#include "import/importwizard/qvtxpropertiespage.h"
#include "import/importwizard/txadvancedpages.h"
#include "import/importwizard/txlayoutpage.h"
#include "import/importwizard/txlengthpage.h"
#include "import/importwizard/txmultisummarypage.h"
#include "import/importwizard/txrepaginatepage.h"

#include "transcript/themes/thememanager.h"
#include "transcript/themes/themesd.h"
#include "util/guid.h"
#include "util/messagebox.h"

CPubTxImportWiz::CPubTxImportWiz(QWidget* owner, WizardNotifyCallback notify, IPersonNameProvider* nameProvider,
                                 int32_t pageArg1, int32_t pageArg2, uintptr_t user, int32_t mode,
                                 int32_t reserved, bool reservedFlag)
    : CQVTxImportWiz(owner, notify, user, std::make_shared<CNoItemDataGroupDlgFn>(), nameProvider, pageArg1,
                     pageArg2, mode, reserved, reservedFlag, kPubImportSettingsRoot)
{
    // Transcripts written during the import carry an empty company theme.
    CThemeManager* themes = CThemeManager::GetInstance(true);
    std::string name = CThemeManager::kNoThemeName;
    const std::string guid = FormatGuid(CreateGuid());
    // Not entered in the manager: a theme of that name exists there, and
    // entering would rename this one.
    m_noTheme.reset(themes->CreateTheme(name, guid));
    // The manager gets a bare pointer; m_noTheme keeps the theme alive for as long as the manager
    // may use it.
    themes->SetCompanyTheme(m_noTheme.get());
}

CPubTxImportWiz::~CPubTxImportWiz()
{
    // The manager goes first because it still points to the theme; freeing the theme before it
    // would leave that pointer dangling during the save.
    CThemeManager::DestroyInstance(true);
    m_noTheme.reset();
}

int32_t CPubTxImportWiz::DetectSourceKind(const std::string& path)
{
    // Set before the base call, so that the detection already runs with the flag on.
    m_bBundleBuilding = true;
    return CQVTxImportWiz::DetectSourceKind(path);
}

void CPubTxImportWiz::NotifyPasswordsRemoved()
{
    // The text goes in as an argument and not as the format, so a percent sign in it would do no
    // harm.
    MessageBoxF("%s", kPubPasswordsRemoved);
}

bool CPubTxImportWiz::ReadAuxData(const std::string& path, const std::string& password, CTXAuxData& aux,
                                  int32_t flag)
{
    // Without a reader function there is no auxiliary data: the result is false and aux is left as
    // it was.
    if (m_pfnAuxReader == nullptr)
        return false;
    return m_pfnAuxReader(static_cast<QWidget*>(this), reinterpret_cast<uintptr_t>(this), path.c_str(),
                          password.c_str(), &aux, flag) != 0;
}

bool CPubTxImportWiz::BuildPages()
{
    // The indices are shared through this reference, so they are reset before the pages are added.
    // The chain below stops at the first page that fails, and the indices after it then keep their
    // defaults and not those of an earlier wizard.
    STXPageIndices& indices = TxImportPageIndices();
    indices = STXPageIndices();
    const bool update = IsUpdateMode();
    // The plain-text pages lie between the open and the properties page.
    return AddOwnedPage<CPubTxOpenPage>(indices.open, 1, update) &&
           AddOwnedPage<CTXLayoutPage>(indices.layout, update) &&
           AddOwnedPage<CTXAdvancedPage1>(indices.advanced1, update) &&
           AddOwnedPage<CTXAdvancedPage2>(indices.advanced2, update) &&
           AddOwnedPage<CTXLengthPage>(indices.confirm, update) &&
           AddOwnedPage<CTXRepaginatePage>(indices.repaginate, update) &&
           AddOwnedPage<CTXLengthPage2>(indices.confirm2, update) &&
           AddOwnedPage<CQvTxPropertiesPage>(indices.properties, m_dataGroupFn, nullptr, 0, 0, update, 0) &&
           AddOwnedPage<CTXMultiSummaryPage>(indices.summary, update);
}
