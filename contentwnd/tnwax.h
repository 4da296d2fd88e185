// The interface that the program's content windows share (the native
// document window, the image views, the transcript control and the print
// handlers built on them): the frame and the word index drive a content
// window through it (paging, zoom, copy, moving to a location) without
// knowing what the window shows.
//
// Each window gets a process-wide number at construction (1000 for the
// first, then one more for each; never reused) and an identity object with
// zero fields, and holds an empty notification sink until its host sets one.
// Sizing and hiding are the base's own; every other operation belongs to the
// implementing window. An operation a kind of window has no use for raises
// the application exception through RaiseNotImplemented.
//
// Threads: the user-interface thread (the counter is not locked).
#pragma once

#include "base/sdexception.h"
#include "transcript/icontentlocation.h"

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace TnwAx {

// What a content window tells its host about the selection. Calls come on
// the user-interface thread, from inside the window's own operations.
class ITnwAxNotificationSink {
public:
    virtual ~ITnwAxNotificationSink() = default;
    // A selection was made or changed.
    virtual void OnSelectionMade() = 0;
    // The selection was cleared.
    virtual void OnSelectionCleared() = 0;
    // The selection was copied to the clipboard.
    virtual void OnSelectionCopied() = 0;
    // The page the window shows changed (1-based); windows without pages
    // never call it.
    virtual void OnPageChanged(uint32_t /*page*/) {}
};

// The identity every window base carries. The base gives its fields no
// meaning; they stay 0 unless the implementing window sets them.
class CTnwAxId {
public:
    virtual ~CTnwAxId() = default;

    uint32_t m_dwValue1 = 0;
    uint32_t m_dwValue2 = 0;
    uint32_t m_dwValue3 = 0;
};

class ITnwAxWindowBase {
public:
    // The text the not-implemented operations raise.
    static constexpr const char* kNotImplemented = "This method is not implemented for this content type.";

    ITnwAxWindowBase() : m_windowNumber(++WindowCounter()) {}
    ITnwAxWindowBase(const ITnwAxWindowBase&) = delete;
    ITnwAxWindowBase& operator=(const ITnwAxWindowBase&) = delete;
    virtual ~ITnwAxWindowBase() { m_sink.reset(); }

    // --- virtual operations, in slot order ---

    // The implementing window; null before it exists.
    virtual QWidget* GetHwnd() = 0;

    // Places the window at (0, 0) of its parent with the rectangle's size,
    // on top of its siblings, and shows it. The rectangle is Qt's: a Win32
    // (left, top, right, bottom) arrives as QRect(left, top, right - left,
    // bottom - top). Nothing without a window.
    virtual void Resize(const QRect& rect)
    {
        if (QWidget* window = GetHwnd()) {
            window->setGeometry(0, 0, rect.width(), rect.height());
            window->raise();
            window->show();
        }
    }
    virtual void Hide()
    {
        if (QWidget* window = GetHwnd())
            window->hide();
    }

    virtual void ScrollToAnnotation(int32_t annotation) = 0;
    virtual void ScrollToExhibitLink() = 0;
    virtual void ScrollTo(const std::shared_ptr<IContentLocation>& location) = 0;
    virtual void PrevPage() = 0;
    virtual void NextPage() = 0;
    virtual void PrevReportItem() = 0;
    virtual void NextReportItem() = 0;
    virtual void FitToWidth() = 0;
    virtual void FitToHeight() = 0;
    // The natural size (zoom 1.0 where the window zooms by scale).
    virtual void ActualSize() = 0;
    virtual void Zoom(float factor) = 0;
    virtual void GetZoom(float& factor) = 0;
    virtual bool HasSelection() = 0;
    virtual void CopySelectionToClipboard() = 0;
    virtual void CopySelectionToClipboardWithCitation() = 0;
    virtual void CopyActiveReportItemToClipboardWithCitation() = 0;
    virtual void CopyFullReportToClipboardWithCitation() = 0;
    virtual void GetPageCount(uint32_t& count) = 0;
    // 1-based.
    virtual void GetCurrentPage(uint32_t& page) = 0;
    virtual void SetPageAt(uint32_t page) = 0;
    virtual void GetReportItems(intptr_t items) = 0;
    virtual void GetActiveReportItem(intptr_t item) = 0;
    virtual void SetActiveReportItem(intptr_t item) = 0;

    // --- not virtual ---

    uint32_t GetWindowNumber() const { return m_windowNumber; }
    CTnwAxId& GetId() { return m_id; }
    const CTnwAxId& GetId() const { return m_id; }
    // The host's sink, shared with it; empty until set.
    const std::shared_ptr<ITnwAxNotificationSink>& GetNotificationSink() const { return m_sink; }
    void SetNotificationSink(std::shared_ptr<ITnwAxNotificationSink> sink) { m_sink = std::move(sink); }

protected:
    // Raises the application exception of the general type with
    // kNotImplemented and the operation as details ("PrevReportItem()");
    // module names the window's source module in the exception.
    [[noreturn]] static void RaiseNotImplemented(const char* operation, const char* module)
    {
        ThrowSDExceptionFn(kSDErrorGeneral, kNotImplemented, operation, module, 0);
    }

private:
    // Starts at 999: the first window is number 1000.
    static uint32_t& WindowCounter()
    {
        static uint32_t counter = 999;
        return counter;
    }

    std::shared_ptr<ITnwAxNotificationSink> m_sink;
    uint32_t m_windowNumber;
    CTnwAxId m_id;
};

}  // namespace TnwAx
