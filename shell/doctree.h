// The Documents panel of the navigation pane: a sort toolbar above the tree
// of the open bundle's exhibits (CPubDocNavPanel, CDocNavTreeCtrl), one
// entry per exhibit (NavTreeItems::CRootDocumentTreeItem) captioned with its
// date and name. A double-click opens the document in a tab page; the
// entry's commands print, preview, set up pages, save, show properties and
// delete it through the print front end and the document controller.
//
// The panel loads its tree the first time it is shown after a bundle opens,
// never while hidden; the tree empties itself when the bundle closes and
// follows the document events of bundle building meanwhile.
//
// Ownership: the panel owns the toolbar and the tree; the tree owns its
// item objects. Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "shell/navtree.h"
#include "shell/txnavpane.h"
#include "util/eventbus.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>

class CSortByToolBar;
struct CNavigationPanePanel;

inline constexpr int kIdrDocumentContextMenu = 8143;
inline constexpr int kIdrViewerDocumentContextMenu = 8160;
inline constexpr int kIdDocNavPanel = AFX_IDW_PANE_FIRST + 1;

// Document commands of the main menu and the entry's menu.
namespace DocCommand {
inline constexpr int kPreviewFullSize = ID_DOC_PREVIEW_FULL;
inline constexpr int kPreviewCondensed = ID_DOC_PREVIEW_CONDENSED;
inline constexpr int kPrintFullSize = ID_DOC_PRINT_FULL;
inline constexpr int kPrintCondensed = ID_DOC_PRINT_CONDENSED;
inline constexpr int kPageSetupFullSize = ID_DOC_PAGESETUP_FULL;
inline constexpr int kPageSetupCondensed = ID_DOC_PAGESETUP_CONDENSED;
inline constexpr int kSaveAsPex = ID_SAVE_DOC_PEX;
inline constexpr int kSaveAsNative = ID_SAVE_DOC_NATIVE;
inline constexpr int kSaveAsImage = ID_SAVE_DOC_IMAGE;
inline constexpr int kProperties = ID_DOC_PROPERTIES;
inline constexpr int kDelete = ID_DOC_DELETE;
}  // namespace DocCommand

// Registers menus 8143 and 8160 unless the program registered them.
void RegisterDocumentTreeMenus();

// "%b %d, %Y", three spaces and the name; the name alone without a valid,
// non-zero date.
std::string DocumentCaption(const COleDateTime& date, const std::string& name);

namespace NavTreeItems {

class CDocTreeItem : public CTreeItem, public CEventProducer {
public:
    CDocTreeItem(CNavTreeCtrl* tree, const CContentId& id, int32_t dataType);
    ~CDocTreeItem() override;
    std::string ProducerName() const override { return "CDocTreeItem"; }

    // Stores the texts and the date, captions the entry and adds it as
    // parent's last child with the tagged-page picture.
    void InsertIntoTree(HTREEITEM parent, const std::string& name, const std::string& second,
                        const COleDateTime& date, int32_t dataType);
    // Only for an item with an entry: new values, caption again.
    void ModifyItem(const std::string& name, const COleDateTime& date, const std::string& second,
                    int32_t dataType);

    bool OnDoubleClick() override;
    int32_t OnContextCmd(uint32_t command) override;
    void UpdateCommandUI(CCmdUI& ui) override;
    int Compare(const CTreeItem& other, int32_t sortKey, bool& absolute) override;
    bool Delete(bool onlyAsk) override;
    bool ShowProperties(bool onlyAsk) override;
    int32_t GetContentNumber() override { return m_contentId.GetNumber(); }
    const CContentId* GetContentId() override { return &m_contentId; }
    std::string GetKindName() override { return "document"; }
    void UpdateText() override;

    [[nodiscard]] virtual bool SaveAsPex(bool onlyAsk) { return SaveAs(0, onlyAsk); }
    [[nodiscard]] virtual bool SaveAsNative(bool onlyAsk) { return SaveAs(1, onlyAsk); }
    [[nodiscard]] virtual bool SaveAsImage(bool onlyAsk) { return SaveAs(2, onlyAsk); }
    virtual bool PrintFullSize(bool onlyAsk) { return Print(false, onlyAsk); }
    virtual bool PrintCondensed(bool onlyAsk) { return Print(true, onlyAsk); }
    virtual bool PageSetupFullSize(bool onlyAsk) { return PageSetup(false, onlyAsk); }
    virtual bool PageSetupCondensed(bool onlyAsk) { return PageSetup(true, onlyAsk); }
    virtual bool PreviewFullSize(bool onlyAsk) { return Preview(false, onlyAsk); }
    virtual bool PreviewCondensed(bool onlyAsk) { return Preview(true, onlyAsk); }
    virtual bool IsImage() const = 0;

    const std::string& GetName() const { return m_strName; }
    const COleDateTime& GetDate() const { return m_date; }
    int32_t GetDataType() const { return m_nDataType; }

protected:
    CContentId m_contentId;
    std::string m_strName;
    std::string m_strSecond;
    COleDateTime m_date;
    int32_t m_nDataType;

private:
    [[nodiscard]] bool SaveAs(int32_t kind, bool onlyAsk);
    bool Print(bool condensed, bool onlyAsk);
    bool PageSetup(bool condensed, bool onlyAsk);
    bool Preview(bool condensed, bool onlyAsk);
    void SetPicture();
};

class CRootDocumentTreeItem : public CDocTreeItem {
public:
    using CDocTreeItem::CDocTreeItem;
    std::string ProducerName() const override { return "CRootDocumentTreeItem"; }

    int32_t GetContextMenuId() override;
    bool IsImage() const override { return m_bImage; }
    void SetImage(bool image) { m_bImage = image; }
    // InsertIntoTree at parent, then no children.
    void InsertRootItem(HTREEITEM parent, const std::string& name, const std::string& second,
                        const COleDateTime& date);

private:
    bool m_bImage = false;
};

}  // namespace NavTreeItems

class CDocNavTreeCtrl : public CNavTreeCtrl, public CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    // Mode 1 follows the bundle's document events.
    explicit CDocNavTreeCtrl(int32_t mode, QWidget* parent = nullptr);
    ~CDocNavTreeCtrl() override;
    std::string ProducerName() const override { return "CDocNavTreeCtrl"; }
    std::string ConsumerName() const override { return "CDocNavTreeCtrl"; }

    // Lists the open bundle's exhibits, sorted by the current order.
    virtual void OpenProject();
    void OnBundleClosing() override;
    void Consume(CDrxEvent* event) override;

    // The navigation pane's entry that shows this tree's panel.
    void SetPanel(CNavigationPanePanel* panel) { m_pPanel = panel; }
    CNavigationPanePanel* GetPanel() const { return m_pPanel; }
    // Whether the panel has loaded the tree (added documents wait for it).
    void SetLoaded(bool loaded) { m_bLoaded = loaded; }
    int32_t GetMode() const { return m_nMode; }

protected:
    virtual void OnItemCommand(int command);
    virtual void OnUpdateItemCommand(CCmdUI& ui);

private:
    void OnDocumentEvent(CPubBundleDocumentEvent& event);

    int32_t m_nMode;
    CNavigationPanePanel* m_pPanel = nullptr;
    bool m_bLoaded = false;
};

class CPubDocNavPanel : public CSortedTreePane, public CEventProducer, public CEventConsumer {
public:
    explicit CPubDocNavPanel(QWidget* parent = nullptr);
    ~CPubDocNavPanel() override;
    std::string ProducerName() const override { return "CPubDocNavPanel"; }
    std::string ConsumerName() const override { return "CPubDocNavPanel"; }

    // The panel window, its tree and its sort toolbar; false when the panel
    // or the tree cannot be made.
    bool Create(QWidget* parent);
    // Loads the tree once the panel is the one the navigation pane shows.
    virtual void LoadIfShown();
    void Consume(CDrxEvent* event) override;

    CDocNavTreeCtrl* GetTree() const { return m_pTree; }
    bool IsLoaded() const { return m_bLoaded; }

private:
    CDocNavTreeCtrl* m_pTree = nullptr;  // the base owns it
    int32_t m_nTreeMode = 1;
    bool m_bLoaded = false;
};
