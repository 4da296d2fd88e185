/*
 * Prints a transcript with its cover and, when the layout asks for it, a word index behind it as
 * one run of sheets. GetSheetCount sets the boundary: sheets below m_nTranscriptPages go to the
 * base handler, later ones to m_pWordIndex, renumbered from 0. Drawing, print type and page-number
 * mapping all read these counts, so GetSheetCount must run before them and again when the setup
 * changes.
 */
#include "print/ui/fenbrooktxprinthandler.h"

#include "image/sigimage.h"
#include "print/ui/printstate.h"
#include "print/ui/pubwiprinthandler.h"
#include "transcript/stream/auxdata.h"
#include "transcript/themes/themesd.h"

#include <cstdint>

namespace cui {

CFenbrookTXPrintHandler::CFenbrookTXPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context, CBasePS* setup,
                                                 bool condensed, std::unique_ptr<CPreviewHandler> wordIndex)
    : CTXAndCoverPrintHandler(file, aux, context, nullptr), m_pWordIndex(std::move(wordIndex))
{
    // The base was given no setup, so the choice is made here: the caller's, else the theme's
    // condensed or full-size one, else whatever the base chose. It is then made current again,
    // because the base constructor has already registered its own choice.
    if (setup)
        m_pSetup = setup;
    else if (CBasePS* theme = printstate::GetThemeSetup(condensed ? ThemePrintType::kCondensedTranscript
                                                                  : ThemePrintType::kFullSizeTranscript))
        m_pSetup = theme;
    printstate::SetCurrentPrintSetup(m_pSetup);
}

namespace {

std::unique_ptr<CPreviewHandler> MakeWordIndex(CTXFile* file, std::shared_ptr<IWIWordList> words, bool showProgress)
{
    // Without words the handler holds a null index, which GetSheetCount treats as nothing to
    // append.
    if (!words)
        return {};
    auto index = std::make_unique<CPubWIPrintHandler>(file, std::move(words), showProgress);
    // The transcript's cover is printed in front of the transcript already.
    index->SetCoverPage(nullptr, 0);
    return index;
}

}  // namespace

CFenbrookTXPrintHandler::CFenbrookTXPrintHandler(CTXFile* file, CTXAuxData* aux, int16_t context, CBasePS* setup,
                                                 bool condensed, std::shared_ptr<IWIWordList> words,
                                                 bool showProgress)
    : CFenbrookTXPrintHandler(file, aux, context, setup, condensed,
                              MakeWordIndex(file, std::move(words), showProgress))
{
}

CFenbrookTXPrintHandler::~CFenbrookTXPrintHandler() = default;

bool CFenbrookTXPrintHandler::IsCondensedSetup() const
{
    return m_pSetup && m_pSetup->nCondensed != 0;
}

int CFenbrookTXPrintHandler::GetSheetCount(QWidget* owner, CDC* attribute)
{
    // The short form counts with duplex padding, so it can answer one sheet more than the long
    // form called without it.
    return GetSheetCount(owner, nullptr, attribute, true);
}

int CFenbrookTXPrintHandler::GetSheetCount(QWidget* owner, CDC* output, CDC* attribute, bool padForDuplex)
{
    // Copied before the base counts, so that a count reading the cover's setup finds the current
    // choice. The theme's own object is changed and stays so.
    if (CBasePS* cover = printstate::GetThemeSetup(ThemePrintType::kCoverPage); cover && m_pSetup)
        cover->nBlankDuplexAfterCover = m_pSetup->nBlankDuplexAfterCover;
    m_nTranscriptPages = CTXAndCoverPrintHandler::GetSheetCount(owner, output, attribute, padForDuplex);
    // With padding, 7 transcript sheets become 8, so the index starts at sheet 8 counted from 0, a
    // front side; 8 stay 8.
    const bool append = Layout().nAppendWordIndex != 0 && m_pWordIndex;
    // A duplex job starts the word index on a sheet of its own.
    if (padForDuplex && append && m_nTranscriptPages % 2 == 1)
        ++m_nTranscriptPages;
    // Set before the index is counted. The cast is needed because a caller may pass in another
    // kind of preview handler.
    if (append)
        if (auto* index = dynamic_cast<CWIPrintHandler*>(m_pWordIndex.get()))
            index->SetUsesTranscriptPadding(true);
    // A negative count is taken as no index, so it cannot lower the total.
    m_nWordIndexPages = append ? std::max(m_pWordIndex->GetSheetCount(owner, attribute), 0) : 0;
    return m_nTranscriptPages + m_nWordIndexPages;
}

int CFenbrookTXPrintHandler::GetPrintType()
{
    // With 1 cover sheet, m_nTranscriptPages 8 and 3 index sheets, sheet 0 is cover, 1 to 7
    // transcript and 8 to 10 word index.
    const int sheet = GetCurrentSheet();
    if (sheet < m_nCoverSheets)
        return kPrintTypeCover;
    if (m_nWordIndexPages > 0 && sheet >= m_nTranscriptPages)
        return kPrintTypeWordIndex;
    return IsCondensedSetup() ? kPrintTypeCondensed : kPrintTypeFull;
}

bool CFenbrookTXPrintHandler::DrawSheet(CDC* output, CDC* attribute, int sheet, float zoom, bool backSide, void* job)
{
    // GetPrintType reads the current sheet, so it is set before anything is drawn.
    SetCurrentSheet(sheet);
    if (sheet >= m_nTranscriptPages && m_nWordIndexPages > 0) {
        // The appended pages go on with the transcript's numbering (a job
        // without a number of its own too: the index would count from 0).
        void* indexJob = job;
        // Here job carries a number, not an address. If the last transcript page is 120, a job of
        // null or 1 becomes 121; other values pass unchanged.
        if (reinterpret_cast<intptr_t>(job) == 1 || job == nullptr)
            indexJob = reinterpret_cast<void*>(static_cast<intptr_t>(CTXPrintHandler::GetLastPageNumber(0) + 1));
        return m_pWordIndex->DrawSheet(output, attribute, sheet - m_nTranscriptPages, zoom, backSide, indexJob);
    }
    return CTXAndCoverPrintHandler::DrawSheet(output, attribute, sheet, zoom, backSide, job);
}

int CFenbrookTXPrintHandler::GetLastPageNumber(int)
{
    return CTXPrintHandler::GetLastPageNumber(m_nTranscriptPages) + m_nWordIndexPages;
}

int CFenbrookTXPrintHandler::PageNumberToSheet(int number, uint32_t flags)
{
    const int last = CTXPrintHandler::GetLastPageNumber(m_nTranscriptPages);
    // Inverse of the appended numbering: with last 30 and m_nTranscriptPages 32, number 31 gives
    // sheet 32, the first of the index, and 33 gives 34.
    if (number > last)
        return number - last + m_nTranscriptPages - 1;
    return CTXAndCoverPrintHandler::PageNumberToSheet(number, flags);
}

std::shared_ptr<CSigBmp> CFenbrookTXPrintHandler::GetSignatureBitmap(int index)
{
    // The index is checked against both the signature list and the picture count before
    // SigPictures is read; the order of the tests keeps that access in range.
    if (!m_pAux || index < 0 || index >= static_cast<int>(m_pAux->GetSignatures().size()) ||
        index >= static_cast<int>(m_pAux->SigPictureCount) || m_pAux->SigPictures[index].Data.empty())
        return {};
    const CGlobalBlock* dib = m_pAux->GetSignatureDib(index);
    if (!dib)
        return {};
    return std::make_shared<QvImage::CPvxSignatureImage>(dib, EBitmapContent::kSignature, 0.3f, 0.9f);
}

std::shared_ptr<CSigBmp> CFenbrookTXPrintHandler::CreateSealBitmap(const CGlobalBlock* bitmap, int width, int height)
{
    return std::make_shared<QvImage::CPvxSignatureImage>(bitmap, width, height, 1, 0.99f, 0.01f);
}

}  // namespace cui
