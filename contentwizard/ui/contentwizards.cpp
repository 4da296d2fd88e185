/*
 * Sets up the import wizards for documents, pleadings, the publisher form and research, and
 * chooses the pages each one shows. Pages are built on first need, by Init or by a setter that has
 * to reach the properties page, and a page that exists is kept. Lists set before Init therefore
 * land on the same page objects that Init goes on to use. Each Init makes its pages first and then
 * hands over to the base class, ending in CWizardSheet::Init.
 */
#include "contentwizard/ui/contentwizards.h"

#include "contentwizard/core/loadfilecontent.h"
#include "contentwizard/ui/fileselectpages.h"
#include "contentwizard/ui/propertypages.h"
#include "contentwizard/ui/transcriptlinkpage.h"

namespace {

// The sheet is built before the wizard's own members: the processor is
// made here and taken over by the wizard.
CLoadFileContentProcessor& NewProcessor()
{
    // Each call makes another object, so a constructor calls this once. The sheet receives it by
    // reference, and m_processor then gets it back through m_loadFileMgr, which is why the base
    // must be initialised before that member.
    return *new CLoadFileContentProcessor();
}

// A null pointer is replaced by an object that stands for no groups, so m_groups is set from
// construction on and the pages are not handed a null one.
std::shared_ptr<IItemDataGroupDlgFn> OrNoGroups(const std::shared_ptr<IItemDataGroupDlgFn>& groups)
{
    return groups ? groups : std::make_shared<CNoItemDataGroupDlgFn>();
}

}  // namespace

// ---------------------------------------------------------------- documents

CDataImportWizard::CDataImportWizard(IContentPropertySettings& settings,
                                     const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                                     ICharacterCtlr* controller, bool addCharacters, bool publisherForm,
                                     QWidget* parent)
    : CWizardSheet(NewProcessor(), settings, kContentFileMode, parent),
      m_processor(m_loadFileMgr.GetContentProcessor()),
      m_groups(OrNoGroups(groups)),
      m_pCharacterCache(cache),
      m_pCharacterCtlr(controller),
      m_bAddCharacters(addCharacters),
      m_bPublisherForm(publisherForm)
{
    setWindowTitle(QStringLiteral("Data Import Wizard"));
}

CDataImportWizard::CDataImportWizard(IContentPropertySettings& settings, const char* autoLoadFile,
                                     const char* autoLoadDescription,
                                     const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                                     ICharacterCtlr* controller, bool addCharacters, bool publisherForm,
                                     QWidget* parent)
    : CDataImportWizard(settings, groups, cache, controller, addCharacters, publisherForm, parent)
{
    // Delegation has finished the ordinary set-up by now. These values are only stored; no page
    // exists yet.
    m_autoLoadFile = autoLoadFile;
    m_autoLoadDescription = autoLoadDescription;
}

CDataImportWizard::CDataImportWizard(IContentPropertySettings& settings, std::vector<std::string>& autoAddFiles,
                                     const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                                     ICharacterCtlr* controller, bool addCharacters, bool publisherForm,
                                     QWidget* parent)
    : CDataImportWizard(settings, groups, cache, controller, addCharacters, publisherForm, parent)
{
    // The address of the caller's vector is kept, not a copy. The vector must live until Init has
    // read it, and paths added to it before then are included.
    m_pAutoAddFiles = &autoAddFiles;
}

CDataImportWizard::~CDataImportWizard()
{
    // A destructor's body runs before the members are destroyed, so the wizard gives up its share
    // of the groups before its pages go, whatever order they are declared in.
    m_groups.reset();
}

void CDataImportWizard::CreatePages()
{
    // The publisher form is tested first, so it gets its own file page whatever the kind. The kind
    // is compared exactly, including case.
    if (!m_pFilePage) {
        if (m_bPublisherForm)
            m_pFilePage = std::make_unique<CPubDataImportFileSelectWizPage>(KindText(), false, false);
        else if (std::string(KindText()) == "Pleading")
            m_pFilePage = std::make_unique<CPleadingsFileSelectionPage>(KindText());
        else
            m_pFilePage = std::make_unique<CDataImportFileSelectWizPage>(KindText());
    }
    // Here only the kind matters, not the publisher form. GetPropsPage casts the result without a
    // check, so a class used here must derive from CDataImportFilePropertiesWizPage.
    if (!m_pPropsPage) {
        if (std::string(KindText()) == "Pleading")
            m_pPropsPage = std::make_unique<CPleadingsPropsWizPage>(m_groups, m_pCharacterCache, m_pCharacterCtlr,
                                                                    m_bAddCharacters);
        else
            m_pPropsPage = std::make_unique<CDataImportFilePropertiesWizPage>(m_groups, m_pCharacterCache,
                                                                              m_pCharacterCtlr, m_bAddCharacters);
    }
}

void CDataImportWizard::Init()
{
    CreatePages();
    // The desktop form lists the host's files as the item's own.
    if (!m_bPublisherForm && m_pAutoAddFiles != nullptr && !m_autoAddTaken) {
        // The flag keeps a second Init from adding the paths again: two paths stay two file names,
        // not four. The publisher form skips this block and leaves the host's list unread here.
        m_autoAddTaken = true;
        for (const std::string& path : *m_pAutoAddFiles)
            m_addImportData.AddFileName(path);
    }
    CWizardSheet::Init();
}

void CDataImportWizard::SetTypeList(std::vector<std::string> types)
{
    GetPropsPage()->SetTypeList(std::move(types));
}

CDataImportFilePropertiesWizPage* CDataImportWizard::GetPropsPage()
{
    // Creating on demand lets a host set lists before Init, and means the pointer returned is not
    // null.
    CreatePages();
    return static_cast<CDataImportFilePropertiesWizPage*>(m_pPropsPage.get());
}

void CPleadingsImportWizard::Init()
{
    CDataImportWizard::Init();
}

// ---------------------------------------------------------------- publisher form

CPubDataImportWizard::CPubDataImportWizard(IContentPropertySettings& settings, ICharacterCache* cache,
                                           ICharacterCtlr* controller, bool addCharacters, bool transcriptPage,
                                           QWidget* parent)
    : CDataImportWizard(settings, std::make_shared<CNoItemDataGroupDlgFn>(), cache, controller, addCharacters, true,
                        parent),
      m_bTranscriptPage(transcriptPage)
{
}

void CPubDataImportWizard::CreateTransLinkPage()
{
    // Without the transcript option the pointer stays null, so code that uses this page tests it
    // first.
    if (m_bTranscriptPage && !m_pTransLinkPage)
        m_pTransLinkPage = std::make_unique<CTranscriptLinkPage>();
}

void CPubDataImportWizard::Init()
{
    // The link page has to be made here because the base class's CreatePages knows nothing of it.
    CreateTransLinkPage();
    CDataImportWizard::Init();
}

void CPubDataImportWizard::SetTranscriptList(std::vector<std::string> names)
{
    CreateTransLinkPage();
    // A list of fewer than two names is ignored, leaving the page as it was; an empty list does
    // not clear an earlier one.
    if (names.size() >= 2 && m_pTransLinkPage)
        GetTransLinkPage()->SetTranscriptNames(std::move(names));
}

void CPubDataImportWizard::SetTranscriptIDList(std::vector<std::string> ids)
{
    CreateTransLinkPage();
    // The ids are tested apart from the names. Two names with one id would set the names alone, so
    // callers should pass lists of equal length.
    if (ids.size() >= 2 && m_pTransLinkPage)
        GetTransLinkPage()->SetTranscriptIds(std::move(ids));
}

void CPubDataImportWizard::SetAuthorList(std::vector<std::string> authors)
{
    GetPropsPage()->SetAuthorList(std::move(authors));
}

void CPubDataImportWizard::SetRecipientList(std::vector<std::string> recipients)
{
    GetPropsPage()->SetRecipientList(std::move(recipients));
}

CTranscriptLinkPage* CPubDataImportWizard::GetTransLinkPage()
{
    // Unlike GetPropsPage this creates nothing and can return null; both callers above check the
    // pointer beforehand.
    return static_cast<CTranscriptLinkPage*>(m_pTransLinkPage.get());
}

// ---------------------------------------------------------------- research

CResearchWizard::CResearchWizard(IContentPropertySettings& settings,
                                 const std::shared_ptr<IItemDataGroupDlgFn>& groups, bool batch, int fileMode,
                                 QWidget* parent)
    : CWizardSheet(NewProcessor(), settings, fileMode, parent),
      m_processor(m_loadFileMgr.GetContentProcessor()),
      m_groups(OrNoGroups(groups)),
      m_bBatch(batch)
{
    setWindowTitle(QStringLiteral("Data Import Wizard"));
}

CResearchWizard::CResearchWizard(IContentPropertySettings& settings, const std::vector<std::string>& files,
                                 const std::shared_ptr<IItemDataGroupDlgFn>& groups, int fileMode, QWidget* parent)
    : CResearchWizard(settings, groups, false, fileMode, parent)
{
    // The paths are handed on at once, so the caller's vector is not needed after construction.
    // This constructor always makes the form that is not a batch.
    for (const std::string& path : files)
        m_addImportData.AddFileName(path);
}

CResearchWizard::~CResearchWizard()
{
    m_groups.reset();
}

void CResearchWizard::CreatePages()
{
    if (!m_pFilePage) {
        // Batch mode changes the file page only; both forms share the same properties page.
        if (m_bBatch)
            m_pFilePage = std::make_unique<CResearchBatchFileSelectWizPage>("Research", false, false);
        else
            m_pFilePage = std::make_unique<CResearchFileSelectWizPage>("Research");
    }
    if (!m_pPropsPage)
        m_pPropsPage = std::make_unique<CDataImportResearchPropertiesPage>(m_groups);
}

void CResearchWizard::Init()
{
    CreatePages();
    CWizardSheet::Init();
}

bool CResearchWizard::OnInitDialog()
{
    const bool result = CWizardSheet::OnInitDialog();
    // This follows the sheet's own set-up and applies only if that succeeded. With m_bHSX the
    // wizard can be finished from the file page, and Next is turned off.
    if (result && m_bHSX && m_pFilePage) {
        m_pFilePage->EnableNext(false);
        m_pFilePage->EnableFinish(true);
    }
    return result;
}

void CResearchWizard::SetTypeList(std::vector<std::string> list)
{
    GetPropsPage()->SetTypeList(std::move(list));
}

void CResearchWizard::SetAuthorList(std::vector<std::string> list)
{
    GetPropsPage()->SetAuthorList(std::move(list));
}

void CResearchWizard::SetCategoryList(std::vector<std::string> list)
{
    GetPropsPage()->SetCategoryList(std::move(list));
}

CDataImportResearchPropertiesPage* CResearchWizard::GetPropsPage()
{
    // As in the document wizard, the page is made if needed, so the setters above work before
    // Init. The cast relies on CreatePages making just this one class.
    CreatePages();
    return static_cast<CDataImportResearchPropertiesPage*>(m_pPropsPage.get());
}
