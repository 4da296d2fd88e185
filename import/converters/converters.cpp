/*
 * Supplies the import wizard's converters, and its repaginating, splitting and envelope-writing
 * steps, through one replaceable factory object. Each Make method hands the caller a fresh
 * converter to own, set up and run, while the file steps forward to free functions, translating
 * record fields and argument order. The factory holds no data; the shared state is the pointer to
 * the installed factory, which GetConverterFactory reads on each call.
 */
#include "import/converters/converters.h"
#include "import/converters/repaginate.h"

#include "foundation/lexception.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"

#include <cstring>

// Structure detection is off in a new converter, so the caller sets bDetectStructure before
// Convert to collect entries.
std::unique_ptr<CTextToPvxStructure> CConverterFactory::MakeTextConverter()
{
    return std::make_unique<CTextToPvxStructure>();
}

std::unique_ptr<CTXPreParser> CConverterFactory::MakePreParser(bool assumeDos)
{
    return std::make_unique<CTXPreParser>(assumeDos);
}

// The converter keeps bare pointers to aux and annotations, so both must outlive it.
std::unique_ptr<CPtfToPvxConverter> CConverterFactory::MakePtfConverter(CTXAuxData* aux,
                                                                       CTXAnnotationList* annotations)
{
    return std::make_unique<CPtfToPvxConverter>(aux, annotations);
}

std::unique_ptr<CXMLToPvxConverter> CConverterFactory::MakeXmlConverter(CTXAuxData* aux,
                                                                       CTXAnnotationList* annotations)
{
    return std::make_unique<CXMLToPvxConverter>(aux, annotations);
}

std::unique_ptr<CQvXMLToPvxConverter> CConverterFactory::MakeQvXmlConverter(CTXAuxData* aux,
                                                                           CTXAnnotationList* annotations)
{
    return std::make_unique<CQvXMLToPvxConverter>(aux, annotations);
}

std::unique_ptr<CParseQvXmlAnnotations> CConverterFactory::MakeQvXmlAnnotationReader()
{
    return std::make_unique<CParseQvXmlAnnotations>();
}

std::unique_ptr<CParseTrnAnnotations> CConverterFactory::MakeTrnAnnotationReader()
{
    return std::make_unique<CParseTrnAnnotations>();
}

// The reader starts without an owner window; SetOwner must come before Extract if the progress
// window is to belong to the wizard.
std::unique_ptr<CLPFile> CConverterFactory::MakeExchangeReader()
{
    return std::make_unique<CLPFile>();
}

std::unique_ptr<CPtsXMLExporter> CConverterFactory::MakeVideoXmlExporter()
{
    return std::make_unique<CPtsXMLExporter>();
}

bool CConverterFactory::RepaginateTranscript(const std::string& source, const std::string& output,
                                             STXRepaginateRecord& record, STXRepaginateResult& result)
{
    RepaginateSettings settings;
    settings.Repaginate = record.bReformat;
    settings.RepaginateLines = record.nTargetLinesPerPage;
    settings.Rewrap = record.bRewrap;
    settings.RewrapChars = record.nCharsPerLine;
    settings.PreserveMode = record.nPreserveMode;
    settings.StartIgnore = record.nFirstPagesKept;
    settings.EndIgnore = record.nLastPagesKept;
    settings.SetFirstPage = record.bSetFirstPage;
    settings.FirstPageNumber = record.nFirstPage;
    // The two fields are independent despite their shared name: the first discards line one, the
    // second inserts a blank one.
    settings.DiscardLineOne = record.bNewYorkHeader;
    settings.InsertLineOne = record.nNewYorkVariant;
    uint32_t pages = 0;
    const bool ok = ::RepaginateTranscript(source, output, settings, pages);
    // Copied back even on failure, so a reused record carries these values: a first page of 0 that
    // came back as 5 goes in as 5 next time.
    record.nFirstPage = settings.FirstPageNumber;
    record.nFirstPagesKept = settings.StartIgnore;
    record.nLastPagesKept = settings.EndIgnore;
    result.nPageCount = static_cast<int32_t>(pages);
    result.nLinesPerPage = settings.RepaginateLines & 0xFF;
    result.nFirstPage = settings.FirstPageNumber;
    return ok;
}

bool CConverterFactory::SplitSummation(const std::string& source, STrnSplit& split)
{
    // The annotation path comes before the text path; both are plain strings, so swapping them
    // would still compile.
    return SplitTrnFile(source, split.strAnnotationPath, split.strTextPath, split.strError);
}

bool CConverterFactory::WriteEnvelope(const std::string& input, const std::string& output, CTXAuxData& aux,
                                      uint16_t hdrFtrOption, bool selfViewing, bool newGuid)
{
    if (selfViewing) {
        // A self-viewing file needs the viewer program, which the
        // conversion does not carry ("XNOENVELOPE").
        return WriteFinalFile(input, output, true, hdrFtrOption, aux, 0, std::string(), newGuid);
    }
    // The leading :: is needed because this method hides the free function, which also takes the
    // header option before aux.
    return ::WriteEnvelope(input, output, hdrFtrOption, aux, newGuid);
}

namespace {
// Not owned: whoever installs a factory must install null or another one before destroying it.
CConverterFactory* g_factory = nullptr;
}  // namespace

CConverterFactory& GetConverterFactory()
{
    // Built on the first call, even if another factory is installed. A reference kept by a caller
    // does not follow a later SetConverterFactory.
    static CConverterFactory builtIn;
    return g_factory != nullptr ? *g_factory : builtIn;
}

void SetConverterFactory(CConverterFactory* factory)
{
    g_factory = factory;
}
