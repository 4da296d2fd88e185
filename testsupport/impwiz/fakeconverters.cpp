#include "testsupport/impwiz/fakeconverters.h"

#include "base/sdexception.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txkey.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/guid.h"
#include "util/xerr.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace impwiz {

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool WriteTranscript(const std::string& path, const std::vector<std::string>& lines, int linesPerPage,
                     int firstPage, CTXAuxData& aux, const std::vector<std::string>& times)
{
    const std::string lumps = path + ".lumps";
    {
        CTXWriteFile writer;
        if (!writer.Create(lumps))
            return false;
        size_t at = 0;
        for (int p = 0; at < lines.size(); ++p) {
            CTranscriptPage page(0, static_cast<uint32_t>(firstPage + p));
            for (int n = 1; n <= linesPerPage && at < lines.size(); ++n, ++at)
                page.AddLine(static_cast<uint8_t>(n), lines[at], at < times.size() ? times[at] : std::string());
            if (!writer.WritePage(page))
                return false;
        }
    }
    const bool written = WriteFinalFile(lumps, path, false, 1, aux, 0, "", aux.TxGuid == kNullGuid);
    std::remove(lumps.c_str());
    return written;
}

namespace {

// Lines of a source as a converter would take them: a PTF source's
// header lines ("key=value" up to "end=Head") are dropped.
std::vector<std::string> SourceLines(const std::string& path)
{
    std::vector<std::string> lines = ReadLines(path);
    if (!lines.empty() && lines[0] == "begin=Head") {
        size_t end = 0;
        while (end < lines.size() && lines[end] != "end=Head")
            ++end;
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(end + 1, lines.size())));
    }
    return lines;
}

template <class Base>
class Writing : public Base {
public:
    template <class... Args>
    Writing(FakeConverters& owner, CTXAuxData* aux, Args&&... args)
        : Base(std::forward<Args>(args)...), m_owner(owner), m_auxData(aux)
    {
    }
    bool Convert() override
    {
        if (m_owner.failConvert) {
            XErrSetError("XERR_FILEGENERIC", "The fake converter was told to fail.");
            return false;
        }
        const std::vector<std::string> lines = SourceLines(this->m_source);
        const int lpp = 25;
        this->m_linesPerPage = lpp;
        this->m_firstPage = 1;
        this->m_pageCount = m_owner.zeroPages ? 0 : static_cast<int32_t>((lines.size() + lpp - 1) / lpp);
        CTXAuxData scratch;
        CTXAuxData& aux = m_auxData != nullptr ? *m_auxData : scratch;
        if (!WriteTranscript(this->m_output, lines, lpp, 1, aux, m_owner.lineTimes))
            return false;
        Fill(lines.size(), lpp);
        return true;
    }

protected:
    virtual void Fill(size_t, int) {}
    FakeConverters& m_owner;
    CTXAuxData* m_auxData;
};

class FakeText : public Writing<CTextToPvxStructure> {
public:
    explicit FakeText(FakeConverters& owner) : Writing(owner, nullptr) {}
    void SetLayout(const STXTextLayout& layout) override
    {
        CTextToPvxStructure::SetLayout(layout);
        m_owner.lastLayout = layout;
    }
    bool Convert() override
    {
        if (!Writing::Convert())
            return false;
        m_linesPerPage = m_layout.nLinesPerPage > 0 ? m_layout.nLinesPerPage : 25;
        m_firstPage = m_layout.nFirstPage;
        m_pagesNoLineNums = m_owner.pagesWithoutLineNumbers;
        return true;
    }
};

class FakePreParser : public CTXPreParser {
public:
    FakePreParser(FakeConverters& owner, bool dos) : CTXPreParser(dos), m_owner(owner) {}
    bool Analyze(Result& result) override
    {
        result.nLinesPerPage = m_owner.preParsedLinesPerPage;
        result.nFirstPage = 1;
        return true;
    }

private:
    FakeConverters& m_owner;
};

class FakePtf : public Writing<CPtfToPvxConverter> {
public:
    FakePtf(FakeConverters& owner, CTXAuxData* aux, CTXAnnotationList* list) : Writing(owner, aux, aux, list) {}

protected:
    void Fill(size_t count, int lpp) override
    {
        if (m_lineMap != nullptr)
            for (size_t i = 0; i < count; ++i)
                (*m_lineMap)[static_cast<int32_t>(i + 1)] =
                    static_cast<int32_t>((i / lpp + 1) << 8 | (i % lpp + 1));
    }
};

class FakeXml : public Writing<CXMLToPvxConverter> {
public:
    FakeXml(FakeConverters& owner, CTXAuxData* aux, CTXAnnotationList* list) : Writing(owner, aux, aux, list) {}

protected:
    void Fill(size_t, int) override { m_keptText = m_owner.keptText; }
};

class FakeQvXml : public Writing<CQvXMLToPvxConverter> {
public:
    FakeQvXml(FakeConverters& owner, CTXAuxData* aux, CTXAnnotationList* list) : Writing(owner, aux, aux, list) {}
    bool OpenLog(const std::string& path) override
    {
        m_owner.lastReportPath = path;
        return CQvXMLToPvxConverter::OpenLog(path);
    }

protected:
    void Fill(size_t count, int lpp) override
    {
        if (m_lineMap != nullptr)
            for (size_t i = 0; i < count; ++i)
                (*m_lineMap)[static_cast<int32_t>(i + 1)] =
                    static_cast<int32_t>((i / lpp + 1) << 8 | (i % lpp + 1));
        if (m_videoRefs != nullptr)
            *m_videoRefs = m_owner.videoRefs;
        m_keptText = m_owner.keptText;
    }
};

template <class Base>
class FakeAnnotations : public Base {
public:
    explicit FakeAnnotations(FakeConverters& owner) : m_owner(owner) {}
    std::unique_ptr<CTXAnnotationList> Parse(const std::string&, std::string& title) override
    {
        if (!m_owner.throwText.empty())
            throw new CSDException(kSDErrorGeneral, m_owner.throwText.c_str(), nullptr, __FILE__, __LINE__);
        title = m_owner.annotationTitle;
        return std::make_unique<CTXAnnotationList>(m_owner.annotations);
    }

private:
    FakeConverters& m_owner;
};

int CountFiles(const std::string& folder)
{
    int count = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const std::string path = folder + "/" + name;
        if (::stat(path.c_str(), &st) == 0)
            count += S_ISDIR(st.st_mode) ? CountFiles(path) : 1;
    }
    ::closedir(dir);
    return count;
}

class UnzipReader : public CLPFile {
public:
    bool Extract(const std::string& package, const std::string& folder, int32_t& files) override
    {
        files = 0;
        // unzip skips the exchange package's header and warns (status 1).
        if (!qvtest::RunTool({"sh", "-c", "unzip -o -qq \"$0\" -d \"$1\"; test $? -le 1", package, folder})) {
            XErrSetError("XERR_FILEGENERIC", "Unzip failed or was cancelled by user");
            return false;
        }
        files = CountFiles(folder);
        return true;
    }
};

class FakeExporter : public CPtsXMLExporter {
public:
    bool Export(const CTXAuxData&, const CTXVideoSourceMap& sources, const std::string&,
                const std::string& xmlPath) override
    {
        std::ofstream out(xmlPath, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\r\n<BinderTranscriptInfo><VideoSources>";
        for (const auto& [name, entry] : sources)
            out << "<VideoSource Name=\"" << name << "\" Page=\"" << entry.wPage << "\" Line=\""
                << int(entry.bLine) << "\" Time=\"" << entry.strTime << "\"/>";
        out << "</VideoSources></BinderTranscriptInfo>\r\n";
        return static_cast<bool>(out);
    }
};

}  // namespace

FakeConverters::FakeConverters() = default;
FakeConverters::~FakeConverters() = default;

std::unique_ptr<CTextToPvxStructure> FakeConverters::MakeTextConverter()
{
    return std::make_unique<FakeText>(*this);
}

std::unique_ptr<CTXPreParser> FakeConverters::MakePreParser(bool assumeDos)
{
    return std::make_unique<FakePreParser>(*this, assumeDos);
}

std::unique_ptr<CPtfToPvxConverter> FakeConverters::MakePtfConverter(CTXAuxData* aux, CTXAnnotationList* list)
{
    return std::make_unique<FakePtf>(*this, aux, list);
}

std::unique_ptr<CXMLToPvxConverter> FakeConverters::MakeXmlConverter(CTXAuxData* aux, CTXAnnotationList* list)
{
    return std::make_unique<FakeXml>(*this, aux, list);
}

std::unique_ptr<CQvXMLToPvxConverter> FakeConverters::MakeQvXmlConverter(CTXAuxData* aux, CTXAnnotationList* list)
{
    return std::make_unique<FakeQvXml>(*this, aux, list);
}

std::unique_ptr<CParseQvXmlAnnotations> FakeConverters::MakeQvXmlAnnotationReader()
{
    return std::make_unique<FakeAnnotations<CParseQvXmlAnnotations>>(*this);
}

std::unique_ptr<CParseTrnAnnotations> FakeConverters::MakeTrnAnnotationReader()
{
    return std::make_unique<FakeAnnotations<CParseTrnAnnotations>>(*this);
}

std::unique_ptr<CLPFile> FakeConverters::MakeExchangeReader()
{
    return std::make_unique<UnzipReader>();
}

std::unique_ptr<CPtsXMLExporter> FakeConverters::MakeVideoXmlExporter()
{
    return std::make_unique<FakeExporter>();
}

bool FakeConverters::SplitSummation(const std::string& source, STrnSplit& split)
{
    std::vector<std::string> lines = ReadLines(source);
    split.strTextPath = source + ".txt";
    split.strAnnotationPath = source + ".notes.xml";
    std::ofstream text(split.strTextPath, std::ios::binary);
    for (const std::string& line : lines)
        if (line.rfind("<TRN>", 0) != 0)
            text << line << "\r\n";
    std::ofstream(split.strAnnotationPath, std::ios::binary) << "<Annotations/>\r\n";
    return true;
}

bool FakeConverters::WriteEnvelope(const std::string& input, const std::string& output, CTXAuxData& aux,
                                   uint16_t hdrFtrOption, bool selfViewing, bool newGuid)
{
    ++writeEnvelopeCalls;
    if (failWriteEnvelope) {
        XErrSetError("XERR_FILEGENERIC", "The transcript could not be written.");
        return false;
    }
    if (newGuid)
        aux.TxGuid = CreateGuid();
    return RewriteTranscriptFile(input, CTranscriptKey(), output, CTranscriptKey(), selfViewing, false, hdrFtrOption,
                                 aux, 0, std::string());
}

}  // namespace impwiz
