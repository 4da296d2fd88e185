// The clip pane: below the video pane in the Transcripts panel, the user's
// clips of the transcript whose video plays.
//
// From top to bottom: a caption bar whose one node "Video Clips  " shows or
// hides the rest, the toolbar (New Clip, Properties, Remove Clip, Play Clip,
// Save As) and the clip list (columns Location and Description, sortable;
// one CReportMediaListItem per clip). The pane keeps the latest selection
// that the transcript view announces for its own transcript (selections of
// other transcripts' tabs are not taken), owns its own copy of the
// transcript's synchronisation data, and carries out the clip commands.
//
// The clips live in the settings (video/cliparchiver.h): loaded when the
// pane is created, and stored after every add, edit and remove, each change
// whole or not at all. A change the store does not take stays in the list,
// the user is told once, and the next change (or the pane's end) writes
// the whole list again. A store that could not be read is not written by
// the pane at all, so that clips it holds are never lost to a list that
// lacks them. Sorting the list changes only what is shown; the
// store keeps the order the clips were made in.
//
// Commands reach the pane from its toolbar and along the panel's route. The
// two it shares with the program's menus (Properties and Save As)
// it takes from the route only while the keyboard focus is inside the pane,
// so that the frame's Properties and the transcript's Save As keep working
// while a video is open.
//
// Messages go through the program's message boxes (util/messagebox.h) and
// dialogs through RunModal, where tests script them.
//
// Ownership: the panel owns the pane; the pane owns its parts and each row
// its clip. Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/window.h"
#include "util/eventbus.h"
#include "video/historicalvideodoc.h"
#include "video/ui/panecaption.h"
#include "video/videoclipforui.h"

#include <QTreeWidget>

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class CMediaClipPane;

// The caption bar: one node, "Video Clips  ", whose expansion shows the
// toolbar and the list.
class CMediaClipHeader : public CPaneCaptionBar {
public:
    // Non-zero on success.
    int Create(QWidget* parent, unsigned id = 0);
};

// The five buttons. Their commands run through the router the pane gives.
class CMediaClipCmdToolBar : public CToolBar, private CEventProducer {
public:
    CMediaClipCmdToolBar();
    std::string ProducerName() const override { return "CMediaClipCmdToolBar"; }
    // Non-zero on success.
    int Create(QWidget* parent);
    QAction* GetButton(int id) const;
    // The height the bar takes when docked across a width.
    int HeightForWidth(int width) const;

private:
    std::vector<QAction*> m_buttons;
};

// One row of the clip list: owns its clip; the two cells show the clip's
// location text and description.
class CReportMediaListItem : public QTreeWidgetItem {
public:
    CReportMediaListItem();
    ~CReportMediaListItem() override;

    // Takes the clip and fills both cells from it.
    void SetClip(std::unique_ptr<CVideoClipForUI> clip);
    // Clears both cells and deletes the clip.
    void ReleaseClip();
    void RefreshDescription(const CVideoClipForUI& clip);
    void RefreshFromClip(const CVideoClipForUI& clip);
    CVideoClipForUI* GetClip() const { return m_pClip.get(); }

    // The Location column sorts by position in the transcript, the
    // Description column by its text.
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    std::unique_ptr<CVideoClipForUI> m_pClip;
};

// The list's colours: the bar colour for the header, the caption line's
// colour for the selection.
struct CPubXTPReportPaintManager {
    static void Apply(QTreeWidget& list);
};

// The list window (child id 1025).
class CMediaClipList : public TWnd<QTreeWidget> {
public:
    CMediaClipList();
    // The rows in the order shown.
    std::vector<CReportMediaListItem*> Rows() const;
};

// "Create Video Clip" / "Edit Video Clip": the description of a clip.
class CCreateClipDialog : public CDialog {
public:
    explicit CCreateClipDialog(QWidget* parent = nullptr);

    // Caption "%s: %d:%d - %d:%d" of the title and the range's start page,
    // start line, end page and end line (as stored in the range); the
    // description as given.
    void SetClipInfo(const CTranscriptRange& range, const std::string& description, bool create);
    // Shows the caption, the description selected whole; then runs the
    // dialog. QDialog::Accepted takes the entered description.
    int DoModal();
    void OnInitDialog();
    const std::string& GetDescription() const { return m_strDescription; }
    const std::string& GetCaption() const { return m_strCaption; }
    QLineEdit* GetEdit() const { return m_pEdit; }

private:
    std::string m_strCaption;
    std::string m_strDescription;
    QLineEdit* m_pEdit = nullptr;
};

class CMediaClipPane : public CWnd, public CEventConsumer, public CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    CMediaClipPane();
    ~CMediaClipPane() override;
    std::string ConsumerName() const override { return "CMediaClipPane"; }
    std::string ProducerName() const override { return "CMediaClipPane"; }

    // Keeps the transcript and opens its synchronisation document; false
    // when that does not read. Called again for another transcript on a
    // pane already made, the list takes that transcript's clips.
    bool Init(CContentId id);
    // The window and its parts, then the stored clips; false when a part
    // cannot be made.
    bool Create(QWidget* parent, unsigned id = 0);

    // 29 collapsed; else (3 * width) / 4 + 30 + the toolbar's height; 0
    // before the list exists.
    int GetDesiredHeight(int width, int height) const;
    void Layout(int width, int height);
    void OnVideoVisibleChanged(bool visible);
    // Caption bar, toolbar, list, then the pane's own commands (see the top
    // of this file for the two shared ones).
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool HasCommandHandler(int id) const override;
    void Consume(CDrxEvent* event) override;

    // The list from the store (no store write).
    void LoadClips();
    // The whole list to the store; false when it was not stored.
    [[nodiscard]] bool SaveClips();
    // A new clip, stored at once; the list gets the focus, no row stays
    // selected.
    void AddClip(const CTranscriptRange& clipRange, const CTranscriptRange& displayRange,
                 const std::string& description);
    // The selected rows' own clips, in the order of the selection.
    std::vector<CVideoClipForUI*> GetSelectedClips() const;
    void DeselectAll();
    void SetCurrentVideoPath(const std::string& path) { m_strVideoPath = path; }
    const std::string& GetCurrentVideoPath() const { return m_strVideoPath; }

    // The commands.
    void OnNewClip();
    void OnEditClip();
    void OnRemoveClip();
    void OnPlayClip();
    void OnSaveAs();
    void OnUpdateNewClip(CCmdUI& ui);
    void OnUpdateEditClip(CCmdUI& ui);
    void OnUpdateRemoveClip(CCmdUI& ui);
    void OnUpdatePlayClip(CCmdUI& ui);
    void OnUpdateSaveAs(CCmdUI& ui);
    // The list's clicks: one selected clip selects its lines; a double
    // click on a row plays it.
    void OnListClick();
    void OnListDoubleClick(int row, int column);
    // Sends the play event for the range with the pane's transcript.
    void PlayVideo(int32_t beginPage, int32_t beginLine, int32_t beginColumn, int32_t endPage, int32_t endLine,
                   int32_t endColumn);
    // Gives every selected clip the description and stores it.
    void ApplyDescription(const std::string& description);
    void RefreshRow(const CVideoClipForUI* clip);

    // Copies of the clips in store order.
    std::vector<CVideoClipForUI> GetClips() const;
    boost::signals2::signal<void(bool)>& GetVisibilitySignal() { return m_visibilitySignal; }
    const CHistoricalVideoDocument& GetDocument() const { return m_document; }
    const CContentId& GetTranscript() const { return m_contentId; }
    const CTranscriptRange& GetSelectionRange() const { return m_selectionRange; }
    const CTranscriptRange& GetDisplayRange() const { return m_displayRange; }
    CMediaClipHeader* GetHeader() const { return m_pHeader; }
    CMediaClipCmdToolBar* GetToolBar() const { return m_pToolBar; }
    CMediaClipList* GetList() const { return m_pList; }
    bool IsExpanded() const { return m_bExpanded; }
    // The toolbar's update pass (run when idle).
    void UpdateControls();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void OnPaint(QPainter& painter) override;

private:
    class CToolBarTarget;

    void AppendRow(const CVideoClipForUI& clip);
    void SendClipSelection(const CTranscriptRange& range);
    // Stores a change: the rows from first on and the keys up to
    // storedCount, or the whole list when the store is out of step.
    void StoreRows(size_t first, size_t storedCount);
    void StoreRemovals(const std::vector<size_t>& removed, size_t storedCount);
    void StoreDescriptions(const std::vector<size_t>& indices);
    void StoreWhole();
    void AfterStore(bool stored);
    size_t StoreIndexOf(const CVideoClipForUI* clip) const;
    bool FocusInside() const;

    boost::signals2::signal<void(bool)> m_visibilitySignal;
    CTranscriptRange m_selectionRange;
    CTranscriptRange m_displayRange;
    CContentId m_contentId;
    CHistoricalVideoDocument m_document;
    CMediaClipHeader* m_pHeader = nullptr;
    CMediaClipList* m_pList = nullptr;
    CMediaClipCmdToolBar* m_pToolBar = nullptr;
    bool m_bExpanded = false;
    boost::signals2::connection m_headerConnection;
    std::string m_strVideoPath;
    // The rows in the order of the store.
    std::vector<CReportMediaListItem*> m_records;
    // The list came from the store: only then do changes and the pane's end
    // write it.
    bool m_bLoaded = false;
    // The store holds what the list holds (no change failed since).
    bool m_bStoreInStep = true;
    bool m_bStoreFailureShown = false;
    std::unique_ptr<CToolBarTarget> m_pToolBarTarget;
    CCommandRouter m_toolBarRouter;
};
