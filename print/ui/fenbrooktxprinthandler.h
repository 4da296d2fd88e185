// The bundle's transcript print handler: cover pages, the transcript (full
// size or condensed) and, when the print setup asks for it, the
// transcript's word index behind it, presented as one page sequence to the
// print engine and the preview.
//
// The word index is the bundle's word-index handler made over the same
// transcript from a word list (its cover left out: the transcript's comes
// first already), or any handler of the interface handed in; none means the
// document ends with the transcript whatever the setup says. Its pages
// continue the transcript's page numbering and take the transcript setup's
// header and footer padding.
//
// Threads: the user-interface thread.
#pragma once

#include "print/ui/txprinthandler.h"
#include "search/ui/wirenderer.h"

#include <memory>
#include <string>

namespace cui {

class CFenbrookTXPrintHandler : public CTXAndCoverPrintHandler {
public:
    // setup: not owned; null: the theme's condensed transcript setup when
    // condensed, else its full-size one. wordIndex: the appended part (may
    // be null).
    CFenbrookTXPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context, CBasePS* setup, bool condensed,
                            std::unique_ptr<CPreviewHandler> wordIndex);
    // words: the transcript's word list (null: no word index);
    // showProgress: the index is laid out behind a cancellable progress
    // window.
    CFenbrookTXPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context, CBasePS* setup, bool condensed,
                            std::shared_ptr<IWIWordList> words, bool showProgress = true);
    // No word index.
    CFenbrookTXPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context, CBasePS* setup, bool condensed,
                            std::nullptr_t)
        : CFenbrookTXPrintHandler(file, aux, context, setup, condensed, std::unique_ptr<CPreviewHandler>())
    {
    }
    ~CFenbrookTXPrintHandler() override;

    using CTXAndCoverPrintHandler::GetSheetCount;
    int GetSheetCount(QWidget* owner, CDC* attribute) override;
    int GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex) override;
    // 7 on a cover page, 3 on a word-index page, else 2 for a condensed
    // setup and 1 for a full-size one.
    int GetPrintType() override;
    bool DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job) override;
    int GetLastPageNumber(int count) override;
    int PageNumberToSheet(int number, uint32_t flags) override;
    uint16_t GetAppendedIndexPageCount() override { return static_cast<uint16_t>(m_nWordIndexPages); }
    // The bundle's pictures: made transparent when drawn (signatures keep
    // levels 0.3 to 0.9, the seal 0.99 to 0.01).
    std::shared_ptr<CSigBmp> GetSignatureBitmap(int index) override;
    std::shared_ptr<CSigBmp> CreateSealBitmap(const CGlobalBlock* bitmap, int width, int height) override;

    int GetTranscriptPageCount() const { return m_nTranscriptPages; }
    CPreviewHandler* GetWordIndexPart() const { return m_pWordIndex.get(); }

private:
    bool IsCondensedSetup() const;

    std::string m_strText;
    int32_t m_nIndex = -1;
    int32_t m_nTranscriptPages = 0;
    int32_t m_nWordIndexPages = 0;
    std::unique_ptr<CPreviewHandler> m_pWordIndex;
};

}  // namespace cui
