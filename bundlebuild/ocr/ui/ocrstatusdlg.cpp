/*
 * Keeps the check marks of the OCR lists as a mode plus its exceptions, and runs the dialog that
 * turns those marks into two lists of flag changes. Fill loads the rows and their first checks
 * into the shared selection state, and the list control and the select buttons then change that
 * state. accept compares it with the bundle's present flags and only collects the differences. The
 * bundle itself is not written here, so the caller applies the lists after the dialog has closed.
 */
#include "bundlebuild/ocr/ui/ocrstatusdlg.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/ocr/ocrmanager.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"
#include "util/ui/widgetplacement.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- selection state

bool COCRSelectionState::IsChecked(const COCRId& id) const
{
    // With mode all and the exceptions {A2}, A1 is not found and counts as checked, while A2 is
    // found and does not. With mode none and {A1}, only A1 is checked.
    return m_all ? m_uncheckedInAll.count(id) == 0 : m_checkedInNone.count(id) != 0;
}

void COCRSelectionState::SetChecked(const COCRId& id, bool checked)
{
    if (checked) {
        if (m_all)
            m_uncheckedInAll.erase(id);
        else
            m_checkedInNone.insert(id);
    } else {
        // The mode never changes here, only its exceptions. Since these are sets, repeating the
        // same click adds nothing, and the set sizes stay usable as row counts.
        if (m_all)
            m_uncheckedInAll.insert(id);
        else
            m_checkedInNone.erase(id);
    }
}

void COCRSelectionState::SelectAll()
{
    m_all = true;
    // Both sets are emptied, as an exception left from before would count again once its mode
    // returned.
    m_checkedInNone.clear();
    m_uncheckedInAll.clear();
}

void COCRSelectionState::SelectNone()
{
    m_all = false;
    m_checkedInNone.clear();
    m_uncheckedInAll.clear();
}

bool COCRSelectionState::AllSelected(size_t rows) const
{
    // Three rows checked one by one in mode none give 3 == 3, so this is true without a switch to
    // mode all. The comparison needs a set that holds only ids of the counted rows.
    return m_all ? m_uncheckedInAll.empty() : m_checkedInNone.size() == rows;
}

bool COCRSelectionState::NoneSelected(size_t rows) const
{
    // With 0 rows in mode none, this and AllSelected are both true, so a caller that shows a
    // single state must decide which to ask first.
    return m_all ? m_uncheckedInAll.size() == rows : m_checkedInNone.empty();
}

// ---------------------------------------------------------------- dialog

namespace {

CPubBundle* CurrentBundle()
{
    // Having no manager and having no open bundle both give null, so callers test just once.
    CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager ? manager->FindCurrentBundle() : nullptr;
}

}  // namespace

COCRStatusDlg::COCRStatusDlg(QWidget* parent) : CDialog(parent)
{
    SDLOG_DEBUG("COCRStatusDlg::COCRStatusDlg(QWidget*)");
    auto* layout = new QVBoxLayout(this);
    m_list = new COCRContentSelectionListCtrl(m_state, this);
    SetControlId(m_list, kListId);
    layout->addWidget(m_list);
    auto* selectRow = new QHBoxLayout();
    m_selectAll = new QPushButton(QStringLiteral("Select &All"), this);
    SetControlId(m_selectAll, kSelectAllId);
    m_selectNone = new QPushButton(QStringLiteral("Select &None"), this);
    SetControlId(m_selectNone, kSelectNoneId);
    selectRow->addWidget(m_selectAll);
    selectRow->addWidget(m_selectNone);
    selectRow->addStretch();
    layout->addLayout(selectRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    QObject::connect(m_selectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    QObject::connect(m_selectNone, &QPushButton::clicked, this, [this] { OnSelectNone(); });

    ::RestoreWindowPlacement(*this, static_cast<QWidget*>(this));
    m_ocrManager = COCRManager::GetInstance();
    setWindowTitle(QStringLiteral("OCR Status"));
    Fill();
    if (m_ocrManager) {
        m_selectAll->setEnabled(true);
        m_selectNone->setEnabled(true);
    } else {
        // Disabling the buttons stops clicks, but OnSelectAll and OnSelectNone are public and can
        // be called directly. They test m_disabled for that case.
        m_list->setEnabled(false);
        m_disabled = true;
        m_selectAll->setEnabled(false);
        m_selectNone->setEnabled(false);
    }
}

COCRStatusDlg::~COCRStatusDlg() = default;

void COCRStatusDlg::Fill()
{
    // The rows with their OCR flags as the first checks.
    auto source = std::make_unique<CImageSelectionListCtrl::CImageContentDataSource>();
    source->Refresh(&m_state);
    m_rows.clear();
    // The ids are copied out before the source is moved into the list, as the local pointer is
    // null after that. accept walks these ids.
    for (int row = 0, count = source->GetItemCount(); row < count; ++row)
        m_rows.push_back(source->GetOCRId(row));
    m_list->SetColumnCaption(1, "Title");
    m_list->SetDataSource(std::move(source));
}

void COCRStatusDlg::SetRowChecked(int row, bool checked)
{
    m_list->SetCheck(row, checked);
}

void COCRStatusDlg::OnSelectAll()
{
    // Without an OCR manager the buttons are off and nothing may change.
    if (m_disabled)
        return;
    m_list->CheckAll(true);
    m_selectAll->setEnabled(!m_disabled);
    m_selectNone->setEnabled(!m_disabled);
}

void COCRStatusDlg::OnSelectNone()
{
    // Without an OCR manager the buttons are off and nothing may change.
    if (m_disabled)
        return;
    m_list->CheckAll(false);
    m_selectAll->setEnabled(!m_disabled);
    m_selectNone->setEnabled(!m_disabled);
}

void COCRStatusDlg::accept()
{
    SDLOG_DEBUG("virtual void COCRStatusDlg::accept()");
    if (!::SaveWindowPlacement(*this, static_cast<QWidget*>(this)))
        SDLOG_WARN("The OCR status dialog's placement was not saved.");
    // Clearing first keeps a second call from adding the same exhibits twice.
    m_turnOff.clear();
    m_turnOn.clear();
    CPubBundle* bundle = CurrentBundle();
    for (const COCRId& row : m_rows) {
        CPubBundleExhibit exhibit;
        if (bundle == nullptr || !bundle->GetExhibit(row.GetContentId(), exhibit))
            continue;
        // The flag was read from the bundle just now, not remembered from Fill. A flag that is on
        // with its row unchecked goes to m_turnOff with bOcr false, and equal values go nowhere.
        const bool checked = m_state.IsChecked(row);
        if (checked == exhibit.bOCR)
            continue;
        cui::CPubOCRStatus status;
        status.nDataType = cui::kOcrDocumentType;
        status.id = row.GetContentId();
        status.bOcr = checked;
        (checked ? m_turnOn : m_turnOff).push_back(status);
    }
    CDialog::accept();
}
