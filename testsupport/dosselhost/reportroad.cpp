#include "testsupport/dosselhost/reportroad.h"

#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/hostroads.h"
#include "testsupport/dosselhost/userscript.h"

#include "binderdb/binderdb.h"
#include "binderdb/contentexcerpt.h"
#include "binderdb/datagroup.h"
#include "caselib/caseopen/caseopenwizard.h"
#include "caselib/caseopen/wizardpage.h"
#include "caselib/framework/caseinterfaces.h"
#include "caselib/reports/quillmarkreport.h"
#include "caselib/reports/reportctlr.h"
#include "caselib/reports/reportevent.h"
#include "caselib/reports/searchresultsetfromdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dosselhost {
namespace {

// A report the host asks for: its kind, the word searched for (search
// kinds), and for the printed kinds the case report's rows narrowed to
// one content type, as the printing calls narrow them.
struct SKind {
    const char* name;
    EReportType kind;
    const char* search;
    std::set<int32_t> disabledTypes;  // empty: the kind's own rows
};

const SKind kKinds[] = {
    {"allannotations", eReportAllAnnotations, "", {}},
    {"quickmarks", eReportQuickMarks, "", {}},
    {"issues", eReportIssues, "", {}},
    {"fulltext", eReportFullTextSearch, "zebracorn", {}},
    {"case", eReportCase, "", {}},
    {"hits", eReportFullTextHits, "zebracorn", {}},
    {"autotag", eReportAutoTag, "zebracorn", {}},
    {"keyfactsprint", eReportKeyFactsPrint, "", {4, 0, 6, 7, 1, 2, 3}},
    {"summaries", eReportTranscriptSummary, "", {}},
    {"characters", eReportCharacters, "", {}},
    {"keyfacts", eReportKeyFacts, "", {}},
    {"charactersprint", eReportCharactersPrint, "", {4, 5, 7, 1, 2, 3}},
    // The timeline takes the case report's key facts, written with their
    // ids; its own run builds nothing.
    {"timeline", eReportCaseTimeline, "", {4, 0, 6, 7, 1, 2, 3}},
    // Its rows come from the host's citation-status update, not a run.
    {"citations", eReportQuillmarkUpdate, "", {}},
};

// The host's side of a citation-status update: it sends the changes on
// the library's event bus and hears the report the controller made of
// them (its run announced with action 1).
class CitationUpdate : public CEventProducer, public CEventConsumer {
public:
    CitationUpdate()
    {
        Subscribe<CReportEvent>([this](CReportEvent& event) {
            if (event.m_nAction == bnd::CReportCtlr::kActionRun && event.m_nReportKind == eReportQuillmarkUpdate)
                m_reportGuid = event.m_strReportText;
        });
    }
    std::string ProducerName() const override { return "DosselHost"; }
    std::string ConsumerName() const override { return "DosselHost"; }

    // The report GUID of the update report; empty when none was made.
    std::string Run()
    {
        CQuillmarkUpdateEvent update;
        // The first research item's flag changed, the second's did not.
        update.m_events = {{1, 1, 2, 0}, {2, 2, 2, 0}};
        Fire(&update);
        return m_reportGuid;
    }

private:
    std::string m_reportGuid;
};

struct SForm {
    const char* ext;
    EReportSaveFileType type;
};

const SForm kForms[] = {
    {"html", eSaveHtml}, {"mht", eSaveWebArchive}, {"rtf", eSaveRtf},
    {"csv", eSaveCsv},   {"tmpro", eSaveTMPro},     {"xml", eSaveXml},
};

// Every field of every content type shown, as a user ticks them all.
void ShowEverything(CReportOptionsEx& options)
{
    CReportDisplayOptions& o = options.display;
    o.strTitle = "Host Report";
    o.transcripts = {true, true, true, true, true, true};
    o.documents = {true, true, true, true, true};
    o.pleadings = {true, true, true, true};
    o.research = {true, true, true, true, true, true, true};
    o.annotations = {true, true, true, true, true};
    auto& k = o.keyFacts;
    k.bIssues = k.bAuthor = k.bDate = k.bDescription = k.bSources = k.bUndisputed = k.bCharacters = true;
    auto& c = o.characters;
    c.bRole = c.bAddress = c.bPhone = c.bOrganization = c.bCell = c.bEmail = c.bComment = true;
    auto& s = o.summaries;
    s.bTitle = s.bDeponentName = s.bDepositionDate = s.bCaseName = s.bCaseNum = true;
    s.bBody = s.bPageLine = s.bSubject = s.bSummary = true;
    options.context.transcripts.bShowAnnotText = true;
}

// The user's steps: the case under "Local cases", Next, then Finish on the
// content page.
void AddOpenSteps(UserScript& user, const QString& caseText)
{
    user.Then("the case under Local cases, Next",
              [caseText](QWidget& modal) {
                  QTreeWidget* tree = FindTree(modal);
                  QTreeWidgetItem* parent = tree ? FindItem(*tree, QStringLiteral("Local cases")) : nullptr;
                  if (parent == nullptr)
                      return false;
                  parent->setExpanded(true);
                  QTreeWidgetItem* item = FindItem(*tree, caseText);
                  return item != nullptr && ChooseAndGoNext(modal, *tree, *item);
              })
        .Then("Finish on the content page", [](QWidget& modal) {
            if (!Shows(modal, QStringLiteral("Select the data to import from ")))
                return false;
            QAbstractButton* finish = FindButton(modal, QStringLiteral("Finish"));
            if (finish == nullptr)
                return false;
            Click(*finish);
            return true;
        });
}

bool Fails(const std::string& text)
{
    std::fprintf(stderr, "dosselhost: %s\n", text.c_str());
    return false;
}

// Each kind in each form into the folder; false when any failed.
bool MakeReports(bnd::CReportCtlr& reports, CBinderDB& db, const std::string& folder)
{
    bool all = true;
    for (const SKind& k : kKinds) {
        CReportOptionsEx options(k.kind);
        ShowEverything(options);
        reports.FillCommonOptions(&options);
        CReportFilters filters;
        filters.bAllIssuesSelected = filters.bAllAuthorsSelected = true;
        filters.bIncludeQuickHits = filters.bIncludeAnnotsWithNoIssues = true;
        filters.bIncludeDisputed = filters.bIncludeUndisputed = true;
        filters.strSearchText = k.search;
        filters.strSortKFBy = "Date";
        filters.dataGroup.SetAllNotes(true);
        EReportType builder = k.kind;
        if (!k.disabledTypes.empty()) {
            filters.dataGroup.DisableTypes(k.disabledTypes);
            builder = eReportCase;
        }
        const std::string guid =
            k.kind == eReportQuillmarkUpdate ? CitationUpdate().Run() : CBinderDB::CreateNewGuidString();
        const bool citations = k.kind == eReportQuillmarkUpdate;
        if (guid.empty() || (!citations && !reports.RunReport(builder, guid, &options, &filters))) {
            std::printf("failed %s run\n", k.name);
            all = false;
            continue;
        }
        const bool conflated = k.search[0] != '\0' && reports.ShouldConflateHits(k.search, k.kind != eReportFullTextHits);
        for (const SForm& f : kForms) {
            // A fresh set for each file: a file's run leaves the set where it ended.
            CSearchResultSetFromDB rows(&db, guid, ReportContentFilter::kNoContentFilter, conflated, false);
            const std::string path = folder + "/" + k.name + "." + f.ext;
            if (!reports.GenerateReportFile(k.kind, f.type, guid, &rows, &options, path, nullptr, false, false,
                                            nullptr)) {
                std::printf("failed %s %s\n", k.name, f.ext);
                all = false;
                continue;
            }
            std::printf("report %s %s %u %s\n", k.name, f.ext, rows.Count(), path.c_str());
        }
        (void)reports.DeleteReport(guid);  // the files are made; the rows are not needed again
    }
    return all;
}

// The excerpt of the first annotation (the first transcript's 1:3) with
// a line of report context either side, as a report's pane asks the case
// for it; printed with its line breaks as " / ".
bool PrintWidenedExcerpt(CBinderDB& db)
{
    CReportOptionsEx options(eReportAllAnnotations);
    auto& tx = options.context.transcripts;
    tx.bShowAnnotText = tx.bAddlContext = tx.bUseLines = true;
    tx.numLines = 1;
    CONTEXT_EXCERPT_PARAMS request;
    request.nContentId = 1;
    request.nDocType = 12;  // an annotation in a transcript
    request.location.Raw1 = 3 << 8;
    request.location.Raw2 = (3 << 8) | 36;
    request.pReportOptions = &options;
    request.bLineBreaks = true;
    if (!db.GetContentExcerpt(request))
        return Fails("the case made no excerpt");
    std::string text;
    for (char c : request.strText)
        text += c == '\r' ? std::string() : c == '\n' ? std::string(" / ") : std::string(1, c);
    std::printf("excerpt %s\n", text.c_str());
    return true;
}

}  // namespace

int ReportRoad(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: dosselhost --reports <project file> <folder>\n", stderr);
        return 2;
    }
    const std::string project = std::filesystem::absolute(argv[2]).string();
    const std::string folder = std::filesystem::absolute(argv[3]).string();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::string title = std::filesystem::path(project).stem().string();
    const std::string matter = "CM-7";
    SettingsStore store = SettingsStore::OfEnvironment();
    if (!store.PutString("Settings\\LocalCases\\1", "Name", title) ||
        !store.PutString("Settings\\LocalCases\\1", "Matter", matter) ||
        !store.PutString("Settings\\LocalCases\\1", "Path", project) ||
        !store.PutString("Settings\\OpenCase", "ListMode", "repos")) {
        (void)Fails("the case could not be listed in the user's settings");
        return 1;
    }

    QApplication app(argc, argv);
    UserScript user(60);
    AddOpenSteps(user, QString::fromStdString(title + "   [" + matter + "]"));
    std::unique_ptr<CCaseOpenWizard> wizard;
    const WizardOutcome outcome = RunWizard("Host Program", &user, wizard);
    CBinderDB* db = wizard ? wizard->GetOpenedDB() : nullptr;
    if (!outcome.failure.empty() || outcome.result != caseopen::kIdWizFinish || db == nullptr) {
        (void)Fails("the case did not open: " + outcome.Text());
        return 1;
    }
    std::shared_ptr<bnd::CReportCtlr> reports = bnd::GetReportController();
    if (!reports) {
        (void)Fails("the open case has no report controller");
        return 1;
    }
    // The search reports need the case's word index, built as the user's
    // rebuild builds it: through the manager registered for the case.
    const auto registry = reports->GetObjectRegistry();
    auto index = std::dynamic_pointer_cast<IWordIndexManager>(
        registry ? registry->GetRegisteredObject(ObjReg::TypeId(typeid(IWordIndexManager))) : nullptr);
    if (!index || !index->UpdateIndex(true, false, true, false)) {
        (void)Fails("the case's word index was not built");
        return 1;
    }
    const bool all = MakeReports(*reports, *db, folder) && PrintWidenedExcerpt(*db);
    // The host may hold the case's managers past its close: they must go
    // quietly afterwards.
    wizard.reset();
    index.reset();
    reports.reset();
    return all ? 0 : 1;
}

}  // namespace dosselhost
