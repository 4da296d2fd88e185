// The context a report shows around each hit or annotation: transcript
// lines or question-and-answer pairs around a transcript hit, text lines
// around a hit in a native document, and a cut-out of the page image
// around a hit or an annotation in an imaged document, all by the report's
// context options.
//
// The report writer owns one handler per report run and calls it for every
// result item. The handler holds its five data handlers (built on the case
// database it was made with) and the text lines of the native document
// last asked for. Threads: the case database's. Failures: logged, answered
// by the result or by leaving the caller's values untouched; nothing
// throws.
#pragma once

#include "binderdb/binderdb.h"
#include "binderdb/documentsets.h"
#include "binderdb/reportoptions.h"
#include "caselib/reports/reportdatahandlers.h"
#include "docviewer/viewertechlines.h"
#include "search/searchsd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A corner of an image slice.
struct SImageXY {
    uint16_t x = 0;
    uint16_t y = 0;
};

// The page images a slice is cut from: the image library's unless a
// factory is installed (SetReportImageSourceFactory; tests give their own).
// The image library's formats are those the program installed at start.
class IReportImageSource {
public:
    virtual ~IReportImageSource() = default;
    // The size of page (0-based) of the file in pixels; false when it
    // cannot be loaded.
    virtual bool PageSize(const std::string& path, int page, double& width, double& height) = 0;
    // Crops the rectangle out of the page and saves it as a JPEG file at
    // target; the scale applied goes to scale. False on failure.
    virtual bool CropToJpeg(const std::string& path, int page, double x, double y, double width, double height,
                            const std::string& target, float& scale) = 0;
};
std::unique_ptr<IReportImageSource> CreateImageLibraryPageSource();
using ReportImageSourceFactory = std::unique_ptr<IReportImageSource> (*)();
void SetReportImageSourceFactory(ReportImageSourceFactory factory);
// The installed factory's page images, else the image library's.
std::unique_ptr<IReportImageSource> CreateReportImageSource();

class CReportContextHandler {
public:
    // options may be null: then no context is applied.
    CReportContextHandler(CBinderDB* db, CReportOptionsEx* options);
    virtual ~CReportContextHandler();
    CReportContextHandler(const CReportContextHandler&) = delete;
    CReportContextHandler& operator=(const CReportContextHandler&) = delete;

    // The word index's document id of a content item, or 0xFFFFFFFF.
    uint32_t GetDocWIId(uint32_t localId, uint32_t documentType);
    // Widens a transcript hit to its context (start and end are transcript
    // points, in and out).
    virtual void AdjustTranscriptContexts(CSearchSD* search, const SResultSetRow& row, uint32_t& start,
                                          uint32_t& end);
    // Fills the image data handler with the slice to show for the row and
    // gives its corners; createFile writes the slice file.
    virtual bool GetImageSlice(const SResultSetRow& row, SImageXY& upperLeft, SImageXY& lowerRight,
                               bool createFile);
    // The full path of the native file of a document, pleading or research
    // row; empty for other kinds.
    std::string GetContentPath(const SResultSetRow& row);
    // The text lines of a native-document hit between the two offsets; the
    // list is replaced only when lines are available.
    void GetTextContext(const SResultSetRow& row, uint32_t startOffset, uint32_t endOffset,
                        std::vector<ParagraphLine>& lines, bool showContext);
    // Loads the annotation into the annotation data handler; whether found.
    bool LoadAnnotation(uint32_t annotationId);

    CAnnotationDataHandler& GetAnnotationDataHandler() { return m_annotation; }
    CImageDataHandler& GetImageDataHandler() { return m_image; }
    CDocumentDataHandler& GetDocumentDataHandler() { return m_document; }
    CPleadingDataHandler& GetPleadingDataHandler() { return m_pleading; }
    CResearchDataHandler& GetResearchDataHandler() { return m_research; }

    void SetImageSource(std::unique_ptr<IReportImageSource> source) { m_pImages = std::move(source); }
    // How many times a native document's text lines were opened (a second
    // hit in the same document reuses them).
    int32_t GetTextOpenCount() const { return m_nTextOpens; }

    // The lines of [start, end] with count / 2 lines before and the rest
    // after; the lines of the pages the range lies on.
    static std::vector<ParagraphLine> TextLines(const CViewerTechLines& lines, uint32_t start, uint32_t end,
                                                uint32_t count);
    static std::vector<ParagraphLine> TextPage(const CViewerTechLines& lines, uint32_t start, uint32_t end);

protected:
    // Opens the text lines of a native document (the reader is new); tests
    // may give lines of their own.
    virtual bool OpenTextLines(CViewerTechLines& lines, const std::string& path);

private:
    std::string ImagePathOfRow(const SResultSetRow& row, std::string& guid);

    CBinderDB* m_pBinderDB;
    CReportOptionsEx* m_pOptions;
    CResearchDataHandler m_research;
    CDocumentDataHandler m_document;
    uint32_t m_nDocumentId = 0;
    CPleadingDataHandler m_pleading;
    CAnnotationDataHandler m_annotation;
    CImageDataHandler m_image;
    std::string m_strTextPath;
    std::unique_ptr<CViewerTechLines> m_pTextLines;
    std::unique_ptr<IReportImageSource> m_pImages;
    int32_t m_nTextOpens = 0;
};
