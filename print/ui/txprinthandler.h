// The transcript print handler: fills the cells the base handler lays out
// with a transcript's pages (numbered lines, line numbers, timestamps,
// question and answer bolding), full size or condensed, and draws the
// identity footer (the transcript's GUID and its signature lines) at the
// foot of every sheet. The transcript-and-cover handler puts the
// transcript's cover page in front of it.
//
// Neither the transcript file nor its auxiliary data is owned. A page is
// read for the time it is drawn and given back afterwards.
//
// Threads: the user-interface thread.
#pragma once

#include "print/ui/baseprinthandler.h"
#include "print/ui/rtfprinthandler.h"
#include "util/eventbus.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CTXFile;
class CTXAuxData;
class CTranscriptPage;
class CNumberedLine;
class CStationery;
class CSigBmp;
class QImage;
class CGlobalBlock;

inline constexpr char kSealMissingMessage[] = "Unable to find the Notary Seal bitmap resource.";

class CTXPrintHandler : public CBasePrintHandler {
public:
    // setup: not owned; null: the theme's full-size transcript setup.
    CTXPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context = 0, CBasePS* setup = nullptr);
    ~CTXPrintHandler() override;

    CTXFile* GetFile() const { return m_pFile; }

    // --- handler interface ---
    int GetScaledFontHeight(const std::string& face, int pitch, int left, int top, int right, int bottom) override;
    int GetPrintedPageNumber(int page) override;
    using CBasePrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* attribute) override;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    std::string GetDocumentTitle() override;
    int GetFirstPageNumber() override;
    int GetLastPageNumber(int count) override;
    void SetZoomFactor(float zoom) override { m_fZoom = zoom; }
    double GetZoomFactor() override { return m_fZoom; }
    CTXAuxData* GetAuxData() override { return m_pAux; }
    CTXFile* GetTranscriptFile() override { return m_pFile; }
    bool HasSignatures() override;

    // --- base handler ---
    bool IsFullSizeSheet() override { return m_bFullSizeSheet != 0; }
    void SetFullSizeSheet(bool full) override { m_bFullSizeSheet = full ? 1 : 0; }
    bool DoDrawPage(const SRect& cell, int page, const SPageStyle& style) override;
    void DrawIdentityFooter(CDC* output, CDC* attribute, float zoom, const SRect& paper, SRect& text,
                            bool draw) override;
    bool GetLeadTrailPages(int& first, int& last) override;
    int GetPageCount() override;
    bool GetPageHeaderTexts(int page, std::string& header, std::string& footer) override;
    bool HasStationery() override;
    bool IsFullPageStationery() override;
    const CStationery* GetStationery() override;
    bool IsDraftCopy() override;
    void LoadPageMetrics(int page) override;

    // The picture of signature index (none past the signatures with one).
    virtual std::shared_ptr<CSigBmp> GetSignatureBitmap(int index);
    // The seal over a bitmap of that size (hundredths of an inch).
    virtual std::shared_ptr<CSigBmp> CreateSealBitmap(const CGlobalBlock* bitmap, int width, int height);
    // Where the seal's picture comes from (default: the program's bitmap
    // resource); a null image is the missing resource.
    using SealLoader = std::function<QImage()>;
    static void SetSealLoader(SealLoader loader);

    // The lines of the identity footer, lowest first (empty: none).
    std::vector<std::string> IdentityFooterLines();
    // Rows the page being laid out has.
    int GetLinesOnPage() const { return m_nLinesOnPage; }

    // How much of a line prints heavy: none, the label ("Q." / "A." with
    // its leading blanks) or all of it. Exposed for the tests of the modes.
    enum class Heavy { kNone, kLabel, kAll };
    static Heavy LineBolding(int textBold, bool speakerBolding, uint32_t speechFlags, std::string_view text);
    // Length of the label a line starts with, 0 when none.
    static size_t LabelLength(std::string_view text);

protected:
    CTXFile* m_pFile;
    CTXAuxData* m_pAux;

private:
    struct SFit;
    bool FontTooBig(const SFit& fit, int height);
    struct SAnchor;
    // A signature without a stored placement goes on the default signature
    // page, five lines above its highest line, at column 37; the seal goes
    // beside the first signature, kept inside the cell.
    void DrawSigImageAndSeal(const std::vector<SAnchor>& anchors, const SRect& cell);
    std::string PageFontFace(int kind, bool fullSize) const;

    CTranscriptPage* m_pPage = nullptr;
    int32_t m_nLinesOnPage = 0;
    int32_t m_bFullSizeSheet = 1;
    std::array<int, 256> m_normalWidths{};
    std::array<int, 256> m_heavyWidths{};
    SPageStyle m_style;
    std::unique_ptr<CStationery> m_pStationery;
    std::vector<std::shared_ptr<CSigBmp>> m_sigPictures;
    bool m_bSigPicturesBuilt = false;
    std::shared_ptr<CSigBmp> m_pSeal;
    bool m_bSealTried = false;
};

// The transcript behind its cover page: the auxiliary data's rich-text
// cover, one sheet drawn by a rich-text handler (framed by BorderCover of
// the rich-text setup); none when the transcript has no cover.
class CTXAndCoverPrintHandler : public CTXPrintHandler, public CEventConsumer {
public:
    CTXAndCoverPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context = 0, CBasePS* setup = nullptr);
    ~CTXAndCoverPrintHandler() override;

    using CTXPrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    bool DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job) override;
    int PageNumberToSheet(int number, uint32_t flags) override;
    int GetFirstPageNumber() override;
    uint16_t GetCoverPageCount() override { return static_cast<uint16_t>(m_nCoverSheets); }
    int GetStoredPrintType() override { return 7; }
    void RefreshLayout() override;
    // A page-setup change of the full-size (14100) or condensed (14200)
    // transcript setups lays the handler out again; others are ignored.
    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CTXAndCoverPrintHandler"; }
    int GetCoverSheets() const { return m_nCoverSheets; }

    static constexpr int kFullSizeSetupChanged = DrxEventType::kPageSetupFullSize;
    static constexpr int kCondensedSetupChanged = DrxEventType::kPageSetupCondensed;
    static constexpr int kSetupChangedCode = DrxEventCode::kChanged;

protected:
    // The cover part: its sheets and one of them drawn.
    virtual int CoverSheetCount(QWidget* owner, CDC* attribute);
    virtual bool DrawCoverSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job);

    int32_t m_nCoverSheets = 0;
    // Reads the auxiliary data's cover bytes, which outlive the handler.
    std::unique_ptr<CRTFPrintHandler> m_pCover;
};
