// The OCR manager: reads every page of an image exhibit's package with the
// OCR engine (platform/ocr) and writes the result as one OCR XML document
// (bundlebuild/ocr/ocrxmldoc.h) named by the exhibit's GUID, with its
// definition file beside it.
//
// Pages whose files the engine reads (PNG, TIFF, JPEG, BMP with one page in
// the member) go to it as they are; for any other page (JBIG2, PDF, a page
// of a multi-page member) the client is asked for a JPEG copy of that page,
// and the member itself is tried when it gives none. A PDF member with text
// in its page bodies (IsTextPDF) is not read by the engine: its words come
// from its text layer (ExtractPdfText), unless the setting
// "DisablePDFTextExtraction" below "OCRManager" says not to.
//
// The engine's text becomes the page's items through ProcessPlainText:
// words, the punctuation marks of IsOcrPunctuation (a "?" ends a word but
// is not kept) and a line break for each carriage return and line feed,
// each word and mark with its box padded by PadWordBox. A character box
// that cannot be read or lies outside 0 to 1000000 drops its word or mark.
//
// Threads: RecognizeDocument runs on the caller's thread (the OCR run's
// worker) and makes its own engine there; the client is called on that
// thread. GetInstance and DestroyInstance belong to the user-interface
// thread.
#pragma once

#include "bundlebuild/ocr/ocrxmldoc.h"
#include "util/pathfs.h"
#include "util/settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CEndorsementTextMargins;
class CQvImage;
namespace platform::ocr {
class IPlainText;
}

// The results of a recognition that callers tell apart.
enum OCRResultCode : int32_t {
    kOcrPartial = -1,         // some page files were read, not all: the rest is saved
    kOcrOk = 0,
    kOcrBusy = 2,             // a recognition is already running in the process
    kOcrNotLoaded = 3,        // no recognition is running to take the page
    kOcrSaveFailed = 4,       // the result could not be written
    kOcrImagesNotFound = 5,   // the package or its page files could not be read
    kOcrNotAnalysed = 6,      // the engine could not read a page
    kOcrBadPage = 7,          // a page the engine does not take (size, depth)
    kOcrHalted = 9,           // the client or the stop flag ended the run
    kOcrNotPackage = 12,      // the source is not an exhibit package (".pex")
    kOcrNotImage = 14,        // the exhibit is not an image exhibit
};

// What a recognition tells its caller and asks of it. Returning false from
// OCRUpdateProgress stops the recognition (kOcrHalted).
class IOCRClient {
public:
    virtual bool StartFile() = 0;
    virtual bool OCRUpdateProgress() = 0;
    virtual bool EndFile() = 0;
    // After each page, with the number of pages done so far; false asks
    // the run to stop. By default the progress step above.
    virtual bool OnPageDone(uint16_t& pagesDone)
    {
        (void)pagesDone;
        return OCRUpdateProgress();
    }
    // A JPEG copy of one page of the image (loaded from source, held for
    // the call) at jpegPath (filled when empty); false when none was made.
    [[nodiscard]] virtual bool SaveImageAsJpg(const std::string& source, std::string& jpegPath, uint32_t page,
                                const std::shared_ptr<CQvImage>& image) = 0;
    virtual ~IOCRClient() = default;
};

// The box of a recognised word or mark grown by a third of its height on
// every side, its top and left kept at 1 or more; a box of no height is
// returned as it is.
COCRBox PadWordBox(int32_t left, int32_t top, int32_t right, int32_t bottom);

// The twelve marks that end a word and are kept as marks.
bool IsOcrPunctuation(char c);

// Code points as Windows-1252 bytes, one for each; "?" for a code point
// the code page lacks.
std::string WideToAnsi(const std::wstring& text);

class COCRManager : public CDrxSettings {
public:
    using ProgressCallback = void (*)(void* context);

    // The process-wide manager, made on first use; none when it cannot be
    // made (then the next call tries again).
    static COCRManager* GetInstance();
    static void DestroyInstance();
    // Test seam: replaces the answer to "can the manager be made" (none:
    // it can).
    static void SetCreateHookForTest(std::function<bool()> hook);
    // Test seam: replaces the answer of IsEngineLoaded (none: the engine's
    // language data is present).
    static void SetEngineHookForTest(std::function<bool()> hook);

    COCRManager(const COCRManager&) = delete;
    COCRManager& operator=(const COCRManager&) = delete;
    ~COCRManager() override;

    std::string GetKeyName() const override { return "OCRManager"; }

    // Reads "DisablePDFTextExtraction" and makes sure of the engine.
    bool Initialize(bool flag);
    // Whether the engine can be had (each run opens its own on its thread).
    bool EnsureEngine(bool flag);
    bool IsOCRReady(bool flag);
    // Nothing stays loaded between runs: true.
    bool UnloadEngine();
    bool IsPdfTextExtractionDisabled() const { return m_pdfTextDisabled; }

    // Kept for the front end; nothing here calls it.
    void SetProgressCallback(ProgressCallback callback, void* context);
    ProgressCallback GetProgressCallback() const { return m_callback; }

    // The endorsement margins of the settings, in points; made and saved
    // back on first use, kept for the process.
    const CEndorsementTextMargins& GetEndorsementMargins();
    // Whether some page of the PDF has text inside its body, the margins
    // left out.
    // Stops (false) at the next page once cancel (may be null) is set. A
    // stored path is converted on the way in, here and in ExtractPdfText.
    static bool IsTextPDF(const pathfs::FilePath& path, const CEndorsementTextMargins& margins,
                          const std::atomic<bool>* cancel = nullptr);

    // Whether the OCR engine and its language are there.
    bool IsEngineLoaded() const;
    const std::string& GetLanguage() const { return m_language; }

    // Reads the package at pexPath and writes <saveFolder>/<guid>.xml
    // (without its DOCTYPE line when noDoctype is set, boxes multiplied by
    // scale) and the definition file beside it (the folder is made, mode
    // 0700, when missing); a secondary folder (may be empty: none) gets the
    // same at its own scale. stop (may be none) is looked at between pages.
    // A page file that fails is logged and the others are read: its pages
    // stay empty, so later pages keep their places, and the result is
    // kOcrPartial when others were read (saved too); when none was, the
    // last failure's code (nothing saved). kOcrHalted stops at once and
    // saves nothing.
    int32_t RecognizeDocument(const std::string& pexPath, const std::string& saveFolder, const std::string& guid,
                              IOCRClient* client, bool noDoctype, double scale, const std::string& secondaryFolder,
                              double secondaryScale, const std::atomic<bool>* stop);

    // Steps of a recognition (outside one they answer kOcrNotLoaded). One
    // image file as the next page of the exhibit: 5 when it is missing or
    // a folder, the engine's failure, 9 when cancel is set or the client
    // asks to stop.
    static int32_t PrepareAndOCRFile(const std::string& path, IOCRClient* client, const std::atomic<bool>* cancel);
    // The first pageCount pages of a file the engine does not read (JBIG2,
    // PDF, a multi-page image), each through a JPEG copy that the client
    // makes (the file itself when none comes), until one fails.
    static int32_t PrepareImageFormatNotHandledByOCR(const std::string& path, uint32_t pageCount, IOCRClient* client,
                                                     const std::atomic<bool>* cancel);

    // The OCR data that ProcessPlainText fills: the running recognition's
    // (tests may set their own; the caller keeps ownership).
    static COCRData* GetCurrentData();
    static void SetCurrentData(COCRData* data);

    // Turns the engine's text into items of the current data's open page.
    // 0 done, 1 no text object, 7 the text or its length could not be read.
    // The text object is released and emptied whenever one was given.
    static int32_t ProcessPlainText(std::unique_ptr<platform::ocr::IPlainText>& text);
    // Records the collected word and mark (when their boxes read and are
    // in range) and resets the collector. 1 without a text object, else 0.
    static int32_t FlushWord(std::string& word, int32_t& first, int32_t& last, std::string& punctuation,
                             int32_t& punctuationIndex, const platform::ocr::IPlainText* text);
    // The words of a PDF's text layer: one page of target per PDF page,
    // from place 0; a word is a run of ASCII letters and digits, its box the
    // union of its characters' at 300 dpi on the page as shown. The client
    // hears of every page (its answer is not asked for). False when the PDF
    // does not open or cancel is set.
    static bool ExtractPdfText(const pathfs::FilePath& path, COCRData& target, IOCRClient* client,
                               const std::atomic<bool>* cancel);

protected:
    COCRManager();

private:
    std::string m_language = "eng";
    bool m_pdfTextDisabled = false;
    ProgressCallback m_callback = nullptr;
    void* m_callbackContext = nullptr;
    std::unique_ptr<CEndorsementTextMargins> m_margins;
};
