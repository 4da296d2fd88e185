// The word-index host: the right-hand pane of a document or transcript tab
// page. It stacks the search box (20 pixels high), a 7-pixel split bar and
// the word-index control in the rest, all at the full width, and connects
// them to one content item. SetContentInfo runs once, after the page made
// its content window; until then the host has no children.
//
// The control is the word index of the item (search/ui/wordindexctl.h):
// its words and references, built from the item's file on first show.
// CViewerWordIndexWnd is the viewer's form: its control previews a
// reference's text in a tooltip, as the word-index display options say.
//
// Ownership: the host owns the control and releases its window when it
// goes; the search box and the split bar are its child windows.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/window.h"
#include "shell/contentid.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class CSimpleWordIndexControl;
class CSimpleWordList;
class CWISearchComboBox;
class CWISearchComboSplit;
class IWordIndexDisplayRequest;
class IWordIndexVTDocumentContentRequest;

class CPubWordIndexWnd : public CWnd {
public:
    static constexpr int kSearchBoxHeight = 20;
    static constexpr int kSplitHeight = 7;
    // Content kinds the pages hand on.
    static constexpr int32_t kKindTranscript = 1;
    static constexpr int32_t kKindImageDocument = 2;
    static constexpr int32_t kKindNativeDocument = 5;

    explicit CPubWordIndexWnd(QWidget* parent = nullptr);
    ~CPubWordIndexWnd() override;

    // The content item, its kind, its title, whether it is an image
    // document, the content window that shows its locations and hits, and
    // a native document's text requests (none allowed; never handed on
    // for an image document). Neither interface is owned.
    void SetContentInfo(const CContentId& id, int32_t kind, const std::string& title, bool isImage,
                        IWordIndexDisplayRequest* display, IWordIndexVTDocumentContentRequest* documentRequest);

    const CContentId& GetContentId() const { return m_contentId; }
    int32_t GetKind() const { return m_nKind; }
    const std::string& GetName() const { return m_strTitle; }
    IWordIndexDisplayRequest* GetDisplayRequest() const;
    CSimpleWordIndexControl* GetControl() const { return m_pControl.get(); }
    CWISearchComboBox* GetSearchBox() const;
    CWISearchComboSplit* GetSplitBar() const;
    // The control's word list when its first update built it, else none.
    CSimpleWordList* GetWordList() const { return m_pWordList; }
    void SetWordList(CSimpleWordList* list) { m_pWordList = list; }

    // Places the three children for a client size.
    void LayoutChildren(int cx, int cy);

protected:
    // Deletes an earlier control and makes this class's own.
    virtual void CreateWordIndexControl();
    void resizeEvent(QResizeEvent* event) override;

    std::unique_ptr<CSimpleWordIndexControl> m_pControl;

private:
    CContentId m_contentId;
    int32_t m_nKind = 0;
    std::string m_strTitle;
    QPointer<CWISearchComboBox> m_pSearchBox;
    QPointer<CWISearchComboSplit> m_pSplit;
    CSimpleWordList* m_pWordList = nullptr;
};

class CViewerWordIndexWnd : public CPubWordIndexWnd {
public:
    using CPubWordIndexWnd::CPubWordIndexWnd;

protected:
    void CreateWordIndexControl() override;
};
