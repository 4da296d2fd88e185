// The image print handler: a multi-page exhibit picture printed one page per
// cell of the base handler's sheets (full size, or a grid when condensed),
// each page scaled into its cell by the setup's zoom or fitted whole.
//
// Ownership: the handler owns its image document (and so the image).
// A file that cannot be opened leaves an empty "Untitled" document with no
// sheets.
//
// Threads: the user-interface thread.
#pragma once

#include "print/ui/baseprinthandler.h"
#include "util/pathfs.h"

#include <memory>
#include <string>

class CQvImageDoc;

// Through it the front end finds what an exhibit's handler prints.
class IPrintContentCtrl {
public:
    virtual ~IPrintContentCtrl() = default;
};

inline constexpr char kImageOpenError[] = "Error opening %s.\n%s";

class CQvImagePrintHandler : public CBasePrintHandler, public IPrintContentCtrl {
public:
    // Fit modes of the image.
    static constexpr int kFitNone = 0;
    static constexpr int kFitPage = 2;

    // setup: not owned; null: the theme's full-size transcript setup.
    CQvImagePrintHandler(int dataType, const std::string& path, CBasePS* setup = nullptr);
    // A stored path is converted here; GetPath() is the native name.
    CQvImagePrintHandler(int dataType, const pathfs::FilePath& path, CBasePS* setup = nullptr);
    ~CQvImagePrintHandler() override;

    int GetDataType() const { return m_nDataType; }
    const std::string& GetPath() const { return m_strPath; }
    CQvImageDoc& Document() { return *m_pDoc; }

    // --- handler interface ---
    void RefreshLayout() override;
    int GetPrintType() override;
    double GetZoomFactor() override;
    using CBasePrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* attribute) override;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    std::string GetDocumentTitle() override { return {}; }
    bool UsesDefaultPrintSetup() override;
    bool IsBestFit() override;
    void ToggleBestFit() override;
    void ZoomIn() override;
    void ZoomOut() override;
    // percent: the relative change in hundredths.
    void SetZoomPercent(int percent) override;

    // --- base handler ---
    bool DoDrawPage(const SRect& cell, int page, const SPageStyle& style) override;
    void DrawHeaderFooter(int page, SRect& text, bool fullSize, bool sheetNumberShown, int number,
                          const std::string& suffix, bool headerTexts, bool stationery) override;
    int GetPageCount() override;
    bool GetPageHeaderTexts(int, std::string& header, std::string& footer) override;
    bool HasStationery() override { return false; }
    bool IsFullPageStationery() override { return false; }
    const CStationery* GetStationery() override { return nullptr; }
    bool IsDraftCopy() override { return false; }

    // The zoom a relative change works on (1.0 = 100 %).
    float GetZoom() const { return m_fImageZoom; }
    // The page's picture size at the current scale in the view rectangle's
    // device pixels (dpi: the device's; fullSize: a full-size sheet).
    void ComputeScaledSize(int dpiX, int dpiY, bool fullSize);
    double GetScaledWidth() const { return m_scaledWidth; }
    double GetScaledHeight() const { return m_scaledHeight; }
    const SRect& GetViewRect() const { return m_rcView; }

private:
    void Open();
    void DrawPicture(CDC* output);

    int m_nDataType;
    std::string m_strPath;
    std::unique_ptr<CQvImageDoc> m_pDoc;
    float m_fImageZoom = 1.0f;
    SRect m_rcView;
    double m_scaledWidth = 0;
    double m_scaledHeight = 0;
    int16_t m_nImagePage = 0;
};
