// The native-document print handler: an exhibit held in its native format
// (word processing, spreadsheets, research documents) printed one document
// page a cell of the base handler's sheets, full size or condensed. The
// handler is also a hidden native-document window: the kit's viewer draws
// each page, laid out on a letter page and fitted into the cell.
//
// The kit formats a document's pages in sequence, so a page is drawn only
// after every earlier one: printing page 5 alone first draws pages 1 to 4
// once into a small scratch bitmap.
//
// A research exhibit may hold a second version of its document for
// condensed printing; a condensed setup then prints that version one page a
// sheet.
//
// Ownership: the handler owns its exhibit package, its page table and the
// viewer window. The setup is not owned. An exhibit that cannot be opened
// leaves a handler without pages (nothing to print or preview).
//
// Threads: the user-interface thread. Opening runs the event loop while the
// kit loads the document.
#pragma once

#include "docviewer/ui/viewertechwnd.h"
#include "docviewer/viewertechpages.h"
#include "print/ui/baseprinthandler.h"
#include "print/ui/imageprinthandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPEXFile;

class CVTPrintHandler : public CViewerTechWnd, public CBasePrintHandler, public IPrintContentCtrl {
public:
    // The hidden viewer window's control id and size.
    static constexpr int kControlId = 4141;
    static constexpr int kWindowSize = 100;
    // The letter page the kit lays a document out on, in twips.
    static constexpr int32_t kTwipsPerInch = 1440;
    static constexpr int32_t kLetterWidthTwips = 12240;
    static constexpr int32_t kLetterHeightTwips = 15840;
    // The draw-page record's format value.
    static constexpr uint32_t kDrawFormat = 10;
    // The finest resolution a page is rastered at; a finer device gets the
    // raster stretched (a letter page at 1200 dpi would be 400 MB).
    static constexpr int kMaxRasterDpi = 400;
    // And at most this many pixels (a deep preview zoom asks for more).
    static constexpr int64_t kMaxRasterPixels = 24'000'000;
    // The scratch bitmap earlier pages are drawn into, pixels a side.
    static constexpr int kScratchSize = 16;
    // Zoom percent limits and step.
    static constexpr int kZoomStep = 10;
    static constexpr int kZoomMin = 10;
    static constexpr int kZoomMax = 2000;

    // path: the exhibit package (.pex). setup: not owned; null: the theme's
    // full-size transcript setup. Raises the application exception when
    // the system has no printer (as every print handler does).
    CVTPrintHandler(int dataType, const std::string& path, CBasePS* setup = nullptr);
    ~CVTPrintHandler() override;

    // Makes the hidden viewer, opens the exhibit and prepares page drawing;
    // the constructor calls it. False when the viewer cannot be had.
    bool Create();
    // Opens the exhibit's document (in place of one opened before, whose
    // pages are forgotten); false (and no pages) when it cannot.
    bool Open(const std::string& path);

    int GetDataType() const { return m_nDataType; }
    const std::string& GetPath() const { return m_strPath; }
    // What the preview windows and the print engine are given.
    CPreviewHandler* GetPreviewPart() { return this; }
    // The page table of the printed document.
    const CViewerTechPages& GetPageInfo() const { return *m_pPageInfo; }
    bool HasTwoVersions() const { return m_bTwoVersions; }
    // Whether the kit has drawn the page (index from 0).
    bool IsPageDrawn(int page) const;
    // The last page's target in output units, as handed to the kit.
    const SRect& GetLastTarget() const { return m_rcLastTarget; }

    // --- handler interface ---
    int GetPrintType() override;
    void SetPageOrigin(QPoint origin) override;
    using CBasePrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* attribute) override;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    std::string GetDocumentTitle() override { return {}; }
    bool UsesDefaultPrintSetup() override;
    bool IsBestFit() override;
    void ToggleBestFit() override;
    void ZoomIn() override;
    void ZoomOut() override;
    // Pages the kit answered an error for: their cells stay blank.
    std::vector<int> TakePagesNotDrawn() override;

    // --- base handler ---
    int SheetToFirstPage(int sheet, bool& fullSize) override;
    bool DoDrawPage(const SRect& cell, int page, const SPageStyle& style) override;
    void DrawHeaderFooter(int page, SRect& text, bool fullSize, bool sheetNumberShown, int number,
                          const std::string& suffix, bool headerTexts, bool stationery) override;
    using CViewerTechWnd::GetPageCount;
    int GetPageCount() override;
    bool GetPageHeaderTexts(int, std::string& header, std::string& footer) override;
    bool HasStationery() override { return false; }
    bool IsFullPageStationery() override { return false; }
    const CStationery* GetStationery() override { return nullptr; }
    bool IsDraftCopy() override { return false; }

    // Draws the page into the rectangle (attribute units) on the output
    // context: laid out on a letter page, fitted to the rectangle's width
    // (or, when that is too tall, its height, centred), top-aligned.
    virtual void OnPrintPage(int page, CDC* output, CDC* attribute, const SRect& rect);

    // The letter-proportioned target for a rectangle: as wide as it and
    // 11 / 8.5 of that high, or scaled down to its height and centred.
    static SRect LetterTarget(const SRect& rect);

private:
    bool IsCondensedSetup() const;
    // The kit draws one page into a 24-bit raster of the size; the kit's
    // answer.
    uint32_t DrawIntoRaster(int page, int width, int height, std::vector<uint8_t>& bits, int& stride);
    void DrawDummyPage(int page);

    int m_nDataType;
    std::string m_strPath;
    float m_fVTZoom = 1.0f;
    float m_fReserved[4] = {0, 0, 0, 0};
    std::unique_ptr<CViewerTechPages> m_pPageInfo;
    std::unique_ptr<CPEXFile> m_pExhibit;
    SRect m_rcView;
    SRect m_rcLastTarget;
    std::vector<uint8_t> m_pageDrawn;
    std::vector<int> m_pagesNotDrawn;
    bool m_bTwoVersions = false;
    bool m_bCreated = false;
};
