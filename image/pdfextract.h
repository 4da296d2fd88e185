// Pictures out of PDF exhibits without rendering them, and whether a PDF
// has text beyond its margins.
//
// CPDFImageExtractor runs poppler's pdfimages ("-j": JPEG pictures kept as
// JPEG) on a PDF and turns what it writes (root-NNN.ppm, .pbm, .jpg) into
// image<N+1>.jpg (colour, from PPM), image<N+1>.tif (bilevel, from PBM,
// inverted) and image<N+1>.jpg (copied) in the output folder. The helper's
// listing ("-list") tells which files are masks (a picture's soft or
// explicit mask, removed and never counted), which are a picture placed
// again (one picture, however often the pages place it) and each picture's
// resolution where the page places it,
// which every image file then carries (a copied JPEG in its JFIF header,
// one added where the stream has none; an RGB stream, which JFIF cannot
// describe, is encoded again). The helper runs page by page, on the pages
// that place a picture first only, so a picture placed again elsewhere is
// never written. More distinct pictures than pages, a page placing more
// than kMostPlacementsPerPage pictures, or no listing fail the run before
// the helper writes anything, and nothing the helper wrote stays in the
// folder, whichever way the run ends. Every file is written through the file layer's
// replacement primitive. Per-file failures ask the user through message
// boxes (OK goes on, Cancel stops).
//
// PdfHasBodyText reads the PDF through the PDF kit: 1 when some page has a
// text object outside the margin bands, 2 when none has, 0 on failure or
// when cancel (may be null; set from any thread) is set before a page.
//
// Paths are native. Threads: the user-interface thread (modal boxes, and
// the run waits for the helper).
#pragma once

#include "picture/endorsementmargins.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

// Walks the files of one folder whose names match a pattern, in name order.
class CDirectoryIterator {
public:
    // "folder/pattern"; a text without '*' or '?' is a folder, all of whose
    // files are wanted.
    explicit CDirectoryIterator(const char* pattern);
    virtual ~CDirectoryIterator() = default;

    bool IsValid() const { return m_index < m_names.size(); }
    void Next() { ++m_index; }
    std::string GetFileName() const;
    // The name before its last '.', the whole name without one.
    std::string GetFileTitle() const;
    // From the last '.' on, dot included; empty without one.
    std::string GetFileExt() const;
    // Not "." or "..", not a folder.
    static bool IsWanted(const std::string& folder, const std::string& name);

private:
    std::vector<std::string> m_names;
    size_t m_index = 0;
};

// A picture as the helper's listing gives it.
struct PdfPicture {
    std::string kind;  // "image", "mask", "smask", "stencil"
    int xPpi = 0, yPpi = 0;  // its pixels over its placed size on the page
    int object = 0;          // its object number; 0 for a picture inline in a page
    bool repeat = false;     // an object an earlier picture number already placed
    int page = 0;            // the page that places it, from 1
};

class IPdfExtractorProgress {
public:
    virtual ~IPdfExtractorProgress() = default;
    virtual void OnProgress(int index, int total) = 0;
};

class CPDFImageExtractor {
public:
    CPDFImageExtractor(IPdfExtractorProgress* progress, bool flag);
    virtual ~CPDFImageExtractor() = default;

    // True when every picture became an image file; outFiles (may be null)
    // then holds them in order. False when the helper failed, wrote nothing,
    // wrote more pictures than pageCount, or a file failed and the user
    // stopped.
    [[nodiscard]] bool SaveAsImageFiles(int pageCount, const char* pdfPath, const char* outputFolder, const char* prefix,
                          std::vector<std::string>* outFiles);

    const std::vector<std::string>& GetProducedFiles() const { return m_files; }
    int GetResolution() const { return m_resolution; }
    int GetImageCount() const { return m_imageCount; }

    // The helper that extracts the pictures (absolute; tests point it elsewhere).
    static std::string& ToolPath();

    // One picture with its masks, placed a few times over: a page that
    // places more is no scanned page, and the helper would write a file for
    // each placement.
    static constexpr int kMostPlacementsPerPage = 16;

private:
    // Runs the helper on each page that places a picture first, leaving
    // the files it wrote of those pictures under the names a run over the
    // whole PDF gives them; the masks and placements again it writes go.
    bool ExtractPages(const std::string& folder, const std::string& prefix);
    bool ConvertFile(const std::string& folder, const CDirectoryIterator& file, int loadFormat, int saveFormat);
    bool CopyJpegFile(const std::string& folder, const CDirectoryIterator& file);
    // The listed resolution of the picture whose file has this title, if any.
    const PdfPicture* Placed(const std::string& title) const;
    // "<the PDF>, picture n" for the picture whose file has this title: the
    // files the helper writes are ours, not the user's.
    std::string PictureInPdf(const std::string& title) const;

    std::map<int, PdfPicture> m_pictures;  // the last run's listing by picture number

    std::vector<std::string> m_files;
    int m_resolution = 0;
    [[maybe_unused]] bool m_flag;  // kept as given; nothing reads it yet
    IPdfExtractorProgress* m_progress;
    int m_imageCount = 0;
    int m_progressIndex = 0;
    int m_pageCount = 0;
    std::string m_strPdfPath;  // the run's PDF, as the caller named it
};

int PdfHasBodyText(const char* pdfPath, const CEndorsementTextMargins& margins,
                   const std::atomic<bool>* cancel = nullptr);
