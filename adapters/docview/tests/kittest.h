// Helpers of the kit's tests: documents opened and exported through the C
// calls, the outside tools' view of a PDF (pdftotext's words and word boxes,
// pdfinfo's page sizes), the readers' view of the exports, and a stand-in
// for LibreOffice that records how it was called.
#pragma once

#include "adapters/docview/kit.h"
#include "testsupport/tool.h"

#include <optional>
#include <string>
#include <vector>

namespace kittest {

struct Word {
    std::string text;  // UTF-8
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The document at path opened, or null (the code in *code).
DAHandle Open(const std::string& path, uint32_t* code = nullptr);

// Runs one export of the document into path: the first failing code.
uint32_t Export(DAHandle document, uint32_t format, const std::string& path);

// The stream's words (split at white space), UTF-8, with their boxes.
std::vector<Word> StreamWords(const docview::TextStream& stream);

// pdftotext -raw's words of the PDF, in order; nullopt without the tool.
std::optional<std::vector<std::string>> PdftotextWords(const std::string& pdf);
// pdftotext -bbox's words with their boxes.
std::optional<std::vector<Word>> PdftotextBoxes(const std::string& pdf);
// pdfinfo's page sizes in points.
std::optional<std::vector<std::pair<double, double>>> PdfinfoSizes(const std::string& pdf);

// Words of our stream with no pdftotext word of the same text whose box lies
// within tolerance points on every side; each as "text (l t r b)".
std::vector<std::string> BoxMismatches(const std::vector<Word>& ours, const std::vector<Word>& theirs,
                                       double tolerance);

// Checks, as gtest failures, that the two exports of the document pass
// xmllint and that the landed readers read them in one numbering: each page's
// groups cover exactly the stream's offsets of that page, the body of every
// page as the page information sees it, and the word list gives the
// stream's text back. Returns the page count the page table read.
size_t CheckExports(DAHandle document, const qvtest::TempDir& dir);

// A stand-in for LibreOffice: a shell script that records its arguments
// (one a line) in <dir>/args.txt, then does what body says ("copy" puts
// pdf into the --outdir folder; else the shell text given is run).
std::string FakeOffice(const qvtest::TempDir& dir, const std::string& body);
// The shell text that copies pdf into the --outdir folder as out.pdf.
std::string CopyPdf(const std::string& pdf);

// Lines of a text file.
std::vector<std::string> Lines(const std::string& path);

}  // namespace kittest
