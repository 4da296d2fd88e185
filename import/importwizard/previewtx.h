// The transcript preview of the import wizard's confirmation pages: a framed
// pane whose white header strip tells which pages are in view, the first
// page number and the lines per page, over the transcript display control in
// its preview variant.
//
// CPreviewTxFrame is the framed static (control 1379 of a confirmation
// page); the page sets its two numbers, the preview control the visible
// range. CPreviewTX is the display control drawn as the main program's
// transcript view draws it (the same line height, timestamps in the margin)
// but without a page-number column; it reports its visible pages to the
// frame, which it does not own.
//
// Threads: the user-interface thread.
#pragma once

#include "txcontrol/txui.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class CTXOptions;

// The pane's strings (resource numbers beside them).
inline constexpr const char* kPreviewPageText = "Page: %1";          // 62
inline constexpr const char* kPreviewPagesText = "Pages: %1-%2";     // 63
inline constexpr const char* kPreviewLinesText = "Lines/Page: %1";   // 71
inline constexpr const char* kPreviewFirstText = "First Page: %1";   // 73

// Height of the header strip in pixels; the preview control sits below it.
inline constexpr int kPreviewHeaderHeight = 20;

class CPreviewTxFrame : public QFrame {
    Q_OBJECT
public:
    explicit CPreviewTxFrame(QWidget* parent = nullptr);
    ~CPreviewTxFrame() override;

    // The numbers of the header's centre and right texts (repainted).
    void SetFirstPageNumber(int32_t number);
    void SetLinesPerPage(int32_t lines);
    // The pages in view: stores both and repaints the header strip only.
    void SetVisibleRange(int32_t first, int32_t last);

    int32_t GetFirstPageNumber() const { return m_nFirstPageNumber; }
    int32_t GetLinesPerPage() const { return m_nLinesPerPage; }
    int32_t GetFirstVisiblePage() const { return m_nFirstVisiblePage; }
    int32_t GetLastVisiblePage() const { return m_nLastVisiblePage; }

    // The header's three texts as painted: left, centre and right.
    QString GetRangeText() const;
    QString GetFirstPageText() const;
    QString GetLinesText() const;

    // The client rectangle (inside the static edge), in this widget's
    // coordinates; the header strip is its top kPreviewHeaderHeight pixels.
    QRect GetClientRect() const { return contentsRect(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The top height pixels of the client area.
    QRect HeaderRect(int height) const;

    int32_t m_nFirstPageNumber = 0;
    int32_t m_nLinesPerPage = 0;
    int32_t m_nFirstVisiblePage = 0;
    int32_t m_nLastVisiblePage = 0;
};

class CPreviewTX : public CTranscriptUI {
public:
    // New display options with their defaults, shared with the base
    // control; frame: where the visible range goes (not owned, may go first).
    explicit CPreviewTX(CPreviewTxFrame* frame);
    ~CPreviewTX() override;

    const std::shared_ptr<CTXOptions>& GetPreviewOptions() const { return m_previewOptions; }
    CPreviewTxFrame* GetFrame() const { return m_frame; }

    // Passes the first and last visible page to the frame.
    void OnVisiblePagesChanged() override;
    // Timestamps stay in the margin, as in the main program's view.
    bool IsTimestampOwnRow() override { return false; }
    // No page-number column.
    int GetPageNumberDigits() override { return 0; }
    // The main program's view's fonts, so n lines are as high as there.
    void CreateFonts(int zoom) override;

private:
    std::shared_ptr<CTXOptions> m_previewOptions;
    QPointer<CPreviewTxFrame> m_frame;
};
