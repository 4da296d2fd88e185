/*
 * Shows the items of a data source as a two-column tree view, a check box and a text, and keeps
 * their checks apart from the source. The model stores no cells: Qt asks it, it asks the list, and
 * the list asks the source or the check state of the derived class. A change of checks therefore
 * ends in RowsChanged, and a change of items in SetCount, or the view goes on showing old values.
 * An exception from the source while a cell is read or the source is set ends in OnSourceFailed,
 * which empties the list later from the event loop.
 */
#include "bundlebuild/ocr/ui/contentlist.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/window.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHeaderView>
#include <QTimer>

#include <array>

// ---------------------------------------------------------------- the view's model

// Asks the list, and through it the source, for every cell when it is
// shown; holds nothing but the row count.
class CContentSelectionModel : public QAbstractTableModel {
public:
    explicit CContentSelectionModel(CImageSelectionListCtrl& list) : QAbstractTableModel(&list), m_list(list) {}

    // A tree view also asks for the children of each row; 0 for a valid parent keeps the list
    // flat.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    // Column 0 answers with the check and column 1 with the text. Exceptions from the source stop
    // here, because Qt calls this while painting and does not support exceptions passing through
    // it; the cell is then left empty.
    QVariant data(const QModelIndex& index, int role) const override
    {
        CImageSelectionListCtrl::IDataSource* source = m_list.m_source.get();
        if (!index.isValid() || source == nullptr || index.row() >= m_count)
            return {};
        try {
            const int row = index.row();
            if (index.column() == 0 && role == Qt::CheckStateRole)
                return m_list.SyncItemCheck(row) ? Qt::Checked : Qt::Unchecked;
            if (index.column() == 1 && role == Qt::DisplayRole) {
                std::string text = source->GetItemText(row);
                if (text.size() > kContentListTextChars)
                    text.resize(kContentListTextChars);
                return ToQString(text);
            }
            // The source has one colour per cell: for column 0 it fills the background behind the
            // check box, for column 1 it colours the text.
            if ((role == Qt::ForegroundRole && index.column() != 0) ||
                (role == Qt::BackgroundRole && index.column() == 0)) {
                if (!source->HasItemColors())
                    return {};
                const uint32_t rgb = source->GetItemColor(row, index.column());
                // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
                return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
            }
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLOG_ERROR("CImageSelectionListCtrl: " + e->GetError());
            m_list.OnSourceFailed();
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
            return false;
        // SetCheck itself signals the change, for the rows and the header, so nothing is emitted
        // here.
        m_list.SetCheck(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.isValid() && index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section > 1)
            return {};
        if (role == Qt::DisplayRole)
            return ToQString(m_captions[size_t(section)]);
        if (role == Qt::CheckStateRole && section == 0) {
            switch (m_list.GetHeaderCheckState()) {
            case 0: return Qt::Checked;
            case 1: return Qt::Unchecked;
            default: return Qt::PartiallyChecked;
            }
        }
        return {};
    }

    // The reset makes the view drop its selection and current row, even if the count stays the
    // same. A negative count becomes 0.
    void SetCount(int count)
    {
        beginResetModel();
        m_count = std::max(count, 0);
        endResetModel();
    }
    int Count() const { return m_count; }
    // Signals all rows and the header together, since one check can change the header's state as
    // well. An empty list has no valid first and last index, so only the header is signalled.
    void RowsChanged()
    {
        if (m_count > 0)
            emit dataChanged(index(0, 0), index(m_count - 1, 1));
        emit headerDataChanged(Qt::Horizontal, 0, 1);
    }
    // The column is not tested here and must be 0 or 1.
    void SetCaption(int column, std::string caption)
    {
        m_captions[size_t(column)] = std::move(caption);
        emit headerDataChanged(Qt::Horizontal, column, column);
    }
    const std::string& Caption(int column) const { return m_captions[size_t(column)]; }

private:
    CImageSelectionListCtrl& m_list;
    int m_count = 0;
    std::array<std::string, 2> m_captions;
};

// ---------------------------------------------------------------- the list

CImageSelectionListCtrl::CImageSelectionListCtrl(QWidget* parent) : QTreeView(parent)
{
    // The model takes the list as its QObject parent and is deleted with it.
    m_model = new CContentSelectionModel(*this);
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(true);
}

CImageSelectionListCtrl::~CImageSelectionListCtrl()
{
    // The view asks nothing of a source that is gone.
    setModel(nullptr);
    m_source.reset();
}

void CImageSelectionListCtrl::SetDataSource(std::unique_ptr<IDataSource> source)
{
    m_source = std::move(source);
    int count = 0;
    if (m_source) {
        try {
            count = m_source->Refresh();
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLOG_ERROR("CImageSelectionListCtrl::SetDataSource: " + e->GetError());
            OnSourceFailed();
            return;
        }
    }
    m_model->SetCount(count);
}

// -1 means there is no source, which tells it apart from a source with 0 items.
int CImageSelectionListCtrl::GetSourceItemCount() const
{
    return m_source ? m_source->GetCount() : -1;
}

CContentId CImageSelectionListCtrl::GetItemId(int index) const
{
    return m_source ? m_source->GetItemId(index) : CContentId(0, std::string());
}

void CImageSelectionListCtrl::SetColumnCaption(int column, const std::string& caption)
{
    if (column == 0 || column == 1)
        m_model->SetCaption(column, caption);
}

std::string CImageSelectionListCtrl::GetColumnCaption(int column) const
{
    return column == 0 || column == 1 ? m_model->Caption(column) : std::string();
}

int CImageSelectionListCtrl::GetItemCount() const
{
    return m_model->Count();
}

// Goes through the model, so the text is cut to kContentListTextChars as on screen, and a row out
// of range gives an empty string.
std::string CImageSelectionListCtrl::GetItemText(int row) const
{
    return FromQString(m_model->data(m_model->index(row, 1), Qt::DisplayRole).toString());
}

bool CImageSelectionListCtrl::GetCheck(int row) const
{
    return m_model->data(m_model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CImageSelectionListCtrl::SetCheck(int row, bool checked)
{
    if (row < 0 || row >= m_model->Count())
        return;
    SetItemChecked(row, checked);
    m_model->RowsChanged();
}

void CImageSelectionListCtrl::CheckAll(bool checked)
{
    CheckAllItems(checked);
    m_model->RowsChanged();
}

int CImageSelectionListCtrl::GetHeaderCheckState() const
{
    // If both tests hold, the header shows unchecked, as this one comes first.
    if (AreNoneChecked())
        return 1;
    if (AreAllChecked())
        return 0;
    return 2;
}

uint32_t CImageSelectionListCtrl::GetItemColor(int row, int column) const
{
    return m_source && m_source->HasItemColors() ? m_source->GetItemColor(row, column) : 0;
}

// Takes the source's present count without calling Refresh, so the source must have updated its
// items before. The parent is told by a posted message and handles it after this call has
// returned.
void CImageSelectionListCtrl::OnDataChanged()
{
    m_model->SetCount(m_source ? m_source->GetCount() : 0);
    viewport()->update();
    if (auto* parent = dynamic_cast<CWindow*>(parentWidget()))
        PostMessage(parent, kContentListChangedMessage, 0, 0);
}

void CImageSelectionListCtrl::ClearSelection()
{
    clearSelection();
}

void CImageSelectionListCtrl::SelectItem(int index)
{
    if (index < 0 || index >= m_model->Count())
        return;
    const QModelIndex item = m_model->index(index, 0);
    // Adds the row to the selection; rows selected earlier stay so unless ClearSelection is called
    // first.
    selectionModel()->select(item, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection just made.
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::NoUpdate);
    scrollTo(item, QAbstractItemView::EnsureVisible);
}

void CImageSelectionListCtrl::OnSourceFailed()
{
    // Not while the view is asking for a cell: the rows go and the box
    // shows once it has finished.
    if (m_failurePosted)
        return;
    // One repaint can fail for many cells. The flag is held until the box is closed, so they lead
    // to a single box.
    m_failurePosted = true;
    QTimer::singleShot(0, this, [this] {
        // The rows go before the box opens, so repaints behind it ask the source for no more
        // cells.
        m_model->SetCount(0);
        std::unique_ptr<QMessageBox> box = CreateReportBox(kContentListExceptionText, kMbOk | kMbIconExclamation, this);
        RunModal(*box);
        m_failurePosted = false;
    });
}

// ---------------------------------------------------------------- image exhibits

namespace {

// Looked up anew on each call, so no pointer to a bundle is held between calls. Null if there is
// no manager or no current bundle.
CPubBundle* OpenBundle()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager ? manager->FindCurrentBundle() : nullptr;
}

}  // namespace

// Keeps just the ids of the image exhibits; names are read when a row is drawn. With a sink, each
// exhibit's bOCR flag becomes its check.
int CImageSelectionListCtrl::CImageContentDataSource::Refresh(COCRSelectionState* sink)
{
    m_items.clear();
    CPubBundle* bundle = OpenBundle();
    if (bundle == nullptr)
        return 0;
    for (const auto& [guid, exhibit] : bundle->GetExhibits()) {
        if (!exhibit.IsImage())
            continue;
        COCRId id(CContentId(0, exhibit.strGuid));
        if (sink != nullptr)
            sink->SetChecked(id, exhibit.bOCR);
        // The id is moved away here, so the sink has to be served first.
        m_items.push_back(std::move(id));
    }
    return int(m_items.size());
}

std::string CImageSelectionListCtrl::CImageContentDataSource::GetItemText(int index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return {};
    CPubBundle* bundle = OpenBundle();
    CPubBundleExhibit exhibit;
    if (bundle == nullptr || !bundle->GetExhibit(m_items[size_t(index)].GetContentId(), exhibit))
        return {};
    std::string text = exhibit.strExhibitName;
    // A title equal to the name is not repeated: "Plan" and "Plan" give "Plan", "Plan" and "Site"
    // give "Plan Site".
    if (exhibit.strExhibitTitle != text)
        text += " " + exhibit.strExhibitTitle;
    return text;
}

CContentId CImageSelectionListCtrl::CImageContentDataSource::GetItemId(int index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return CContentId(0, std::string());
    return m_items[size_t(index)].GetContentId();
}

// ---------------------------------------------------------------- the OCR list

bool COCRContentSelectionListCtrl::SyncItemCheck(int row) const
{
    // Checks are kept by the item's OCR id, not by row, so they stay with their item when rows
    // move.
    IDataSource* source = GetDataSource();
    return source != nullptr && m_state.IsChecked(source->GetOCRId(row));
}

void COCRContentSelectionListCtrl::SetItemChecked(int row, bool checked)
{
    if (IDataSource* source = GetDataSource())
        m_state.SetChecked(source->GetOCRId(row), checked);
}

void COCRContentSelectionListCtrl::CheckAllItems(bool checked)
{
    if (checked)
        m_state.SelectAll();
    else
        m_state.SelectNone();
}

bool COCRContentSelectionListCtrl::AreNoneChecked() const
{
    // The row count is passed as the total, so the answer depends on the model's count being up to
    // date.
    return m_state.NoneSelected(size_t(std::max(GetItemCount(), 0)));
}

bool COCRContentSelectionListCtrl::AreAllChecked() const
{
    return m_state.AllSelected(size_t(std::max(GetItemCount(), 0)));
}
