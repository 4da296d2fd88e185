/*
 * Builds the wizard page around the data-group editor and turns the chosen group into records for
 * the wizard. OnInitDialog creates the editor, OnSetActive fills it from the host, and Back and
 * Finish read it out through HandGroupToHost. Finish then runs GetDocuments before GetTranscripts,
 * because CreateLinkFile keeps only links to the ids that GetDocuments put into m_documentIds.
 * CaseDB looks the database up anew for each call, and the status and step calls do nothing while
 * no progress window exists.
 */
#include "caselib/caseopen/contentpage.h"

#include "base/caughtexception.h"
#include "base/objectregistry.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/documentsets.h"
#include "binderdb/transcriptsets.h"
#include "bundle/translinks.h"
#include "caselib/caseopen/datagroupsdlg.h"
#include "caselib/caseopen/editdatagroup.h"
#include "caselib/caseopen/reposdialog.h"
#include "caselib/framework/appmanager.h"
#include "widgets/progressdlg.h"

#include <QFrame>
#include <QPushButton>

namespace caseopen {

namespace {

// Twice the transcripts (a step each for the record and its links) and once
// the documents; a set that does not open counts none.
template <class Set>
long CountOf(CBinderDB* db)
{
    Set set(db);
    return set.Open() ? set.GetSize() : 0;
}

// A GUID from the case names one file in the temporary folder, or none.
bool IsOneFileName(const std::string& name)
{
    // The name is appended to a folder path, so a separator, a colon or a dot name could lead out
    // of that folder, and an embedded NUL would cut the path short in a C-string file call.
    // "ab-12" passes; "..", "a/b" and an empty name do not.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Unpacks the stored numbers: the year in the high 16 bits, then a byte each for month and day;
// the time is the hour times 256 plus the minute. A date of 0x07E50305 with a time of 3614 gives 5
// March 2021, 14:30. A missing time counts as midnight.
COleDateTime TranscriptDate(const CTranscriptInfo& info)
{
    COleDateTime date(0.0);
    if (info.m_nDate == bndTranscript::kNoDate) {
        // A date built from 0.0 is a valid day in 1899, so the null status has to be set for a
        // missing date to differ from a real one.
        date.SetStatus(COleDateTime::null);
        return date;
    }
    const int32_t hour = info.m_nTime == bndTranscript::kNoTime ? 0 : info.m_nTime / 256;
    const int32_t minute = info.m_nTime == bndTranscript::kNoTime ? 0 : info.m_nTime % 256;
    date.SetDateTime(int32_t(info.m_nDate >> 16), int32_t((info.m_nDate >> 8) & 0xFF), int32_t(info.m_nDate & 0xFF),
                     hour, minute, 0);
    return date;
}

// The Transcript element of the document with the GUID, or none.
XMLNodePtr FindTranscriptElement(CTranscriptLinkList& list, const std::string& guid)
{
    // The index runs until FindRootChild has no further element, so the null check must stand
    // before the attribute is read; the null node doubles as the answer for not found.
    for (int index = 0;; ++index) {
        XMLNodePtr node = list.FindRootChild("Transcript", index);
        if (node == nullptr || list.GetAttributeValue(node, "GUID") == guid)
            return node;
    }
}

}  // namespace

// Creates just the placeholder frame and the button. The editor waits for OnInitDialog, since it
// takes the registry, which SetObjectRegistry can hand over only after construction.
CContentSelectionPage::CContentSelectionPage(const std::string& caseName, QWidget* parent)
    : CCaseOpenWizPage(kIdd, parent), m_pPlaceholder(new QFrame(this)), m_pGroups(MakeButton(this, "Groups...", kIdcGroups))
{
    SDLOG_DEBUG("CContentSelectionPage::CContentSelectionPage(const std::string&)");
    SetCaption("Data Selection Wizard");
    SetHeaderTitle("Transcripts and Documents");
    SetHeaderSubTitle("Select the data to import from " + caseName);
    // The template's places: a 324 by 183 unit placeholder, the button below.
    SetDesignSize(QSize(500, 340));
    resize(DesignSize());
    m_pPlaceholder->setObjectName(QStringLiteral("placeholder"));
    m_pPlaceholder->setFrameShape(QFrame::Box);
    m_pPlaceholder->setEnabled(false);
    m_pPlaceholder->setGeometry(7, 7, 486, 290);
    m_pGroups->setGeometry(418, 305, 75, 24);
    connect(m_pGroups, &QPushButton::clicked, this, [this] { OnGroups(); });
}

CContentSelectionPage::~CContentSelectionPage() = default;

std::shared_ptr<ObjReg::CObjectRegistry> CContentSelectionPage::Registry() const
{
    return m_registry ? m_registry : ::GetObjectRegistry();
}

CBinderDB* CContentSelectionPage::CaseDB() const
{
    CBinderDBShell shell;
    shell.SetObjectRegistry(Registry());
    CBinderDB* db = shell.GetBinderDB(IBinderDBManager::eMainInstance);
    return db != nullptr ? db : GetCurrentBinderDB();
}

bool CContentSelectionPage::OnInitDialog()
{
    SDLOG_DEBUG("bool CContentSelectionPage::OnInitDialog()");
    CCaseOpenWizPage::OnInitDialog();
    SetResize(m_pGroups, 1, 1, 1, 1);

    auto holder = std::make_shared<CBinderDBShell>();
    holder->SetObjectRegistry(Registry());
    // Qt deletes the editor together with the page, so m_pEditor is not freed by hand. The other
    // methods test it for null, as they can be called before this point.
    m_pEditor = new DataGroups::CEditDataGroupCtrl(Registry(), holder, true, false, true, this);
    // Only transcripts and documents are taken over.
    m_pEditor->Group().DisableTypes({2, 3, 4, 5, 6, 7});
    m_pEditor->setGeometry(m_pPlaceholder->geometry());
    m_pPlaceholder->hide();
    m_pEditor->show();
    m_pEditor->OnInitDialog();
    SetResize(m_pPlaceholder, 0, 0, 1, 1);
    SetResize(m_pEditor, 0, 0, 1, 1);
    return true;
}

bool CContentSelectionPage::OnSetActive()
{
    SDLOG_DEBUG("bool CContentSelectionPage::OnSetActive()");
    CCaseOpenWizPage::OnSetActive();
    EnableFinish(true);
    EnableNext(false);
    // Without a host the page still opens with Finish enabled; a Finish then reaches the throw in
    // GetDocuments, which is reported, and nothing is collected.
    if (m_pHost == nullptr) {
        SDLOG_ERROR(std::string("The content page has no wizard.\t") + kSource);
        return true;
    }
    m_pCase = m_pHost->GetSelectedCase();
    if (m_pEditor != nullptr) {
        DataGroups::CGroupCategoryListCtrl* categories = m_pEditor->CategoryList();
        if (categories->GetItemCount() > 0) {
            categories->setCurrentItem(categories->topLevelItem(0));
            categories->setFocus();
        }
        m_pEditor->update();
    }
    // The host copies its group into m_group and tells whether it was set. Only a set group goes
    // on to the editor; otherwise the editor keeps the state it has.
    m_bGroupSet = m_pHost->IsGroupSet(m_group);
    if (m_bGroupSet && m_pEditor != nullptr)
        m_pEditor->SetGroup(m_group);
    return true;
}

void CContentSelectionPage::HandGroupToHost()
{
    m_bGroupSet = true;
    if (m_pEditor != nullptr)
        m_group = m_pEditor->GetGroup(false);
    if (m_pHost != nullptr)
        m_pHost->SetGroup(m_group, m_bGroupSet);
}

int CContentSelectionPage::OnWizardBack()
{
    SDLOG_DEBUG("int CContentSelectionPage::OnWizardBack()");
    HandGroupToHost();
    return CCaseOpenWizPage::OnWizardBack();
}

bool CContentSelectionPage::OnWizardFinish()
{
    SDLOG_DEBUG("bool CContentSelectionPage::OnWizardFinish()");
    // Has to come first: GetDocuments and GetTranscripts choose their rows by m_group, which takes
    // up the editor's latest choice in this call.
    HandGroupToHost();
    CBinderDB* db = CaseDB();
    // The total counts the rows of the whole case and is an upper bound: 10 transcripts and 4
    // documents give 2 * 10 + 4 = 24 steps, while a row outside the group takes none.
    const long steps = 2 * CountOf<CBasicTranscriptQuerySet>(db) + CountOf<CDocumentQuerySet>(db);
    StartProgress(int32_t(steps));
    try {
        SetStatus("Collecting documents...");
        // One try block covers both calls, so a failure among the documents also skips the
        // transcripts; records already pushed stay in the host's lists.
        GetDocuments();
        SetStatus("Collecting transcripts...");
        GetTranscripts();
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
    } catch (...) {
        ReportUnknownException(nullptr);
    }
    // Stands after the try block so that it also runs when collecting failed. It must precede the
    // reset, as it finds the parent to enable through m_pProgress.
    FinishProgress();
    m_pProgress.reset();
    // The wizard closes whether or not everything was collected.
    return CCaseOpenWizPage::OnWizardFinish();
}

void CContentSelectionPage::OnGroups()
{
    SDLOG_DEBUG("void CContentSelectionPage::OnGroups()");
    auto holder = std::make_shared<CBinderDBShell>();
    holder->SetObjectRegistry(Registry());
    DataGroups::CManageDataGroupsDlgEx dlg(Registry(), holder, this, true);
    if (dlg.DoModal() != 1 || dlg.GetChosenGroup() == nullptr || m_pEditor == nullptr)
        return;
    try {
        // The dialog lists the stored groups without their members.
        CDataGroup chosen(*dlg.GetChosenGroup());
        // Loading into a copy leaves the dialog's own group as it was. If Load throws, SetGroup is
        // not reached and the editor keeps the group it had.
        if (!chosen.IsNew())
            chosen.Load(CaseDB());
        m_pEditor->SetGroup(chosen);
    } catch (CSDException* caught) {
        TakeException(caught);
        SDShowReport("An internal error occurred while loading the group from the database.", kSDMessageBoxOK);
        return;
    }
    m_pEditor->update();
    m_pEditor->hide();
    m_pEditor->show();
}

void CContentSelectionPage::ShowHelp()
{
    ShowHelpTopic(kHelpTopic);
}

bool CContentSelectionPage::GetDocuments()
{
    SDLOG_DEBUG("bool CContentSelectionPage::GetDocuments()");
    CBinderDB* db = CaseDB();
    CDocumentQuerySet set(db);
    if (m_pHost == nullptr || !set.Open())
        ThrowSDExceptionFn(kSDErrorDatabase, "Error in GetDocuments", "Error opening document queryset", kSource,
                           __LINE__, true);
    CGroupContentSet* chosen = m_group.GetContentSet(EGroupCategory::eDocuments, db);
    for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
        CDocumentData data;
        set.GetDocumentData(data);
        // Without a content set for the category no row counts as chosen: nothing is collected and
        // the method still returns true.
        if (chosen == nullptr || !chosen->IsSelected(int32_t(data.m_nId)))
            continue;
        SetSubTaskStatus(data.m_strName);
        StepProgress(1);
        CExhibitQvpData record;
        record.m_Date = data.m_date;
        record.m_strName = data.m_strName;
        record.m_nId = int32_t(data.m_nId);
        record.m_strGUID = data.m_strGUID;
        record.m_bIsImage = data.m_bIsImage;
        record.m_bHasOCR = data.m_bHasOCR;
        record.m_strAuthor = data.m_strAuthor;
        record.m_strBeginBates = data.m_strBeginBates;
        record.m_strEndBates = data.m_strEndBates;
        record.m_strType = data.m_strType;
        record.m_strRecipient = data.m_strRecipient;
        record.m_Date2 = data.m_date;
        m_pHost->GetDocuments().push_back(record);
        // Being a set, it holds one id even if the document is collected again, while the host's
        // list gets another record each time.
        m_documentIds.insert(record.m_nId);
    }
    return true;
}

bool CContentSelectionPage::GetTranscripts()
{
    SDLOG_DEBUG("bool CContentSelectionPage::GetTranscripts()");
    CBinderDB* db = CaseDB();
    CBasicTranscriptQuerySet set(db);
    if (m_pHost == nullptr || !set.Open())
        ThrowSDExceptionFn(kSDErrorDatabase, "Error in GetTranscripts", "Error opening transcript queryset", kSource,
                           __LINE__, true);
    CGroupContentSet* chosen = m_group.GetContentSet(EGroupCategory::eTranscripts, db);
    for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
        const CTranscriptInfo& info = set.GetTranscriptInfo();
        const int32_t id = int32_t(set.GetCurrentRowId());
        if (chosen == nullptr || !chosen->IsSelected(id))
            continue;
        SetSubTaskStatus(info.m_strName);
        StepProgress(1);
        // Leaves after the first step: a chosen realtime transcript moves the bar by one, a
        // collected one by two, with or without a link file.
        if (info.m_bRealtime)
            continue;
        CTranscriptQvpData record;
        record.m_Date = TranscriptDate(info);
        record.m_strName = info.m_strName;
        record.m_nId = id;
        record.m_strGUID = info.m_strGUID;
        record.m_bHasVideo = info.m_bHasVideo;
        record.m_strComment = info.m_strComment;
        record.m_strDeponent = info.m_strDeponent;
        record.m_strVolume = info.m_strVolume;
        record.m_strDepoAttorney = info.m_strDepoAttorney;
        record.m_strDepoParty = info.m_strDepoParty;
        record.m_bIsDraft = info.m_bDraft;
        record.m_nDocumentType = int32_t(info.m_nDocumentType);
        record.m_bIsSigned = info.m_bSigned;
        const CContentId content(id, info.m_strGUID);
        record.m_bHasLinkFile = CreateLinkFile(content);
        StepProgress(1);
        if (record.m_bHasLinkFile)
            record.m_strLinkFile = GetLinkFile(content);
        m_pHost->GetTranscripts().push_back(record);
    }
    return true;
}

// Each way out puts the status text back to that of the transcript pass, which this method
// replaces at its start.
bool CContentSelectionPage::CreateLinkFile(const CContentId& transcript)
{
    SDLOG_DEBUG("bool CContentSelectionPage::CreateLinkFile(const CContentId&)");
    SetStatus("Generating exhibit links...");
    CBinderDB* db = CaseDB();
    CExhibitLinkEntryByTranscriptIdQuerySet entries(db, uint32_t(transcript.GetNumber()));
    if (m_pHost == nullptr || !entries.Open() || !entries.MoveFirst()) {
        SetStatus("Collecting transcripts...");
        return false;
    }
    const std::string& guid = transcript.GetIdText();
    // The GUID comes from the case: it must name one file of the folder.
    if (!IsOneFileName(guid)) {
        SDLOG_ERROR("A transcript GUID that is not a file name gets no link file: " + guid);
        SetStatus("Collecting transcripts...");
        return false;
    }
    const std::string folder = m_pHost->GetTempFolderPath();
    // Without its folder the file would land wherever the process stands.
    if (folder.empty()) {
        SDLOG_ERROR(std::string("The wizard has no temporary folder for transcript link files.\t") + kSource);
        SetStatus("Collecting transcripts...");
        return false;
    }
    const std::string path = folder + guid + ".xml";
    CTranscriptLinkMap& map = m_pHost->GetLinkMap();
    // An entry in the map means that an earlier call wrote the file; that file is then extended
    // instead of being started again from an empty list.
    const bool known = map.count(guid) != 0;

    std::unique_ptr<CTranscriptLinkList> list;
    if (known) {
        list = std::make_unique<CTranscriptLinkList>(map[guid]);
    } else {
        list = std::make_unique<CTranscriptLinkList>();
        CTranscriptLinks set;
        set.SetGuid(guid);
        list->AddLinks(set);
    }
    XMLNodePtr element = list->IsValid() ? FindTranscriptElement(*list, guid) : nullptr;
    // Covers an earlier file that has no element for this transcript yet. An invalid list leaves
    // element null and ends as not written.
    if (element == nullptr && list->IsValid()) {
        CTranscriptLinks set;
        set.SetGuid(guid);
        list->AddLinks(set);
        element = FindTranscriptElement(*list, guid);
    }
    bool written = element != nullptr;
    if (written) {
        CTranscriptLinks links(*list, element);
        do {
            const CEntryDataSuper& entry = entries.Entry();
            const int32_t documentId = entry.m_nDocumentId;
            // In a do loop, continue jumps to the condition, so MoveNext still runs and a skipped
            // entry does not repeat endlessly.
            if (m_documentIds.count(documentId) == 0)
                continue;
            CPubExhibitLinkEntryQuerySet document(db, uint32_t(documentId));
            if (!document.Open() || !document.MoveFirst())
                continue;
            CTranscriptLink link;
            link.SetExhibitId(document.m_strDocumentGUID);
            link.SetAction(entry.m_nAction == CEntryTypes::eActionMarked ? "Marked" : "Referenced");
            link.SetStartPoint(CTranscriptPoint(uint32_t(entry.m_nTopPos)));
            link.SetEndPoint(CTranscriptPoint(uint32_t(entry.m_nBottomPos)));
            links.AddLink(link);
        } while (entries.MoveNext());
        // Saves even when each entry was skipped: the transcript then has a file without new
        // links, and the result is still true.
        written = known ? list->Save() : list->SaveAs(path);
    }
    SetStatus("Collecting transcripts...");
    if (!written) {
        SDLOG_ERROR("The transcript link file could not be written: " + path);
        return false;
    }
    // Entered only after a successful write, so GetLinkFile finds no path for a new file that
    // failed.
    if (!known)
        map[guid] = path;
    return true;
}

std::string CContentSelectionPage::GetLinkFile(const CContentId& transcript)
{
    SDLOG_DEBUG("std::string CContentSelectionPage::GetLinkFile(const CContentId&)");
    if (m_pHost == nullptr)
        return std::string();
    const CTranscriptLinkMap& map = m_pHost->GetLinkMap();
    // A miss with find adds no entry. An empty entry made by operator[] would let CreateLinkFile
    // take the transcript as known.
    const auto found = map.find(transcript.GetIdText());
    return found != map.end() ? found->second : std::string();
}

void CContentSelectionPage::StartProgress(int32_t steps)
{
    SDLOG_DEBUG("Begin\tvoid CContentSelectionPage::StartProgress(int32_t)");
    if (!m_pProgress) {
        m_pProgress = std::make_unique<CGenericProgress>(this);
        m_pProgress->Create();
    }
    m_pProgress->Show();
    const QRect page = geometry();
    // Centres the window over the page in screen coordinates: a page 500 wide and a window 300
    // wide give an offset of 100. A window wider than the page gets a negative offset and sticks
    // out on both sides.
    m_pProgress->move(mapToGlobal(QPoint(0, 0)) +
                      QPoint((page.width() - m_pProgress->width()) / 2, (page.height() - m_pProgress->height()) / 2));
    m_pProgress->Start("Retrieving content files...", steps);
}

void CContentSelectionPage::FinishProgress()
{
    SDLOG_DEBUG("Done\tvoid CContentSelectionPage::FinishProgress()");
    if (m_pProgress && m_pProgress->parentWidget() != nullptr)
        m_pProgress->parentWidget()->setEnabled(true);
}

void CContentSelectionPage::SetStatus(const std::string& text)
{
    SDLOG_DEBUG(text + "\tvoid CContentSelectionPage::SetStatus(const std::string&)");
    if (m_pProgress)
        m_pProgress->SetMessage(text);
}

void CContentSelectionPage::StepProgress(int32_t amount)
{
    if (m_pProgress)
        m_pProgress->Step(amount);
}

void CContentSelectionPage::SetSubTaskStatus(const std::string& text)
{
    SDLOG_DEBUG(text + "\tvoid CContentSelectionPage::SetSubTaskStatus(const std::string&)");
    if (m_pProgress)
        m_pProgress->SetDetail(text);
}

}  // namespace caseopen
