// The Summation splitter. A Summation file is a line-oriented markup that
// is not quite XML: its transcript block becomes a plain-text file and the
// rest, with three repairs, an annotation XML file. Both are made new in a
// folder of our own (nothing planted in the shared temporary folder is
// followed or overwritten) and stay until the next split or the end of the
// process.
#include "import/converters/converters.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/xmldoc.h"
#include "util/xtemp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace {

// The folder of the last split. Not a static object: its removal at exit
// runs from a handler registered after the file layer's own statics were
// made, so it runs before they go.
CTempFolder* g_splitFolder = nullptr;
bool g_exitHandler = false;

void RemoveSplitFolder()
{
    delete g_splitFolder;
    g_splitFolder = nullptr;
}

// An output file made new, written through the file layer in blocks. A
// failed write or close is remembered.
class SplitOutput {
public:
    ~SplitOutput() { (void)Close(); }  // a destructor has no one to tell; Split closes and checks both
    bool Create(const std::string& path)
    {
        m_fd = platform::fs::Current().Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        return m_fd >= 0;
    }
    bool Write(std::string_view text)
    {
        if (m_failed)
            return false;
        m_buffer.append(text);
        if (m_buffer.size() >= kBlock)
            return Flush();
        return true;
    }
    bool Close()
    {
        if (m_fd < 0)
            return !m_failed;
        (void)Flush();  // a failed flush is kept, and the Close below answers with it
        if (platform::fs::Current().Close(m_fd) != 0)
            m_failed = true;
        m_fd = -1;
        return !m_failed;
    }
    bool Failed() const { return m_failed; }

private:
    static constexpr size_t kBlock = 65536;
    bool Flush()
    {
        if (!m_failed && !m_buffer.empty() && platform::fs::WriteAll(m_fd, m_buffer.data(), m_buffer.size()) != 0)
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }
    int m_fd = -1;
    std::string m_buffer;
    bool m_failed = false;
};

// Reads lines of at most 1998 characters; a carriage return before a line
// feed is dropped, as a text-mode read drops it.
bool ReadTrnLine(std::FILE* file, std::string& line)
{
    char buffer[1999];
    if (std::fgets(buffer, sizeof buffer, file) == nullptr)
        return false;
    line = buffer;
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') {
        line.erase(line.size() - 2, 1);
    } else if (!line.empty() && line.back() == '\r') {
        int c = std::fgetc(file);
        if (c == '\n')
            line.back() = '\n';
        else if (c != EOF)
            std::ungetc(c, file);
    }
    return true;
}

std::string Format(const char* format, const std::string& argument)
{
    std::string out = format;
    size_t at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, argument);
    return out;
}

}  // namespace

void ReleaseTrnSplitFiles()
{
    RemoveSplitFolder();
}

bool SplitTrnFile(const std::string& source, std::string& xmlPath, std::string& textPath, std::string& error)
{
    ReleaseTrnSplitFiles();
    auto folder = std::make_unique<CTempFolder>();
    if (folder->GetPath().empty()) {
        error = "Unable to create temp file.";
        return false;
    }
    xmlPath = folder->GetPath() + "/~sm1.xml";
    textPath = folder->GetPath() + "/~sm2.txt";
    SDLogPPDebugF("Temporary file to hold corrected XML is '%s'", xmlPath.c_str());
    SDLogPPDebugF("Temporary file to hold ascii transcript is '%s'", textPath.c_str());

    std::FILE* in = std::fopen(NativePath(StoredPath(source)).c_str(), "rb");
    SplitOutput xml;
    SplitOutput text;
    bool opened = true;
    if (in == nullptr) {
        error = Format("Unable to open input file: %s", source);
        opened = false;
    }
    if (!xml.Create(xmlPath)) {
        error = Format("Unable to open output XML file: %s", xmlPath);
        opened = false;
    }
    if (!text.Create(textPath)) {
        error = Format("Unable to open output text file: %s", textPath);
        opened = false;
    }
    if (!opened) {
        if (in != nullptr)
            std::fclose(in);
        return false;
    }

    std::string line;
    while (ReadTrnLine(in, line)) {
        if (line.find("<Transcript>") != std::string::npos) {
            while (ReadTrnLine(in, line)) {
                if (!text.Write(line) || line.find("</Transcript>") != std::string::npos)
                    break;
            }
            continue;
        }
        size_t at;
        if ((at = line.find("Transcript Info>")) != std::string::npos) {
            line[at + std::strlen("Transcript")] = '_';
            (void)xml.Write(line);  // a failed write is kept; the XML file's Close answers for every line
            continue;
        }
        if ((at = line.find("</Source_loc>")) != std::string::npos) {
            line[at + std::strlen("</Source_")] = 'L';
            (void)xml.Write(line);  // a failed write is kept; the XML file's Close answers for every line
            continue;
        }
        if (line.find("<Text>") != std::string::npos) {
            (void)xml.Write(line);  // a failed write is kept; the XML file's Close answers for every line
            while (ReadTrnLine(in, line)) {
                size_t end = line.find("</Text>");
                if (end != std::string::npos)
                    line.resize(end);
                if (!line.empty() && !xml.Write("<Line>" + XMLEscape(line) + "</Line>\n"))
                    break;
                if (end != std::string::npos)
                    break;
            }
            (void)xml.Write("</Text>\n");  // a failed write is kept; the XML file's Close answers for every line
            continue;
        }
        // "<Notes>" and every other line go over unchanged.
        (void)xml.Write(line);
    }
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    const bool xmlOk = xml.Close();
    const bool textOk = text.Close();
    // A split that lost lines must not pass for a whole one.
    if (readFailed) {
        error = Format("Unable to read input file: %s", source);
        return false;
    }
    if (!xmlOk) {
        error = Format("Unable to write output XML file: %s", xmlPath);
        return false;
    }
    if (!textOk) {
        error = Format("Unable to write output text file: %s", textPath);
        return false;
    }
    g_splitFolder = folder.release();
    if (!g_exitHandler) {
        g_exitHandler = true;
        std::atexit(RemoveSplitFolder);
    }
    return true;
}
