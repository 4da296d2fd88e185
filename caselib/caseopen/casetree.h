// CCaseTreeCtrl: the tree in which the user picks a case. It lists the
// repositories of the repository manager and their cases in one of four
// orders (CCaseOpenDlgSettings::ESortMode), each with an image by its kind
// and state and a tooltip with the server or path. A double-click on a case
// asks the parent for its OK command (OkCommand). The limited form lists
// only a given set of cases with three-state check boxes.
//
// Every item carries a record (kind and object); the objects belong to the
// repository manager, which outlives the tree.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "caselib/caseopen/caseopensettings.h"

#include <QIcon>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NGRepos {
class CCase;
class CRepository;
}  // namespace NGRepos

namespace caseopen {

// The six images of the tree, in their strip order.
class CReposTreeIconRef {
public:
    enum EImage : int {
        eServerRepository = 0,
        eLocalRepository = 1,
        eOfflineCase = 2,
        eNetworkCase = 3,
        eLocalCase = 4,
        eRemoteAccessRepository = 5,
        eImageCount = 6,
    };
    // 16 by 16 pixels each; false when they cannot be drawn.
    bool Create();
    bool IsCreated() const { return !m_images.empty(); }
    QIcon Image(int index) const;

private:
    std::vector<QIcon> m_images;
};

class CCaseTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    enum EItemKind : int32_t { eRepositoryItem = 0, eCaseItem = 1 };
    // Check states (state images): none, unchecked, checked, mixed.
    enum ECheck : int { eNoCheck = 0, eUnchecked = 1, eChecked = 2, eMixed = 3 };

    struct SItemData {
        int32_t kind;
        void* object;  // NGRepos::CRepository* or NGRepos::CCase*
    };

    explicit CCaseTreeCtrl(QWidget* parent = nullptr);
    ~CCaseTreeCtrl() override;

    bool CreateImageList();
    // Image 4 (a case of the local repository); empty before CreateImageList.
    QIcon GetPageIcon() const;

    // The one fill: the mode is kept, every record freed, the items made
    // anew and sorted.
    void Refill(CCaseOpenDlgSettings::ESortMode mode, bool keepMarks);
    CCaseOpenDlgSettings::ESortMode GetSortMode() const { return m_sortMode; }

    const SItemData* GetSelectedItemData() const;
    NGRepos::CCase* GetSelectedCase() const;
    // The selected case's path (its offline path for an offline case), or
    // an empty text.
    std::string GetSelectedCasePath() const;

    // The limited form: 1 or 2 lists the available cases with check boxes
    // (0, the full list, at construction).
    void SetListKind(int kind) { m_listKind = kind; }
    int GetListKind() const { return m_listKind; }
    // Not owned; must outlive the tree's fills.
    void SetAvailableCases(const std::vector<NGRepos::CCase*>* cases) { m_availableCases = cases; }

    QTreeWidgetItem* InsertReposItem(NGRepos::CRepository* repository);
    void FillCaseList();
    void FillLimitedCaseList(bool keepMarks);
    void UpdateCheckFromChilren(QTreeWidgetItem* item);
    void OnCheckChanged(QTreeWidgetItem* item);
    // Checked becomes unchecked, anything else checked (with check boxes
    // only).
    void ToggleCheck(QTreeWidgetItem* item);
    int GetItemCheck(const QTreeWidgetItem* item) const;
    void SetItemCheck(QTreeWidgetItem* item, int state);

    static const SItemData* ItemData(const QTreeWidgetItem* item);
    // The image index an item was given.
    static int ItemImage(const QTreeWidgetItem* item);
    // The tooltip of an item: a repository's server, a case's location.
    static std::string GetTooltipText(const SItemData& data);
    // The case comparison of the sorted lists (ascending).
    static bool CaseLess(const NGRepos::CCase* first, const NGRepos::CCase* second, bool byMatter);

    // Whether the local case server instance is there (binderdb's answer
    // unless replaced; tests replace it).
    using InstanceCheck = std::function<bool()>;
    static InstanceCheck SetLocalInstanceCheck(InstanceCheck check);

signals:
    // A double-click on a case: the parent's OK command.
    void OkCommand();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ClearItems();
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const std::string& text, int image, int32_t kind,
                                void* object);
    void SortItems();
    bool HasCheckBoxes() const { return m_listKind != 0; }
    bool IsFullRow() const { return m_sortMode != CCaseOpenDlgSettings::ecRepos; }
    // The root item of the repository, made when it is not there.
    QTreeWidgetItem* FindOrInsertReposItem(NGRepos::CRepository* repository);

    CReposTreeIconRef m_images;
    CCaseOpenDlgSettings::ESortMode m_sortMode = CCaseOpenDlgSettings::ecAlpha;
    const std::vector<NGRepos::CCase*>* m_availableCases = nullptr;
    int m_listKind = 0;
    std::vector<std::unique_ptr<SItemData>> m_records;
};

}  // namespace caseopen
