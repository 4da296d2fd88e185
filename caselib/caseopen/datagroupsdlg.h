// The data-groups dialog ("Data Groups") and its list of groups.
//
// CManageDataGroupsDlg lists the open case's visible groups with New,
// Edit, Copy and Delete; changes stay in memory until OK hands them to the
// data-group manager (bnd::IDataGroupManager), and the group selected at
// that moment becomes the chosen group. CManageDataGroupsDlgEx is the
// picker form: the edit buttons are hidden and nothing is stored.
//
// Ownership: the list owns every listed group and those queued for
// deletion; the chosen group belongs to the dialog. Texts are
// Windows-1252. Threads: the user-interface thread.
#pragma once

#include "base/objectregistry.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/datagroup.h"
#include "caselib/caseopen/editdatagroup.h"
#include "caselib/caseopen/reposdialog.h"
#include "adapters/ui/window.h"

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace DataGroups {

class CDataGroupListCtrl : public TWnd<QTreeWidget>, public ObjReg::CObjectRegistryHint {
public:
    static constexpr int kImage = 4;

    explicit CDataGroupListCtrl(std::shared_ptr<ObjReg::CObjectRegistry> registry, QWidget* parent = nullptr);
    ~CDataGroupListCtrl() override;

    // The visible groups of the open case, by name without regard to case.
    void FillGroups();
    // Reverses the direction and sorts; the header shows the direction.
    void OnHdnItemclick();
    // A copy of the group, inserted in order and queued for saving.
    void AddGroup(const CDataGroup& group);
    // The selected row shows its group's name and is queued for saving.
    void UpdateSelectedGroup();
    // Deletions first, then saves; a failure is reported and answers false.
    bool SaveGroups();
    // The selected row goes; its group is the caller's (null without one).
    std::unique_ptr<CDataGroup> TakeSelectedGroup();
    // The selected row goes and its group is queued for deletion; a group
    // made and deleted again before OK is never stored.
    void DeleteSelectedGroup();

    CDataGroup* SelectedGroup() const;
    CDataGroup* GroupOfRow(int row) const;
    int GetSelectedRow() const;
    bool IsAscending() const { return m_bAscending; }
    const std::vector<CDataGroup*>& ToSave() const { return m_toSave; }
    size_t ToDeleteCount() const { return m_toDelete.size(); }

private:
    void InsertRow(int row, std::unique_ptr<CDataGroup> group);
    void ShowSortArrow();

    std::vector<std::unique_ptr<CDataGroup>> m_toDelete;
    std::vector<CDataGroup*> m_toSave;
    std::vector<std::unique_ptr<CDataGroup>> m_rows;  // the rows' groups
    bool m_bAscending = true;
};

class CManageDataGroupsDlg : public caseopen::CReposDialog, public IGroupNameValidator, public CBinderDBShell {
    Q_OBJECT

public:
    static constexpr int kIdd = 8175;
    static constexpr int kIdcList = 9001;
    static constexpr int kIdcNew = 3;
    static constexpr int kIdcEdit = 6;
    static constexpr int kIdcCopy = 7;
    static constexpr int kIdcDelete = 8;
    static constexpr int kIdcHelp = 9049;
    static constexpr int kHelpTopic = 205;

    CManageDataGroupsDlg(std::shared_ptr<ObjReg::CObjectRegistry> registry, std::shared_ptr<IBinderDBManager> holder,
                         QWidget* parent, bool selectOnly);
    ~CManageDataGroupsDlg() override;

    virtual bool CanManageGroups();
    bool OnInitDialog() override;
    void OnOK() override;
    void OnNew();
    void OnEdit();
    void OnCopy();
    void OnDelete();
    void OnDblClk();
    void UpdateButtons();

    void SetCaseDB(CBinderDB* db) override { (void)db; }
    bool IsNameAvailable(const std::string& name) override;

    // After OK: the chosen group (null when none was selected or the store
    // failed). The dialog keeps it.
    CDataGroup* GetChosenGroup() const { return m_pChosen.get(); }
    CDataGroupListCtrl* List() const { return m_pList; }
    QPushButton* Button(int id) const;

protected:
    // Runs the properties dialog on the group; true on OK (the group then
    // holds the result).
    bool RunProperties(CDataGroup& group, const std::string& suggestedName);

    CDataGroupListCtrl* m_pList;
    std::unique_ptr<CDataGroup> m_pChosen;
    std::string m_strFormerName;
    bool m_bSelectOnly;
    std::shared_ptr<ObjReg::CObjectRegistry> m_registry;
    std::shared_ptr<IBinderDBManager> m_holder;
};

class CManageDataGroupsDlgEx : public CManageDataGroupsDlg {
    Q_OBJECT

public:
    using CManageDataGroupsDlg::CManageDataGroupsDlg;
    bool OnInitDialog() override;
};

}  // namespace DataGroups
