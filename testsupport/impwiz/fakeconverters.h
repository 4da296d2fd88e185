// Converters that stand in for the real ones in the import wizard's tests:
// each writes a real transcript with the transcript library's writer (one
// line of the source a transcript line, a page every lines-per-page lines),
// fills the line map, video references and annotations as a converter
// would, and the exchange-package reader unpacks with the unzip program.
// Knobs let a test fail a step or make a reader throw.
#pragma once

#include "import/converters/converters.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace impwiz {

// Writes pages of lines (page numbers from firstPage) as a transcript at
// path; false when a step fails.
bool WriteTranscript(const std::string& path, const std::vector<std::string>& lines, int linesPerPage,
                     int firstPage, CTXAuxData& aux, const std::vector<std::string>& times = {});

// The lines of a text file (CR LF or LF), without the ends.
std::vector<std::string> ReadLines(const std::string& path);

class FakeConverters : public CConverterFactory {
public:
    FakeConverters();
    ~FakeConverters() override;

    // --- knobs
    bool failWriteEnvelope = false;
    bool failConvert = false;
    bool zeroPages = false;
    int pagesWithoutLineNumbers = 0;
    int preParsedLinesPerPage = 25;
    // Annotation readers answer these (a throw when throwText is set).
    CTXAnnotationList annotations;
    std::string annotationTitle;
    std::string throwText;
    // The edition XML converter's video references and kept text.
    CTXVideoRefList videoRefs;
    std::string keptText;
    // Time texts of the written lines (second text), by absolute line.
    std::vector<std::string> lineTimes;
    // What the last converters were given.
    STXTextLayout lastLayout;
    std::string lastReportPath;
    int writeEnvelopeCalls = 0;

    std::unique_ptr<CTextToPvxStructure> MakeTextConverter() override;
    std::unique_ptr<CTXPreParser> MakePreParser(bool assumeDos) override;
    std::unique_ptr<CPtfToPvxConverter> MakePtfConverter(CTXAuxData* aux, CTXAnnotationList* annotations) override;
    std::unique_ptr<CXMLToPvxConverter> MakeXmlConverter(CTXAuxData* aux, CTXAnnotationList* annotations) override;
    std::unique_ptr<CQvXMLToPvxConverter> MakeQvXmlConverter(CTXAuxData* aux,
                                                             CTXAnnotationList* annotations) override;
    std::unique_ptr<CParseQvXmlAnnotations> MakeQvXmlAnnotationReader() override;
    std::unique_ptr<CParseTrnAnnotations> MakeTrnAnnotationReader() override;
    std::unique_ptr<CLPFile> MakeExchangeReader() override;
    std::unique_ptr<CPtsXMLExporter> MakeVideoXmlExporter() override;
    bool SplitSummation(const std::string& source, STrnSplit& split) override;
    bool WriteEnvelope(const std::string& input, const std::string& output, CTXAuxData& aux,
                       uint16_t hdrFtrOption, bool selfViewing, bool newGuid) override;
};

// Installs the fakes for a scope.
class ScopedFakeConverters : public FakeConverters {
public:
    ScopedFakeConverters() { SetConverterFactory(this); }
    ~ScopedFakeConverters() override { SetConverterFactory(nullptr); }
};

}  // namespace impwiz
