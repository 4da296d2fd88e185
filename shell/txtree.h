// CTxNavTreeCtrl: the navigation tree of the Transcripts panel. Its root
// entries are the transcripts of the open bundle, one CRootTxTreeItem each;
// what lies below a transcript (its exhibits folder and the links) the
// items fill themselves when expanded.
//
// The tree keeps its roots in step with the bundle: the pane loads every
// transcript when a bundle is opened (LoadTranscripts), the tree empties
// itself when the bundle closes, and it adds, removes, re-captions and
// selects single transcripts when the bundle manager (25000/9, 11, 16) or
// the transcript controller (8600/12, 16, 21) announces a change. A new
// transcript goes straight to its place in the current order, a
// re-captioned one is re-sorted with the others (forced), and the touched
// entry is selected; transcripts are found by id through the tree's index.
//
// The transcript commands of the menus go to the command target (the drop
// target, else the selected entry) while the tree has the focus.
//
// Ownership: the tree owns every item; removing an entry deletes the
// objects of the entry and of everything below it.
//
// Threads: the user-interface thread.
#pragma once

#include "shell/navtree.h"
#include "shell/txtreeitems.h"

#include <memory>

class CTxNavTreeCtrl : public CNavTreeCtrl {
public:
    explicit CTxNavTreeCtrl(QWidget* parent = nullptr);
    ~CTxNavTreeCtrl() override;

    std::string ConsumerName() const override { return "CTxNavTreeCtrl"; }

    // Fills the roots from the open bundle's transcripts, each with a
    // placeholder child, and sorts them (forced). Nothing unless the
    // bundle holds its document and is loaded.
    virtual void LoadTranscripts();
    // The root entry of any item class whose content id matches; null when
    // none does.
    virtual HTREEITEM FindTranscriptItem(const CContentId& id);
    // A new item for the transcript, not yet inserted; the tree owns it
    // once it is.
    virtual NavTreeItems::CTxTreeItem* CreateTranscriptItem(const CContentId& id);

    void OnBundleClosing() override;
    void Consume(CDrxEvent* event) override;

    void HandleBundleMgrEvent(const CPubBundleEvent& event);
    void HandleTxUIEvent(CDrxEvent* event);

    // The transcript command ids the tree routes to its items.
    static bool IsTranscriptCommand(int id);

protected:
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool HasCommandHandler(int id) const override;

private:
    // Inserts a new root for the transcript, gives it a placeholder, sorts
    // the roots and selects it.
    void InsertTranscript(const CContentId& id, const std::string& title, const COleDateTime& date, bool video,
                          bool isSigned);
    // Deletes the objects of the entry and below it, then the entry.
    void RemoveTranscript(const CContentId& id);
    // Opens the item as its double click would.
    void OpenItem(HTREEITEM item);
};
