// The embedding interface that the program's document windows share: the
// frame and the word index drive a content window through it (paging, zoom,
// copy, moving to a location) without knowing what the window shows.
//
// Each object gets a per-process instance number at construction and holds
// an empty shared reference until its owner sets one. Sizing and hiding are
// the interface's own; every other operation belongs to the implementing
// window. Operations a content type does not support raise the
// application exception.
//
// Threads: the user-interface thread.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

// Where in some content a request points. Content types derive their own
// location kinds; a window acts only on the kinds it understands.
class IContentLocation {
public:
    virtual ~IContentLocation() = default;
};

// A position in a transcript: its packed transcript point (page index in
// bits 16-31, line in 8-15, column in 0-7).
class ITranscriptLocation : public IContentLocation {
public:
    virtual uint32_t GetTranscriptPoint() const = 0;
};

namespace TnwAx {

class ITnwAxWindowBase {
public:
    ITnwAxWindowBase() : m_instance(++InstanceCounter()) {}
    ITnwAxWindowBase(const ITnwAxWindowBase&) = delete;
    ITnwAxWindowBase& operator=(const ITnwAxWindowBase&) = delete;
    virtual ~ITnwAxWindowBase() { m_reference.reset(); }

    // The implementing window (null before it exists).
    virtual QWidget* GetWindowHandle() = 0;

    // Places the window at (0, 0) of its parent with the rectangle's size,
    // on top of its siblings, and shows it.
    virtual void SizeWindow(const QRect& rect)
    {
        if (QWidget* window = GetWindowHandle()) {
            window->setGeometry(0, 0, rect.width(), rect.height());
            window->raise();
            window->show();
        }
    }
    virtual void HideWindow()
    {
        if (QWidget* window = GetWindowHandle())
            window->hide();
    }

    virtual void ScrollToAnnotation(intptr_t annotation) = 0;
    virtual void ScrollToExhibitLink(intptr_t link) = 0;
    virtual void ScrollToLocation(const std::shared_ptr<IContentLocation>& location) = 0;
    virtual void PrevPage() = 0;
    virtual void NextPage() = 0;
    virtual void PrevReportItem() = 0;
    virtual void NextReportItem() = 0;
    virtual void FitToWidth() = 0;
    virtual void FitToHeight() = 0;
    virtual void Reserved() {}
    virtual void Zoom(float factor) = 0;
    virtual void GetZoom(float& factor) = 0;
    virtual bool HasSelection() = 0;
    virtual void CopySelectionToClipboard() = 0;
    virtual void CopySelectionToClipboardWithCitation() = 0;
    virtual void CopyActiveReportItemToClipboardWithCitation() = 0;
    virtual void CopyFullReportToClipboardWithCitation() = 0;
    virtual void GetPageCount(int& count) = 0;
    virtual void GetCurrentPage(int& number) = 0;
    virtual void SetPageAt(int number) = 0;
    virtual void GetReportItems(intptr_t items) = 0;
    virtual void GetActiveReportItem(intptr_t item) = 0;
    virtual void SetActiveReportItem(intptr_t item) = 0;

    int GetInstanceNumber() const { return m_instance; }
    const std::shared_ptr<void>& GetReference() const { return m_reference; }
    void SetReference(std::shared_ptr<void> reference) { m_reference = std::move(reference); }

private:
    static int& InstanceCounter()
    {
        static int counter = 0;
        return counter;
    }

    int m_instance;
    std::shared_ptr<void> m_reference;
};

}  // namespace TnwAx
