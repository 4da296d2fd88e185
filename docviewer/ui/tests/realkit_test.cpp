// The extended window over the kit itself (libsccvw.so from the program's
// folder, its exports from libqvdocviewkit.so): a small PDF opened, its pages
// counted, its text read and a page drawn.
#include "docviewer/ui/viewertechwndex.h"

#include "docviewer/ui/viewertechapi.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpageinfo.h"
#include "testsupport/pdfobjects.h"
#include "testsupport/tool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds a two-page PDF in memory, writes it to a temporary folder and opens it in one hidden
// extended window over the libraries in QV_PROGRAM_DIR. Loading has to finish before anything is
// asked of the document, and the display filter appears only once Qt events have been processed
// after that. The page count, text, page size and bitmap are then checked against values that
// follow from the PDF's own objects.
std::string TwoPagePdf()
{
    // An entry's place in this list, counted from 1, is the number the references use: "3 0 R" and
    // "4 0 R" are the two pages, "5 0 R" the font. Inserting an entry shifts the later ones.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 7 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        qvtest::PdfStreamObject("BT /F1 24 Tf 72 700 Td (The quick brown fox) Tj ET"),
        qvtest::PdfStreamObject("BT /F1 24 Tf 72 700 Td (Second page words) Tj ET"),
    };
    return qvtest::PdfOfObjects(objects);
}

TEST(ViewerTechWndRealKit, OpensCountsReadsAndDrawsAPdf)
{
    // Declared before the window, so it is destroyed after it.
    CVTScopedKitFolder folder(QV_PROGRAM_DIR);
    qvtest::TempDir dir("vtwnd-kit-");
    const std::string pdf = dir.Path() + "/exhibit.pdf";
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before
    // ViewFile.
    std::ofstream(pdf, std::ios::binary) << TwoPagePdf();

    CViewerTechWndEx wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    ASSERT_NE(GetViewerKitWindowFunctions(), nullptr);
    wnd.ViewFile(pdf);
    wnd.WaitUntilDocumentLoaded();
    EXPECT_FALSE(wnd.IsBusy());
    // The display notification follows the load: the display is filtered.
    for (int i = 0; i < 20 && wnd.GetSubclassedWnd() == nullptr; ++i)
        QCoreApplication::processEvents();
    ASSERT_NE(wnd.GetSubclassedWnd(), nullptr);
    EXPECT_EQ(wnd.GetSubclassedWnd()->GetViewerTechWnd(), &wnd);
    EXPECT_EQ(wnd.GetVTFileType(), 1500u);
    EXPECT_TRUE(wnd.IsTextDocumentType());

    ASSERT_NE(wnd.GetPageInfo(), nullptr);
    EXPECT_EQ(wnd.GetPageInfo()->GetPageCount(), 2u);
    const std::string text = wnd.GetText(wnd.GetDocumentStart(), wnd.GetDocumentEnd());
    EXPECT_NE(text.find("quick brown fox"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;

    // Pages count from 0 here. A point is 20 twips: 612 x 20 = 12240 and 792 x 20 = 15840.
    EXPECT_EQ(wnd.GetPageSizeTwips(1), (SViewerTechSize{12240, 15840}));
    // At 72 dots per inch one point is one pixel, hence 612 by 792 below.
    TXGlobalHandle dib = wnd.DrawPageToBitmap(0, 72);
    ASSERT_TRUE(dib);
    TXDibHeader header;
    ASSERT_TRUE(GetDIBHeaderInfo(dib.get(), header));
    EXPECT_EQ(header.biWidth, 612);
    EXPECT_EQ(header.biHeight, 792);
    // Black text on white: some pixel of the page is dark.
    const uint8_t* bits = DIBBitsAddress(*dib);
    size_t dark = 0;
    for (size_t i = 0; i < header.biSizeImage; ++i)
        dark += bits[i] < 64;
    EXPECT_GT(dark, 100u);
    wnd.CloseFile();
}

}  // namespace
