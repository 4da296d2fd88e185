// The OCR manager: reads every page of an image exhibit's package with the
// OCR engine (platform/ocr) and writes the result as one OCR XML document
// (bundlebuild/ocrxmldoc.h) named by the exhibit's GUID, with its
// definition file beside it.
//
// Pages whose files the engine reads (PNG, TIFF, JPEG, BMP with one page in
// the member) go to it as they are; for any other page (JBIG2, PDF, a page
// of a multi-page member) the client is asked for a JPEG copy of that page,
// and the member itself is tried when it gives none.
//
// Threads: RecognizeDocument runs on the caller's thread (the OCR run's
// worker) and makes its own engine there; the client is called on that
// thread. GetInstance and DestroyInstance belong to the user-interface
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CQvImage;

// The results of a recognition that callers tell apart.
enum OCRResultCode : int32_t {
    kOcrOk = 0,
    kOcrSaveFailed = 4,       // the result could not be written
    kOcrImagesNotFound = 5,   // the package or its page files could not be read
    kOcrNotAnalysed = 6,      // the engine could not read a page
    kOcrBadPage = 7,          // a page the engine does not take (size, depth)
    kOcrHalted = 9,           // the client or the stop flag ended the run
};

// What a recognition tells its caller and asks of it. Returning false from
// OCRUpdateProgress stops the recognition (kOcrHalted).
class IOCRClient {
public:
    virtual bool StartFile() = 0;
    virtual bool OCRUpdateProgress() = 0;
    virtual bool EndFile() = 0;
    // A JPEG copy of one page of the image (loaded from source, held for
    // the call) at jpegPath (filled when empty); false when none was made.
    virtual bool SaveImageAsJpg(const std::string& source, std::string& jpegPath, uint32_t page,
                                const std::shared_ptr<CQvImage>& image) = 0;
    virtual ~IOCRClient() = default;
};

class COCRManager {
public:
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
    virtual ~COCRManager();

    // Whether the OCR engine and its language are there.
    bool IsEngineLoaded() const;
    const std::string& GetLanguage() const { return m_language; }

    // Reads the package at pexPath and writes <resultFolder>/<guid>.xml
    // and the definition file beside it (the folder is made, mode 0700,
    // when missing). allPages false reads the first page only; the boxes
    // are multiplied by xScale and yScale; language empty: the manager's.
    // stop (may be none) is looked at between pages. kOcrOk or a code.
    int32_t RecognizeDocument(const std::string& pexPath, const std::string& resultFolder, const std::string& guid,
                              IOCRClient* client, bool allPages, float xScale, const std::string& language,
                              float yScale, const std::atomic<bool>* stop);

protected:
    COCRManager() = default;

private:
    std::string m_language = "eng";
};
