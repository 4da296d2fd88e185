#include "import/importwizard/qvtxwiz.h"

#include "import/importwizard/qvtxopenpage.h"
#include "import/importwizard/qvtxpropertiespage.h"
#include "import/importwizard/txadvancedpages.h"
#include "import/importwizard/txlayoutpage.h"
#include "import/importwizard/txlengthpage.h"
#include "import/importwizard/txmultisummarypage.h"
#include "import/importwizard/txrepaginatepage.h"

#include "base/sdlogger.h"
#include "bundle/bundlepackage.h"
#include "bundle/ziptemp.h"
#include "widgets/progressdlg.h"
#include "util/settings.h"
#include "util/xerr.h"

#include <QApplication>

#include <algorithm>

void ReportPageOutOfMemory()
{
    XErrReport("XERR_OUTOFMEMORY");
}

CQVTxImportWiz::CQVTxImportWiz(QWidget* owner, WizardNotifyCallback notify, uintptr_t user,
                               std::shared_ptr<IItemDataGroupDlgFn> dataGroupFn, IPersonNameProvider* nameProvider,
                               int32_t pageArg1, int32_t pageArg2, int32_t mode, int32_t reserved,
                               bool reservedFlag, const std::string& settingsRoot)
    : CTXImportWizard(owner, notify, user, mode, reserved, reservedFlag ? 1 : 0),
      m_pAuxInUse(&m_aux),
      m_pageArg2(pageArg2),
      m_dataGroupFn(std::move(dataGroupFn)),
      m_pNameProvider(nameProvider),
      m_pageArg1(pageArg1)
{
    m_bBundleBuilding = false;
    m_pfnAddTranscript = nullptr;
    m_bFindSections = false;
    m_pTempFolder = std::make_unique<CZipTempDir>(nullptr, nullptr);
    m_pPackageReader = std::make_unique<CReaderPTZ>();
    SetSettingsRootKeyPath(settingsRoot.empty() ? std::string(kQvImportSettingsRoot) : settingsRoot);
}

CQVTxImportWiz::~CQVTxImportWiz()
{
    // The pages go before the window they live in, so no page outlives it.
    DeletePages();
    CleanUpSources();
    m_pProgress.reset();
    m_pPackageReader.reset();
    m_pTempFolder.reset();
    m_dataGroupFn.reset();
}

bool CQVTxImportWiz::BuildPages()
{
    STXPageIndices& indices = TxImportPageIndices();
    indices = STXPageIndices();
    const bool update = IsUpdateMode();
    // The plain-text pages (layout, advanced, confirmation, repaginate)
    // lie between the open and the properties page.
    const bool built = AddOwnedPage<CQvTxOpenPage>(indices.open, 1, update) &&
                       AddOwnedPage<CTXLayoutPage>(indices.layout, update) &&
                       AddOwnedPage<CTXAdvancedPage1>(indices.advanced1, update) &&
                       AddOwnedPage<CTXAdvancedPage2>(indices.advanced2, update) &&
                       AddOwnedPage<CTXLengthPage>(indices.confirm, update) &&
                       AddOwnedPage<CTXRepaginatePage>(indices.repaginate, update) &&
                       AddOwnedPage<CTXLengthPage2>(indices.confirm2, update) &&
                       AddOwnedPage<CQvTxPropertiesPage>(indices.properties, m_dataGroupFn, m_pNameProvider,
                                                         m_pageArg1, m_pageArg2, update, 0) &&
                       AddOwnedPage<CTXMultiSummaryPage>(indices.summary, update);
    return built;
}

void CQVTxImportWiz::DeletePages()
{
    // The frame's list must not keep pointers to deleted pages.
    m_pages.clear();
    m_ownedPages.clear();
}

int CQVTxImportWiz::GetNextPage(bool& finish)
{
    int next = CTXImportWizard::GetNextPage(finish);
    const int count = GetPageCount();
    const STXPageIndices& indices = TxImportPageIndices();
    if (next == count) {
        if (IsUpdateMode())
            return count;
        // Again: back to the open page for a further transcript.
        m_bAdvanced = false;
        return indices.open;
    }
    const int32_t kind = m_nRunKind;
    if (kind == 2 || kind == 3 || kind == 16)
        return indices.summary;
    if (m_bMultipleFiles && (kind == 1 || kind == 4 || kind == 6))
        return indices.summary;
    // These sources carry their layout: no plain-text pages.
    if (indices.properties >= 0 && next < indices.properties &&
        (kind == 1 || kind == 4 || kind == 0 || kind == 15 || kind == 6))
        return indices.properties;
    if (indices.advanced1 >= 0 && next == indices.advanced1 && !m_bAdvanced)
        next += 2;
    if (indices.repaginate >= 0 && next == indices.repaginate)
        return m_bRepaginate ? indices.repaginate : next + 2;
    return next;
}

void CQVTxImportWiz::CleanUpSources()
{
    for (STXImportSource& record : m_sources) {
        // Only files the wizard wrote go: an output transcript, and a video
        // file the wizard made (a ".vid" of the user's beside a source in
        // the temporary folder stays).
        if (!record.strOutputPath.empty())
            DeleteWrittenFile(record.strOutputPath);
        if (!record.strVideoPath.empty())
            DeleteWrittenFile(record.strVideoPath);
    }
    // A fresh, empty folder for the next package.
    m_pTempFolder = std::make_unique<CZipTempDir>(nullptr, nullptr);
    m_aux.Reset();
    m_videoSources.clear();
    m_lineMap.clear();
    m_videoRefs.clear();
    m_exhibitMap.clear();
}

int32_t CQVTxImportWiz::DetectSourceKind(const std::string& path)
{
    const int32_t kind = CTXImportWizard::DetectSourceKind(path);
    if (kind == kTxSourceCaseDatabase && !m_bBundleBuilding)
        return kTxSourceUnknown;
    return kind;
}

bool CQVTxImportWiz::IsSourceOptionOff(const STXImportSource&)
{
    return m_aux.bHasHdrFtr == 0;
}

uint16_t CQVTxImportWiz::GetWriterOption(const STXImportSource& source)
{
    // A Parvex transcript keeps its own header choice; the others get one.
    if (source.nKind != 1)
        return 1;
    return m_aux.bHasHdrFtr != 0 ? 1 : 0;
}

void CQVTxImportWiz::ViewSourceText()
{
    std::string path = m_strSourcePath;
    if (path.empty() && !m_sources.empty())
        path = m_sources.front().strSourcePath;
    if (!path.empty())
        ViewTextFile(path);
}

void CQVTxImportWiz::ShowProgress(int32_t total, const std::string& caption, const std::string& message,
                                  const std::string& detail)
{
    if (!m_pProgress) {
        // The library's main window is the wizard itself.
        m_pProgress = std::make_unique<CGenericProgress>(this);
        m_pProgress->Create();
    }
    m_pProgress->Start(caption, total);
    m_pProgress->SetMessage(message);
    m_pProgress->SetDetail(detail);
    m_pProgress->Show();
}

void CQVTxImportWiz::UpdateProgress(int32_t step, const char* detail, const char* message)
{
    if (!m_pProgress)
        return;
    (void)m_pProgress->Step(step);  // the sanction import takes no cancel: the bar only shows how far it is
    if (detail != nullptr)
        m_pProgress->SetDetail(detail);
    if (message != nullptr)
        m_pProgress->SetMessage(message);
}

void CQVTxImportWiz::CloseProgress()
{
    m_pProgress.reset();
}
