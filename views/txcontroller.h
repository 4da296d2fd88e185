// CBaseTxUI: the program's transcript control. The raw display control
// (CTranscriptUI) with the program's behaviour in its hooks: settings from
// the process-wide transcript display options, fonts scaled with the
// screen's resolution, a tinted page margin, the search hits its window
// keeps, the lines of a playing video, the transcript's exhibit links
// (drawn and clicked through CTxExhibitLinkRenderer), the signature dialog
// on a click on a signed page, and the visible pages reported to its window.
//
// The viewer's subclass (CViewerTxUI, viewertxui.h) is the one the program
// makes.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "adapters/ui/cmdids.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"
#include "txcontrol/txui.h"

#include <QBrush>
#include <QColor>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTXFile;
class CTXOptions;
class CTxExhibitLinkRenderer;
class ITxUiCmd;
class ITranscriptSearchHitProvider;
class CTranscriptLinks;

// Menu resources of the controller's context menus and their commands.
inline constexpr int kIdrExhibitLinkContext = 8147;
inline constexpr int kIdrSelectedTextContext = 8149;
inline constexpr int kIdLinkSelection = ID_TX_LINK_SELECTION;
inline constexpr int kIdUnlink = ID_TX_UNLINK;
inline constexpr int kIdUnlinkAll = ID_TX_UNLINK_ALL;

class CBaseTxUI : public CTranscriptUI, public CEventConsumer {
public:
    // Where the exhibit links of a transcript come from (the open bundle by
    // default); tests and benches give their own.
    using LinkSource = std::function<std::shared_ptr<CTranscriptLinks>(const CContentId&)>;

    // The renderer is made over transcript and loads the links at once
    // (the scroll range's pass reads the pages anyway: see LoadLinks).
    CBaseTxUI(std::shared_ptr<CTXOptions> options, const CContentId& contentId,
              ITranscriptSearchHitProvider* hitProvider, CTXFile* transcript, ITxUiCmd* uiCmd,
              LinkSource links = {});
    ~CBaseTxUI() override;

    // --- CEventConsumer: subscribes to nothing ---
    std::string ConsumerName() const override { return "CBaseTxUI"; }

    // --- hooks of the control ---
    bool IsShowTimestamps() override;
    int GetBolding() override;
    int GetCopyNums() override;
    int GetCopyCite() override;
    void OnVisiblePagesChanged() override;
    void OnMouseSelectionDone() override;
    void OnSelectionChanged(bool byMouse) override;
    void OnSignatureClicked(int index) override;
    void OnCreated() override;
    // Forgets the margin brush (the control never calls it).
    void Reserved3() override;
    bool IsTimestampOwnRow() override { return false; }
    bool DrawMarginBackground(QPainter& dc, const QRect& margin) override;
    bool GetMarginRulePen(QColor& colour) override;
    bool OnSetCursor(const QPoint& client) override;
    int GetTextLeft(int charWidth) override;
    int GetPageNumberDigits() override;
    void CreateFonts(int zoom) override;
    bool DrawLineNumber(QPainter& dc, uint32_t page, int line, const std::string& number,
                        const std::string& timestamp, int y, const TXTextMetrics& tm) override;
    void DrawRule(QPainter& dc, uint32_t page, int line, int x, int y, const TXTextMetrics& tm, int right,
                  const CNumberedLine& text, int firstColumn, int endColumn, bool numberDrawn) override;
    bool LineHasHighlights(uint32_t page, int line) override;
    void DrawLineText(QPainter& dc, int x, int y, const char* text, int count, int firstColumn, int endColumn,
                      uint32_t page, int line, const TXTextMetrics& tm) override;
    void DrawLineDecorations(QPainter& dc, int y, const CNumberedLine& line, int firstColumn, int endColumn,
                             uint32_t page, const TXTextMetrics& tm, int extraHeight) override;
    bool OnClickSignature(int x, int y) override;
    // A press on an exhibit link opens it, one in the margin left of the
    // text is swallowed: neither starts a selection.
    void OnLButtonDown(int x, int y, int keys) override;
    void OnRButtonDown(int x, int y) override;
    // The release asks for the menu again: a menu shown on the press has
    // taken the release itself.
    void OnRButtonUp(int x, int y) override { OnRButtonDown(x, y); }

    // --- added operations ---
    virtual void ShowTranscriptProperties();
    // The "%d:%d" label on a page's first line (and its timestamp); true
    // when it drew.
    virtual bool DrawPageLineLabel(uint32_t page, int line, QPainter& dc, const TXTextMetrics& tm, int y);

    // --- used by the window's commands ---
    void CopySelectionCommand();
    void GoToPageCommand();
    // Marks the lines around (page, line), n either side; all 0 clears.
    void HighlightVideoLines(uint32_t page, uint32_t line, uint32_t halfWidth);

    // The painted rectangles of a line segment's search hits, x at the
    // segment's first column (what DrawRule fills).
    std::vector<QRect> HitRectsForSegment(uint32_t page, int line, const CNumberedLine& text, int firstColumn,
                                          int endColumn, int x, int y, const TXTextMetrics& tm);

    const CContentId& GetContentId() const { return m_contentId; }
    CTxExhibitLinkRenderer* GetLinkRenderer() const { return m_linkRenderer.get(); }
    bool IsVideoHighlightOn() const { return m_videoHighlightOn; }
    const CTranscriptRange& GetVideoHighlight() const { return m_videoHighlight; }
    const CTranscriptPoint& GetMenuPoint() const { return m_menuPoint; }
    const std::string& GetMenuLinkId() const { return m_menuLinkId; }
    const CTranscriptRange& GetMenuRange() const { return m_menuRange; }
    bool IsSignatureClickPending() const { return m_bPendingSigClick != 0; }
    // Fonts 1-3 of the last CreateFonts: text, bold text, the slanted one.
    const QFont& GetSlantFont() const { return m_slantFont; }

    // Colours of the margin tint and the video highlight.
    static constexpr QRgb kMarginTint = 0xFFE2EFFF;    // RGB(226, 239, 255)
    static constexpr QRgb kVideoHighlight = 0xFFFFFFC8;  // RGB(255, 255, 200)
    static constexpr QRgb kVideoEdge = 0xFF070000;       // RGB(7, 0, 0)

protected:
    // The context menu's popup; the viewer shows none. Answers the command
    // chosen (0 for none). Tests replace it.
    virtual int TrackContextMenu(int menuResource, const QPoint& screen);

    CContentId m_contentId;
    ITxUiCmd* m_uiCmd;
    std::unique_ptr<CTxExhibitLinkRenderer> m_linkRenderer;
    ITranscriptSearchHitProvider* m_hitProvider;
    CTranscriptPoint m_menuPoint;
    std::string m_menuLinkId;
    CTranscriptRange m_menuRange;
    std::unique_ptr<QBrush> m_marginBrush;
    QColor m_rulePen{Qt::black};
    bool m_videoHighlightOn = false;
    CTranscriptRange m_videoHighlight;
    // Filled by the viewer's subclass: the search-files folder and the path
    // of the transcript file the controller reads.
    std::string m_reservedText1;
    std::string m_searchFilesFolder;
    std::string m_transcriptPath;
    QFont m_slantFont;
};
