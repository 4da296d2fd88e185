// The rich-text print handler: a block of RTF held in memory (a transcript's
// cover page or errata sheet, a full-page stationery background) printed
// through our own RTF reader into a QTextDocument. The document is laid out
// at 96 document pixels an inch on pages the size of the text rectangle and
// drawn page by page into the output context, scaled to it; a preview draws
// it 1.04 times smaller than the zoom alone would, as the printed text runs.
//
// Margins, frame values and BlankDuplexAfterCover come from the process-wide
// rich-text setup (printstate::GetRichTextSetup), never from a setup of the
// handler's own.
//
// Ownership: the RTF bytes are not owned and must outlive the handler.
// Threads: the user-interface thread.
#pragma once

#include "print/ui/baseprinthandler.h"

#include <QTextDocument>

#include <memory>
#include <optional>
#include <string>

class CRTFPrintHandler : public CBasePrintHandler {
public:
    static constexpr char kDefaultTitle[] = "Rich Text Document";
    // Pages one document may take (a runaway document stops here).
    static constexpr int kMaxPages = 1000;

    // drawFrame: BorderBody of the rich-text setup decides the frame (else
    // BorderCover). modernControl is kept for callers.
    explicit CRTFPrintHandler(bool drawFrame = false, bool modernControl = true);
    ~CRTFPrintHandler() override;

    // The RTF text (not owned; null or length 0: nothing to print).
    void SetRTF(const char* data, uint32_t length);
    void SetSinglePage(bool single) { m_bSinglePage = single; }
    void SetTitle(std::optional<std::string> title) { m_title = std::move(title); }
    void SetStoredPrintType(int type) { m_nStoredPrintType = type; }
    bool IsModernControl() const { return m_bModernControl; }

    int GetPrintType() override { return m_nStoredPrintType; }
    int GetStoredPrintType() override { return m_nStoredPrintType; }
    using CBasePrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* attribute) override;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    std::string GetDocumentTitle() override { return m_title ? *m_title : std::string(kDefaultTitle); }
    bool DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job) override;
    int GetLastPageNumber(int) override { return m_nSheetCount; }
    int PageNumberToSheet(int number, uint32_t) override { return number > 0 ? number - 1 : 0; }

    // --- operations added here, in slot order ---
    // Page starts are not kept: a page is drawn from the laid-out document.
    virtual bool DrawPageFromStarts(CDC* output, CDC* attribute, int page, float zoom, const SRect& text,
                                    bool measureOnly);
    // As DrawPageFromStarts, the text broken where it breaks on the
    // attribute context (a full-page background in a preview).
    virtual bool DrawPageForAttributeDC(CDC* output, CDC* attribute, int page, float zoom, const SRect& text,
                                        bool measureOnly);
    // Lays the document out on pages of text (attribute units) and draws
    // page unless measuring; the page count.
    virtual int DrawMultiPage(CDC* output, CDC* attribute, int page, float zoom, const SRect& text, bool measureOnly);

    // --- the base handler's questions ---
    int GetPageCount() override { return m_nPageCount > 0 ? m_nPageCount : 1; }
    bool GetPageHeaderTexts(int, std::string& header, std::string& footer) override
    {
        header.clear();
        footer.clear();
        return true;
    }
    bool HasStationery() override { return false; }
    bool IsFullPageStationery() override { return false; }
    const CStationery* GetStationery() override { return nullptr; }
    bool IsDraftCopy() override { return false; }

    // The scale from document pixels to output units.
    static double DocumentScale(const CDC* output, const CDC* attribute, float zoom);

private:
    // The document read from the RTF (once).
    QTextDocument* Document();
    void Relayout(CDC* output, CDC* attribute, float zoom);

    const char* m_pData = nullptr;
    uint32_t m_nLength = 0;
    bool m_bModernControl;
    bool m_bDrawFrame;
    bool m_bSinglePage = false;
    int32_t m_nPageCount = 0;
    int32_t m_nSheetCount = 0;
    std::optional<std::string> m_title;
    std::unique_ptr<QTextDocument> m_document;
};
