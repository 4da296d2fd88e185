// Every writer of user data through the one conformance suite: a failure at
// each step leaves the original intact and is reported, a link stays a
// link, the mode is kept. A new writer joins with one row in Writers().
#include "bundle/zipengine.h"
#include "foundation/lexception.h"
#include "foundation/linifile.h"
#include "platform/profile/profile.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"
#include "transcript/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txcipher.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"
#include "util/xmldoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::WriterCase;

std::string Sample(const char* name) { return std::string(QV_SAMPLES_DIR) + "/" + name; }

// A text that differs on every call, so a rewrite always changes the file.
std::string Fresh(const std::string& what)
{
    static int n = 0;
    return what + " " + std::to_string(++n);
}

bool SaveXml(const std::string& path)
{
    XMLDoc doc;
    return doc.LoadXML("<doc><v>" + Fresh("value") + "</v></doc>") && doc.SaveAs(path);
}

bool WriteIni(const std::string& path)
{
    try {
        QVFC::LIniFile ini(path.c_str(), false);
        QVFC::LIniSection* section = ini.FindSection("DB");
        if (section == nullptr)
            return false;
        section->SetValue("Host", Fresh("host").c_str());
        ini.Write();
        return true;
    } catch (const QVFC::LFileException&) {
        return false;
    }
}

bool WriteProfile(const std::string& path)
{
    return platform::profile::WritePrivateProfileString("S", "k", Fresh("v").c_str(), path.c_str());
}

bool WriteZip(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    qvtest::TempDir sources("zipsrc-");
    const std::string a = sources.Path() + "/a.txt";
    const std::string b = sources.Path() + "/b.bin";
    qvtest::WriteText(a, Fresh(std::string(20000, 'a')));
    qvtest::WriteText(b, Fresh(std::string(30000, 'b')));
    const char* paths[] = {a.c_str(), b.c_str()};
    const char* names[] = {"a.txt", "b.bin"};
    ZlibEngineEx engine;
    return engine.CreateArchive(2, paths, names, path.c_str(), 6, nullptr) == kZipOk;
}

// A transcript rewritten from the sample, plain or enciphered.
bool RewriteTranscript(const std::string& path, const std::string& password)
{
    CTXSessionMgr manager;
    CTXSessionMgr* old = SetSessionManager(&manager);
    CTXAuxData aux;
    aux.szTitle.Set(Fresh("Deposition").c_str());
    const bool ok =
        RewriteTranscriptFile(Sample("sample-deposition.ptx"), "", path, password, false, true, 1, aux, 0, "");
    manager.CloseAll();
    SetSessionManager(old);
    return ok;
}

bool WriteEnciphered(const std::string& path)
{
    CEncryptFile file("PW");
    const std::string text = Fresh(std::string(5000, 'e'));
    return file.Open(path, kXFileModeWrite) && file.Write(text.data(), uint32_t(text.size())) && file.Close();
}

// Makes the file with the writer's own first write.
std::function<std::string(const std::string&)> MadeBy(std::function<bool(const std::string&)> writer,
                                                        std::string name)
{
    return [writer, name](const std::string& folder) {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(writer(path)) << "the first write failed";
        return path;
    };
}

std::vector<WriterCase> Writers()
{
    return {
        {"XMLDoc", MadeBy(SaveXml, "doc.xml"), SaveXml},
        {"INI file",
         [](const std::string& folder) {
             qvtest::WriteText(folder + "/settings.ini", "[DB]\r\nHost = none\r\n");
             return folder + "/settings.ini";
         },
         WriteIni},
        {"profile file", MadeBy(WriteProfile, "profile.ini"), WriteProfile},
        {"zip archive", MadeBy(WriteZip, "archive.zip"), WriteZip},
        {"transcript rewrite", MadeBy([](const std::string& p) { return RewriteTranscript(p, ""); }, "t.ptx"),
         [](const std::string& p) { return RewriteTranscript(p, ""); }},
        {"enciphered transcript", MadeBy([](const std::string& p) { return RewriteTranscript(p, "pw"); }, "e.ptx"),
         [](const std::string& p) { return RewriteTranscript(p, "pw"); }},
        {"enciphered output", MadeBy(WriteEnciphered, "out.bin"), WriteEnciphered},
    };
}

class WriterConformance : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override { XErrClear(); }
};

TEST_P(WriterConformance, FailuresKeepTheOriginalLinksAndMode) { qvtest::RunWriterConformance(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Writers, WriterConformance, ::testing::ValuesIn(Writers()),
                         [](const ::testing::TestParamInfo<WriterCase>& info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
