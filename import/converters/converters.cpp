#include "import/converters/converters.h"

#include "foundation/lexception.h"
#include "util/xerr.h"

#include <cstring>

void ReportConverterMissing(const char* kindName)
{
    XErrSetError(kConvNotAvailableCode, "Converting %s sources is not available in this version.", kindName);
}

bool CTXConverterBase::Convert()
{
    ReportConverterMissing(m_kindName);
    return false;
}

std::unique_ptr<CTXAnnotationList> CParseTrnAnnotations::Parse(const std::string&, std::string&)
{
    ReportConverterMissing("Summation");
    return nullptr;
}

bool CLPFile::Extract(const std::string&, const std::string&, int32_t& filesUncompressed)
{
    filesUncompressed = 0;
    ReportConverterMissing("exchange package");
    return false;
}

std::unique_ptr<CTextToPvxStructure> CConverterFactory::MakeTextConverter()
{
    return std::make_unique<CTextToPvxStructure>();
}

std::unique_ptr<CTXPreParser> CConverterFactory::MakePreParser(bool assumeDos)
{
    return std::make_unique<CTXPreParser>(assumeDos);
}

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

std::unique_ptr<CLPFile> CConverterFactory::MakeExchangeReader()
{
    return std::make_unique<CLPFile>();
}

std::unique_ptr<CPtsXMLExporter> CConverterFactory::MakeVideoXmlExporter()
{
    return std::make_unique<CPtsXMLExporter>();
}

bool CConverterFactory::RepaginateTranscript(const std::string&, const std::string&, STXRepaginateRecord&,
                                             STXRepaginateResult&)
{
    ReportConverterMissing("repaginated");
    return false;
}

bool CConverterFactory::SplitSummation(const std::string&, STrnSplit& split)
{
    split.strError = "Converting Summation sources is not available in this version.";
    return false;
}

bool CConverterFactory::WriteEnvelope(const std::string&, const std::string&, CTXAuxData&, uint16_t, bool, bool)
{
    ReportConverterMissing("converted");
    return false;
}

namespace {
CConverterFactory* g_factory = nullptr;
}  // namespace

CConverterFactory& GetConverterFactory()
{
    static CConverterFactory standIns;
    return g_factory != nullptr ? *g_factory : standIns;
}

void SetConverterFactory(CConverterFactory* factory)
{
    g_factory = factory;
}

std::vector<std::string> ReadSideFileRecords(const std::string& bytes, size_t recordSize)
{
    if (bytes.compare(0, 3, "1.0") != 0)
        throw QVFC::LFileException("Incorrect LPX file format");
    std::vector<std::string> records;
    if (recordSize == 0)
        return records;
    for (size_t pos = 3; pos + recordSize <= bytes.size(); pos += recordSize)
        records.push_back(bytes.substr(pos, recordSize));
    return records;
}
