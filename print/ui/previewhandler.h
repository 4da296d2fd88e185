// The print handler interface every printable content is drawn through, its
// fonts, and the page geometry every handler shares.
//
// A handler draws into two device contexts at once: the attribute context,
// on which the layout is measured (the printer's information context, also
// in a preview), and the output context that receives the drawing. Layout
// is done in attribute units and converted at the moment of drawing with a
// zoom where 2.0 is 100 %: output resolution / attribute resolution x zoom
// x 0.5. When the two contexts are one (printing) nothing is converted.
//
// Units: margins in thousandths of an inch, borders and gaps in 1/144 inch,
// font sizes in points.
//
// Threads: the user-interface thread.
#pragma once

#include "platform/print/dc.h"
#include "picture/printlayout.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class CBasePS;
class CTXAuxData;
class CTXFile;

using qvprint::CDC;
using qvprint::SRect;

// ---- fonts ---------------------------------------------------------------

// The face names of the installed families (and the Windows faces that
// stand-in families are installed for), in byte order. Filled on first use.
const std::vector<std::string>& GetPrintFontNames();
// The catalogue's description of the face, or the all-zero default
// description (the system's default face) for a face it does not hold.
qvprint::SLogFont FindLogFont(const std::string& faceName);
// The catalogue built from enumerated descriptions: a face enumerated
// twice keeps its first description.
std::map<std::string, qvprint::SLogFont> BuildFontCatalogue(const std::vector<qvprint::SLogFont>& enumerated);
// A font of the print setup's face at the height (device units; negative:
// the character height), weight 700 when bold, else 400.
qvprint::FontPtr CreatePrintFont(const std::string& faceName, int height, bool bold);

// The thirteen fonts of a handler; the root of every handler.
class CTxFonts {
public:
    CTxFonts() = default;
    CTxFonts(const CTxFonts&) = delete;
    CTxFonts& operator=(const CTxFonts&) = delete;
    virtual ~CTxFonts();

    virtual int GetPageFontKind(int page, int question);
    // -MulDiv(points, vertical resolution of the context, 72).
    virtual int PointsToHeight(int points, const CDC* dc);
    virtual int GetScaledFontHeight(const std::string& face, int pitch, int left, int top, int right, int bottom);

    void DeleteAllFonts();
    void DeleteWordIndexFonts();
    void DeleteMeasureFonts();

    qvprint::FontPtr m_fullNormal;
    qvprint::FontPtr m_condNormal;
    qvprint::FontPtr m_altNormal;
    qvprint::FontPtr m_fullBold;
    qvprint::FontPtr m_condBold;
    qvprint::FontPtr m_altBold;
    qvprint::FontPtr m_lineNumber;
    qvprint::FontPtr m_pageNumber;
    qvprint::FontPtr m_timeStamp;
    qvprint::FontPtr m_wiBoldOutput;
    qvprint::FontPtr m_wiBoldAttribute;
    qvprint::FontPtr m_wiNormalOutput;
    qvprint::FontPtr m_wiNormalAttribute;
};

// The timestamp and line-number fonts measured with in a layout rebuild
// (height 16 on condensed setups), from the theme's condensed or full-size
// transcript setup.
void CreateMeasureFonts(CTxFonts& handler, bool condensed);
// The transcript fonts of a page; normal and bold: the pair for the page's
// font kind. Always true.
bool CreateTranscriptFonts(CTxFonts& handler, const SRect& cell, const qvprint::CFont** normal,
                           const qvprint::CFont** bold, int textHeight, bool textBold, int page, bool fullSizeSheet,
                           CDC* output, CDC* attribute, bool condensedSetup);
// The word-index pairs (bold, normal) of the theme's word-index setup.
bool CreateWordIndexFonts(CTxFonts& handler, CDC* output, CDC* attribute, float zoom);
// A font for each context at the point size, the output one reduced in
// quarter points until its line is no taller than the attribute font's
// line in output units.
void CreateMatchedFontPair(CDC* output, CDC* attribute, double points, float zoom, bool bold, uint8_t pitchAndFamily,
                           const std::string& face, qvprint::FontPtr& attributeFont, qvprint::FontPtr& outputFont);

// ---- the handler interface -------------------------------------------------

// Shows a handler's messages: in its own owner window when it has one.
class CPreviewHandlerMessageUI {
public:
    virtual ~CPreviewHandlerMessageUI() = default;
    // A message box (style: MB_* values); its answer (ID* values).
    virtual int ShowMessage(QWidget* fallback, const std::string& text, const std::string& caption,
                            unsigned style);
    QWidget* m_pOwner = nullptr;
};

// Sets a clear busy flag for its lifetime; a flag that was set already
// stays as it is (IsOwner() false: the caller must not go on).
class CDrxMutex {
public:
    explicit CDrxMutex(int32_t& flag) : m_flag(flag), m_bOwner(flag == 0)
    {
        if (m_bOwner)
            m_flag = 1;
    }
    CDrxMutex(const CDrxMutex&) = delete;
    CDrxMutex& operator=(const CDrxMutex&) = delete;
    virtual ~CDrxMutex()
    {
        if (m_bOwner)
            m_flag = 0;
    }
    bool IsOwner() const { return m_bOwner; }

private:
    int32_t& m_flag;
    bool m_bOwner;
};

class CPreviewHandler : public CTxFonts {
public:
    CPreviewHandler();
    ~CPreviewHandler() override;

    virtual bool IsLayoutDirty();
    virtual void SetLayoutDirty(bool dirty);
    virtual void RefreshLayout();
    virtual uint16_t GetCoverPageCount();
    virtual uint16_t GetAppendedIndexPageCount();
    virtual int GetPrintedPageNumber(int page);
    virtual bool HasSignatures();
    virtual int GetCurrentSheet();
    virtual void SetCurrentSheet(int sheet);
    // A PrintType.
    virtual int GetPrintType();
    virtual void SetPageOrigin(QPoint origin);
    virtual const QPoint* GetPageOrigin();
    virtual int GetStoredPrintType();
    virtual CBasePS* GetPrintSetup();
    virtual double GetZoomFactor();
    virtual void SetZoomFactor(float zoom);
    // The preview refuses to print when this answers false.
    virtual bool CanPrint();
    // The short form; every handler's calls the long one.
    virtual int GetSheetCount(QWidget* owner, CDC* attribute) = 0;
    virtual int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex);
    virtual std::string GetDocumentTitle() = 0;
    virtual void PreparePage(CDC* dc, int page, void* job);
    virtual bool DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job) = 0;
    // Called when the preview lets go of the handler.
    virtual void Release();
    virtual int GetFirstPageNumber();
    virtual int GetLastPageNumber(int count);
    virtual int PageNumberToSheet(int number, uint32_t flags);
    virtual bool UsesDefaultPrintSetup();
    virtual bool IsBestFit();
    virtual void ToggleBestFit();
    virtual void ZoomIn();
    virtual void ZoomOut();
    virtual void SetZoomPercent(int percent);
    virtual CTXAuxData* GetAuxData();
    virtual CTXFile* GetTranscriptFile();
    // The document pages (numbers as printed) whose sheets were produced
    // without them since the last call, in order; the list starts empty
    // again. A handler that always draws what it is asked answers none.
    virtual std::vector<int> TakePagesNotDrawn() { return {}; }

    CPreviewHandlerMessageUI* GetMessageUI() const { return m_pMessageUI.get(); }
    void SetMessageUI(std::unique_ptr<CPreviewHandlerMessageUI> ui) { m_pMessageUI = std::move(ui); }

protected:
    int32_t m_nCurrentSheet = 0;
    int32_t m_nStoredPrintType = -1;
    int32_t m_bAskAboutMargins = 0;
    int32_t m_bAdjustMargins = 1;
    std::unique_ptr<CPreviewHandlerMessageUI> m_pMessageUI;
    QPoint m_pageOrigin;
    int32_t m_bLayoutDirty = 1;
};

// ---- geometry and drawing ------------------------------------------------

// Hundredths of an inch to device units (truncated).
int HundredthsToDeviceX(const CDC* dc, int value);
int HundredthsToDeviceY(const CDC* dc, int value);
// 1/144 inch to device units: 0 for 0, else truncated and at least 1.
int HalfPointsToDeviceX(const CDC* dc, int value);
int HalfPointsToDeviceY(const CDC* dc, int value);
// Attribute units to output units (unchanged when both are one context).
int ToOutputX(const CDC* output, const CDC* attribute, int x, float zoom);
int ToOutputY(const CDC* output, const CDC* attribute, int y, float zoom);
bool ToOutputRect(const CDC* output, const CDC* attribute, SRect& rect, float zoom);
// Fills the converted rectangle; a side collapsed by the conversion keeps
// one unit.
void FillRectScaled(CDC* output, const CDC* attribute, const SRect& rect, QColor brush, float zoom);
// Bars of the thickness (attribute units): none for 0, at least one unit.
void FillHorizontalBar(CDC* output, const CDC* attribute, int left, int right, int top, int thickness, QColor brush,
                       float zoom);
void FillVerticalBar(CDC* output, const CDC* attribute, int left, int top, int bottom, int thickness, QColor brush,
                     float zoom);
// Black bars along the sides asked for, top, left, bottom, right; shrink
// moves each such side inwards by its bar.
void DrawBorderSides(CDC* output, const CDC* attribute, bool draw, SRect& rect, int thicknessX, int thicknessY,
                     float zoom, bool left, bool right, bool top, bool bottom, bool shrink);
// The whole sheet in output units from (0, 0); offset: the converted
// physical offsets.
void GetPaperRect(const CDC* output, const CDC* attribute, float zoom, SRect& rect, QPoint* offset);
// One run of text placed character by character where the attribute
// context puts it. widths: the attribute font's 256 advances; clipWidth:
// shorten with "..." to fit (0: no clip). Runs under 160 characters on
// another context (or with extra spacing) go character by character; longer
// ones are drawn whole.
void DrawTextScaled(CDC* output, const CDC* attribute, const int* widths, int x, int y, float zoom,
                    const std::string& text, int length, double extraSpacing, int clipWidth, uint32_t option);
// The bitmap drawn as one-row runs of solid colour (a printer cannot blit
// transparently); the transparent colour is left out, monochrome paints
// black. False only for missing arguments.
bool DrawBitmapAsRuns(CDC* dc, const QImage* bitmap, QRgb transparent, const SRect& target, const QRect& source,
                      bool monochrome);
