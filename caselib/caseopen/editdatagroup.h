// The data-group editor and the group properties dialog.
//
// CEditDataGroupCtrl is the child window in which the user decides what a
// data group holds: at the left one row per content type with a
// three-state check (none, all, some), at the right the items of the
// selected type with a check box each. It edits its own copy of a group;
// callers read the result with GetGroup and store it themselves.
//
// CEditDataGroupDlg ("Data Group Properties") puts a name edit above the
// editor and refuses OK for an empty name or one its validator reports as
// taken.
//
// Texts are Windows-1252. Threads: the user-interface thread. Failures: a
// content type whose items cannot be counted makes SetGroup and the
// initialisation throw CSDException* (type 0) to the caller; failures while
// switching categories are logged.
#pragma once

#include "binderdb/binderdbmanager.h"
#include "binderdb/datagroup.h"
#include "caselib/caseopen/contentlist.h"
#include "caselib/caseopen/reposdialog.h"
#include "widgets/checklist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;

namespace ObjReg {
class CObjectRegistry;
}

namespace DataGroups {

class CEditDataGroupCtrl;

class CGroupCategoryListCtrl : public CCheckboxSelectionListCtrlEx {
public:
    explicit CGroupCategoryListCtrl(QWidget* parent = nullptr);

    void SetEditor(CEditDataGroupCtrl* editor) { m_pEditor = editor; }
    // The row showing each content type 0 to 7; -1 without one.
    std::array<int, EGroupCategory::kTypeCount> m_typeRows;
    // The first type recorded for the row; 0 when none is.
    int TypeOfRow(int row) const;

    void OnCheckChanged(int row, bool ticked);
    void OnCheckAll(bool ticked);

    void NotifySelectionChanged(int row, bool selected) override;
    void NotifyAllSelectionChanged(bool selected) override;

private:
    CEditDataGroupCtrl* m_pEditor = nullptr;
};

class CEditDataGroupCtrl : public CWnd, public CBinderDBShell {
    QV_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kIddWithGroups = 9055;
    static constexpr int kIdd = 8177;
    static constexpr int kIdcCategories = 9052;
    static constexpr int kIdcContent = 9053;
    static constexpr int kIdcGroups = 9054;
    static constexpr int kCategoryImage = 4;
    // The pictures of the category and content rows.
    static constexpr int kListBitmap = 8138;

    CEditDataGroupCtrl(std::shared_ptr<ObjReg::CObjectRegistry> registry, std::shared_ptr<IBinderDBManager> holder,
                       bool selectFirstCategory, bool groupsButton, bool groupsSelectOnly, QWidget* parent = nullptr);
    ~CEditDataGroupCtrl() override;

    virtual int GetTemplateID() const { return m_bGroupsButton ? kIddWithGroups : kIdd; }
    struct SColumnInfo {
        std::string first;
        std::string second;
        int image = 0;
        int columns = 3;
        int sortColumn = 1;
    };
    virtual SColumnInfo GetColumnInfo(int type) const;
    // A new data source of the content list for the type; null for notes.
    virtual CContentSelectionListCtrl::IDataSource* CreateDataSource(int type);
    virtual std::shared_ptr<CGroupCategoryListCtrl> CreateCategoryList();
    virtual std::shared_ptr<CContentSelectionListCtrl> CreateContentList();

    // Builds the category rows from the group's enabled types and shows the
    // first category when asked; throws as UpdateCategoryStates.
    virtual bool OnInitDialog();
    void SetGroup(const CDataGroup& group);
    // A type whose selection names all of the case's items comes back as
    // select-all, so items added later belong to the group; a type the
    // case has no items of is cleared. Key facts and notes are chosen as a
    // whole (their list stays empty).
    CDataGroup& GetGroup(bool clearDisabled);
    // The editor's group as it stands (for callers that bind its name).
    CDataGroup& Group() { return m_group; }
    int GetFolderContentCount(int type);

    void UpdateCategoryStates();
    void SetCategoryState(int type, int state);
    void OnCategorySelected(int row);
    void ShowCategory(int type);
    void OnContentCheckChanged();
    void OnCategoryChecked(int type, bool ticked);
    // Runs the data-groups dialog and edits the group chosen there.
    void OnGroups();

    CGroupCategoryListCtrl* CategoryList() const { return m_pCategories.get(); }
    CContentSelectionListCtrl* ContentList() const { return m_pContent.get(); }
    QPushButton* GroupsButton() const { return m_pGroups; }
    int ShownCategory() const { return m_nShownCategory; }
    bool IsInitialised() const { return m_bInitialised; }

protected:
    // The content list's columns follow the width.
    void resizeEvent(QResizeEvent* event) override;

private:
    CBinderDB* CaseDB();
    // The content list's check notifications.
    intptr_t OnNotify(intptr_t wParam, intptr_t lParam);
    // Column widths from the source, else from the list's ratios.
    void FitColumns();

    CDataGroup m_group;
    std::shared_ptr<CGroupCategoryListCtrl> m_pCategories;
    std::shared_ptr<CContentSelectionListCtrl> m_pContent;
    int m_nShownCategory = -1;
    bool m_bGroupsSelectOnly;
    bool m_bSelectFirstCategory;
    bool m_bGroupsButton;
    bool m_bInitialised = false;
    QPushButton* m_pGroups = nullptr;
    std::shared_ptr<ObjReg::CObjectRegistry> m_registry;
};

// Checks a group name against the other groups of the case.
class IGroupNameValidator {
public:
    virtual ~IGroupNameValidator() = default;
    virtual void SetCaseDB(CBinderDB* db) = 0;
    virtual bool IsNameAvailable(const std::string& name) = 0;
};

class CEditDataGroupDlg : public caseopen::CReposDialog, public CBinderDBShell {
    Q_OBJECT

public:
    static constexpr int kIdd = 8176;
    static constexpr int kIdcName = 9050;
    static constexpr int kIdcPlaceholder = 9051;
    static constexpr int kIdcHelp = 3;
    static constexpr int kHelpTopic = 115;

    CEditDataGroupDlg(IGroupNameValidator* validator, QWidget* parent, bool groupsSelectOnly,
                      std::shared_ptr<ObjReg::CObjectRegistry> registry, std::shared_ptr<IBinderDBManager> holder);
    ~CEditDataGroupDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

    CEditDataGroupCtrl& Editor() { return *m_pEditor; }
    QLineEdit* NameEdit() const { return m_pName; }
    QPushButton* OkButton() const { return m_pOk; }

private:
    IGroupNameValidator* m_pValidator;
    CEditDataGroupCtrl* m_pEditor;  // a child of the dialog
    QLineEdit* m_pName;
    QPushButton* m_pOk;
};

}  // namespace DataGroups
