/*
 * Finishes an import run on entry and shows its result in a four-column list. OnNextEntry works on
 * the wizard's own source list: it writes what is still due, lets the host callback see the
 * records, reports refusals, calls FillList and only then empties the list. An empty strStatus
 * marks a record as accepted, and the run kind decides both what is written and where the listed
 * figures come from.
 */
#include "import/importwizard/txmultisummarypage.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "import/importwizard/core/sourcekind.h"
#include "import/importwizard/helptopics.h"
#include "import/importwizard/timeddelaybutton.h"
#include "import/importwizard/txpagerules.h"
#include "import/importwizard/txwizard.h"
#include "shellbase/helpers.h"
#include "util/guid.h"
#include "util/messagebox.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// The order of the cells must match the header labels set in InitPage.
QStringList Row(const std::string& name, int32_t firstPage, int32_t pages, int32_t linesPerPage)
{
    return {ToQString(name), QString::number(firstPage), QString::number(pages), QString::number(linesPerPage)};
}

// Run kinds whose transcript is written on entry when the run has exactly one source.
bool WritesAlone(int32_t kind)
{
    return kind == 1 || kind == 4 || kind == 5 || kind == 6 || kind == 7 || kind == 8;
}

// Run kinds that import every source on entry when the count is not one. Kinds 5 and 7 are in
// WritesAlone but not here, so with three sources they write nothing at this point.
bool WritesEach(int32_t kind) { return kind == 1 || kind == 4 || kind == 6 || kind == 8; }

}  // namespace

CTXMultiSummaryPage::CTXMultiSummaryPage(bool update) : CTXWizPage(kIddTxSummary) { m_bUpdate = update; }

CTXMultiSummaryPage::~CTXMultiSummaryPage() = default;

// Null when the page has no wizard or the wizard is of another class, so callers check the result.
CTXImportWizard* CTXMultiSummaryPage::GetTxWizard() const { return qobject_cast<CTXImportWizard*>(GetWizard()); }

bool CTXMultiSummaryPage::CreateControls()
{
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setSortingEnabled(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setFocusPolicy(Qt::StrongFocus);
    m_pList->header()->setSectionsClickable(false);
    PlaceControl(m_pList, kIdSummaryList, 12, 12, 255, 131);
    return true;
}

bool CTXMultiSummaryPage::InitPage()
{
    CTXWizPage::InitPage();
    // Setting four labels also gives the tree its four columns, so this comes before the alignment
    // and width calls that address them.
    m_pList->setHeaderLabels(
        {QStringLiteral("File"), QStringLiteral("First Page"), QStringLiteral("Pages"), QStringLiteral("Lines per Page")});
    for (int column = 0; column < 4; ++column)
        m_pList->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    // The list's client width: its viewport is laid out only when shown.
    const STXSummaryColumns widths = SummaryColumnsFor(m_pList->width() - 2 * m_pList->frameWidth());
    m_pList->setColumnWidth(0, widths.file);
    m_pList->setColumnWidth(1, widths.firstPage);
    m_pList->setColumnWidth(2, widths.pages);
    m_pList->setColumnWidth(3, widths.linesPerPage);
    if (CTXImportWizard* wizard = GetTxWizard(); wizard && wizard->IsUpdateMode()) {
        SetHeading("Update Completed");
        SetSubheading("");
    }
    return true;
}

bool CTXMultiSummaryPage::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportSummaryUpdateHelpTopic : kImportSummaryHelpTopic);
    return true;
}

bool CTXMultiSummaryPage::OnNext()
{
    // FillList takes its figures from these records on entry, so they are cleared only when the
    // page is left.
    if (CTXImportWizard* wizard = GetTxWizard())
        wizard->ClearSummaryRecords();
    return true;
}

bool CTXMultiSummaryPage::OnNextEntry()
{
    CTXImportWizard* wizard = GetTxWizard();
    if (!wizard)
        return false;
    // Next stays disabled while the run is finished. No return lies between here and the end of
    // the method, where it is enabled again.
    if (wizard->IsNextEnabled()) {
        if (CTimedDelayButton* next = wizard->GetNextButton())
            next->Enable(false);
        wizard->SetNextEnabled(false);
    }
    // The kind selects at most one of the three branches below. Kind 0 with two sources, for
    // example, writes sources[1], while FillList later lists sources[0].
    const int32_t kind = wizard->m_nRunKind;
    bool notice = true;
    // A reference, not a copy: statuses set by the writes reach the callback and FillList, and the
    // clear at the end empties the wizard's own list.
    CTxImportDataList& sources = wizard->m_sources;

    // The writes report their own failures; a record whose transcript was
    // not written carries the status that says so, and the host, which
    // copies only what was written, refuses it.
    if (sources.size() == 1 && WritesAlone(kind)) {
        // the write reports its own failure and leaves the status that the host refuses
        (void)wizard->OutputTranscript(sources[0]);
    } else if ((kind == 0 || kind == 15) && sources.size() >= 2) {
        // the write reports its own failure and leaves the status that the host refuses
        (void)wizard->OutputTranscript(sources[1]);
    } else if (sources.size() != 1 && WritesEach(kind)) {
        // Qt stacks override cursors, so this call needs its matching restore after the loop. An
        // empty source list also gets here and the loop then does nothing.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (STXImportSource& source : sources)
            // each import reports its own failure and leaves the status that the host refuses
            (void)wizard->ImportSource(source, notice, true);
        QApplication::restoreOverrideCursor();
    }

    const bool update = wizard->IsUpdateMode();
    // An update from a bundle keeps the GUID of the bundle transcript the
    // open page chose: the host replaces the bundle's record under it, and
    // the converted file's own GUID would have it remove that record.
    const bool fromBundle = !sources.empty() && !sources[0].strGuid.empty() &&
                            (sources[0].nKind == kSrcBundleXml || sources[0].nKind == kSrcUnpackedBundle);
    // Has to happen before the callback is given the list. Only the first record gets the GUID, in
    // lower case.
    if (update && !sources.empty() && !fromBundle)
        sources[0].strGuid = QVFC::ToAsciiLower(FormatGuid(wizard->m_aux.TxGuid));

    // Without a callback the outcome is false for kind 0 and true for the others; with one, its
    // nonzero result means true.
    bool outcome = kind != 0;
    if (wizard->m_pfnAddSources)
        outcome = wizard->m_pfnAddSources(static_cast<QWidget*>(wizard), wizard->m_hostUser, &sources) != 0;

    // Built after the callback, which gets the list by pointer and can change it. The "%s" keeps a
    // percent sign in a message from being read as a format.
    for (const std::string& message : SummaryRefusalMessages(sources, update, outcome))
        MessageBoxF("%s", message.c_str());

    // Must run before the list is cleared below, because it reads the same records and would show
    // no rows from an empty list.
    FillList();

    wizard->CleanUpSources();
    sources.clear();

    if (!wizard->IsNextEnabled()) {
        if (CTimedDelayButton* next = wizard->GetNextButton())
            next->Enable(true);
        wizard->SetNextEnabled(true);
    }
    return true;
}

void CTXMultiSummaryPage::FillList()
{
    // Not checked for null here: OnNextEntry, which calls this, has already returned if there is
    // no wizard.
    CTXImportWizard* wizard = GetTxWizard();
    m_pList->clear();
    const CTxImportDataList& sources = wizard->m_sources;
    const int32_t kind = wizard->m_nRunKind;
    auto add = [this](const QStringList& row) {
        // Passing the tree as parent appends the row and gives the tree ownership, so clear()
        // deletes it.
        auto* item = new QTreeWidgetItem(m_pList, row);
        for (int column = 0; column < 4; ++column)
            item->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    };
    if (kind == 0) {
        if (!sources.empty() && sources[0].strStatus.empty())
            add(Row(sources[0].strFileName, sources[0].nFirstPage, sources[0].nPageCount, sources[0].nLinesPerPage));
        return;
    }
    if (kind == 2 || kind == 16) {
        for (const STXImportSource& source : sources)
            if (source.strStatus.empty() && !source.strFileName.empty())
                add(Row(source.strFileName, source.nFirstPage, source.nPageCount, source.nLinesPerPage));
        return;
    }
    // Also protects the index below: with no sources, size() - 1 would wrap to a huge value and
    // the lookup would run past the end.
    if (sources.empty())
        return;
    const std::vector<STXImportSummary> summary = wizard->GetSummary();
    for (size_t i = 0; i < summary.size(); ++i) {
        // Record i is judged by source i, or by the last source when there are fewer sources. With
        // three records and one source, the status of sources[0] decides all three rows.
        const STXImportSource& decisive = sources[std::min(i, sources.size() - 1)];
        SDLogPPDebugF("Summary record %zu: status '%s'", i, decisive.strStatus.c_str());
        if (!decisive.strStatus.empty())
            continue;
        add(Row(summary[i].strTitle, summary[i].nStartPage, summary[i].nPageCount, summary[i].nLinesPerPage));
    }
}
