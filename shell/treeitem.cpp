/*
 * Supplies the neutral behaviour of a tree entry for whatever an item class does not override.
 * Only two methods do more: ConfirmDelete builds its question from GetKindName, and SetHasChildren
 * changes the tree through m_pTree and m_hItem.
 */
#include "shell/treeitem.h"

#include "base/sdlogger.h"
#include "adapters/ui/messagemap.h"
#include "shell/navtree.h"
#include "util/messagebox.h"
#include "util/ui/messagebox.h"

namespace NavTreeItems {

CTreeItem::~CTreeItem() = default;

bool CTreeItem::OnClick()
{
    return true;
}

bool CTreeItem::OnSelect()
{
    return true;
}

bool CTreeItem::OnDoubleClick()
{
    return true;
}

void CTreeItem::OnExpanding(bool) {}

void CTreeItem::SetContentId(const CContentId&) {}

int32_t CTreeItem::GetContextMenuId()
{
    return -1;
}

int32_t CTreeItem::OnContextCmd(uint32_t)
{
    return 0;
}

void CTreeItem::UpdateCommandUI(CCmdUI& ui)
{
    ui.Enable(false);
}

int CTreeItem::Compare(const CTreeItem&, int32_t, bool&)
{
    // Counts all items as equal and leaves absolute as the caller set it.
    return 0;
}

bool CTreeItem::Delete(bool)
{
    return false;
}

bool CTreeItem::ShowProperties(bool)
{
    return false;
}

bool CTreeItem::CopyToClipboard(bool, bool)
{
    return false;
}

uint32_t CTreeItem::GetAnnotID()
{
    SDLOG_DEBUG("uint32_t NavTreeItems::CTreeItem::GetAnnotID()");
    return 0xFFFFFFFFu;
}

int32_t CTreeItem::GetContentNumber()
{
    return 0;
}

const CContentId* CTreeItem::GetContentId()
{
    return nullptr;
}

bool CTreeItem::ConfirmDelete()
{
    const std::string kind = GetKindName();
    // The base kind is empty, so a class that wants the question must override GetKindName.
    if (kind.empty())
        return true;
    return MessageBoxTypeF(kMbYesNo | kMbIconQuestion | kMbDefButton2, "Permanently delete the selected %s?",
                           kind.c_str()) == kIdYes;
}

std::string CTreeItem::GetKindName()
{
    SDLOG_ERROR("std::string NavTreeItems::CTreeItem::GetKindName() is not implemented");
    return {};
}

void CTreeItem::SetHasChildren(bool hasChildren)
{
    // A call made before the entry has its handle is dropped, not remembered.
    if (!m_pTree || !m_hItem)
        return;
    if (hasChildren) {
        m_pTree->Expand(m_hItem, TVE_COLLAPSE);
        m_pTree->InsertItem(std::string(), m_hItem, TVI_LAST);
        return;
    }
    HTREEITEM first = m_pTree->GetChildItem(m_hItem);
    if (!first) {
        m_pTree->SetItemState(m_hItem, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
        return;
    }
    // Item data 0 marks a placeholder, so real children need nonzero data; a first child without
    // it would be deleted here.
    if (m_pTree->GetItemData(first) != 0)
        return;
    m_pTree->DeleteItem(first);
    m_pTree->Expand(m_hItem, TVE_COLLAPSE);
}

void CTreeItem::UpdateText() {}

}  // namespace NavTreeItems
