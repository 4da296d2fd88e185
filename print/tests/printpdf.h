// Prints every sheet of a handler on the tests' PDF printer ("Test Printer",
// installed by the test through qvprint::SetPrinterSystem) into a PDF file,
// at the print engine's zoom; answers the number of sheets.
#pragma once

#include "platform/print/printers.h"
#include "print/ui/previewhandler.h"

#include <gtest/gtest.h>

#include <string>

namespace printtest {

inline int PrintSheetsToPdf(CPreviewHandler& handler, const std::string& pdf, const std::string& title)
{
    auto& printers = qvprint::Printers();
    qvprint::SDevMode mode;
    EXPECT_TRUE(printers.GetDefaultDevMode("Test Printer", mode));
    auto dc = printers.CreateDC("Test Printer", mode);
    EXPECT_TRUE(dc);
    if (!dc)
        return 0;
    const int sheets = handler.GetSheetCount(nullptr, dc.get());
    EXPECT_TRUE(dc->StartDoc(title, pdf));
    for (int sheet = 0; sheet < sheets; ++sheet) {
        EXPECT_TRUE(dc->StartPage());
        EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), sheet, 2.0f, false, nullptr));
        EXPECT_TRUE(dc->EndPage());
    }
    EXPECT_TRUE(dc->EndDoc());
    return sheets;
}

}  // namespace printtest
