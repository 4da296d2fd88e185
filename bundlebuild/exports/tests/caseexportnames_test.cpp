// Exhibit names in every case export, read back by outside readers: the
// archives by Python's zipfile (names and their UTF-8 flag), traninfo.xml
// by its XML parser, the Sanction databases by sqlite3 and the connection.
// The fixture's names: one in Windows-1252 bytes (not valid UTF-8), one
// outside that page (UTF-8), and one too long for any file system.
#include "bundlebuild/exports/caseexportmdb.h"
#include "bundlebuild/exports/caseexportqef.h"
#include "bundlebuild/exports/caseexportsbf.h"

#include "bundlebuild/saveas.h"
#include "bundlebuild/exports/tests/casefixture.h"
#include "platform/ado/ado.h"
#include "transcript/txpage.h"

#include <gtest/gtest.h>

namespace {

using namespace caseexporttest;

constexpr const char* kAnsiName = "Caf\xE9 1";           // "Café 1" in Windows-1252
constexpr const char* kAnsiNameUtf8 = "Caf\xC3\xA9 1";   // the same in UTF-8
constexpr const char* kOmegaName = "\xCE\xA9 Brief";      // "Ω Brief": not in Windows-1252

// What Python's zipfile makes of an archive (a package's header before it
// is skipped): each member as its flag ('U' for UTF-8, 'A' without) and
// its name's bytes; or the named member's content; or the exhibit file
// names of a traninfo.xml member, as its XML parser reads them.
constexpr const char* kZipReader = R"(
import sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    u = bool(i.flag_bits & 0x800)
    raw = i.filename.encode('utf-8' if u else 'cp437')
    if len(sys.argv) == 2:
        print(('U ' if u else 'A ') + raw.hex())
    elif i.filename.endswith(sys.argv[3]) and sys.argv[2] == 'xml':
        for e in ET.fromstring(z.read(i)).iter('exhibit'):
            print(e.get('file').encode('utf-8').hex())
    elif i.filename.endswith(sys.argv[3]):
        sys.stdout.write(z.read(i).hex())
)";

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Member names as "U <name>" / "A <name>", sorted.
std::vector<std::string> Members(const std::string& archive)
{
    std::vector<std::string> members;
    for (const std::string& line : Lines(qvtest::RunToolText({"python3", "-c", kZipReader, archive}).value_or("")))
        members.push_back(line.substr(0, 2) + Unhex(line.substr(2)));
    std::sort(members.begin(), members.end());
    return members;
}

std::string Member(const std::string& archive, const std::string& ending)
{
    return Unhex(qvtest::RunToolText({"python3", "-c", kZipReader, archive, "raw", ending}).value_or(""));
}

std::vector<std::string> TranInfoFiles(const std::string& archive)
{
    std::vector<std::string> files;
    for (const std::string& line :
         Lines(qvtest::RunToolText({"python3", "-c", kZipReader, archive, "xml", "traninfo.xml"}).value_or("")))
        files.push_back(Unhex(line));
    return files;
}

class ExportNamesTest : public CaseExportFixture {
protected:
    void SetUp() override
    {
        CaseExportFixture::SetUp();
        if (!qvtest::ToolOrSkip("python3"))
            GTEST_SKIP();
    }
    // The fixture's bundle with the image and the native exhibit named so.
    void MakeNamedBundle(const std::string& imageName, const std::string& nativeName)
    {
        AddTranscript(kTx, "Day one", 7, true);
        WriteVideo(kTx);
        AddImageExhibit(kImageExhibit, imageName, 2);
        AddNativeExhibit(kNativeExhibit, nativeName);
        WriteLinks(kTx);
    }
    template <class Exporter>
    CaughtException<CCaseExportException> Export(const std::string& path, const CContentId& id)
    {
        return RunExport([&] {
            Exporter exporter;
            exporter.ExportFromBundle(path, &Bundle(), id);
        });
    }
};

// The Summation archive names its members in UTF-8 with the flag, and
// traninfo.xml names exactly those files.
TEST_F(ExportNamesTest, SummationNamesAreUtf8)
{
    MakeNamedBundle(kAnsiName, kOmegaName);
    const std::string archive = Out("depo.sbf");
    const auto error = Export<CPubCaseExportSBF>(archive, CContentId(7, kTx));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::string prefix = "U Transcript\\Day one.txt\\";
    EXPECT_EQ(Members(archive),
              (std::vector<std::string>{prefix + kAnsiNameUtf8 + ".tif", prefix + "Day one.txt", prefix + "traninfo.xml",
                                        prefix + "videoinfo.svi", prefix + kOmegaName}));
    EXPECT_EQ(TranInfoFiles(archive), (std::vector<std::string>{std::string(kAnsiNameUtf8) + ".tif", kOmegaName}));
}

// An exhibit whose file cannot be made is logged and left out; the rest of
// the archive is written and traninfo.xml does not name the missing file.
TEST_F(ExportNamesTest, SummationGoesOnWithoutAnUnwritableExhibit)
{
    MakeNamedBundle(std::string(300, 'x'), kAnsiName);
    const std::string archive = Out("depo.sbf");
    const auto error = Export<CPubCaseExportSBF>(archive, CContentId(7, kTx));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::string prefix = "U Transcript\\Day one.txt\\";
    EXPECT_EQ(Members(archive), (std::vector<std::string>{prefix + kAnsiNameUtf8, prefix + "Day one.txt",
                                                          prefix + "traninfo.xml", prefix + "videoinfo.svi"}));
    EXPECT_EQ(TranInfoFiles(archive), std::vector<std::string>{kAnsiNameUtf8});
}

// The exchange package's list and index are Windows-1252 text: its members
// are named in that page, without the flag, as the list names them; a
// character the page lacks is spelled "_".
TEST_F(ExportNamesTest, ExchangePackageNamesAreWindows1252)
{
    MakeNamedBundle(kAnsiName, "Brief");
    // A third exhibit, linked from the first line of page 2.
    const char* third = "3d4e5f60-7182-493a-9c2d-e3f405162738";
    AddImageExhibit(third, kOmegaName, 1);
    const std::string links = qvtest::ReadText(m_manager->GetLinksFolder() + kTx + ".xml");
    const size_t end = links.find("</Transcript>");
    ASSERT_NE(end, std::string::npos);
    qvtest::WriteText(m_manager->GetLinksFolder() + kTx + ".xml",
                      links.substr(0, end) + "<TranscriptLink ExhibitID=\"" + third +
                          "\" Action=\"\"><StartPoint Page=\"1\" Line=\"0\" Pos=\"0\"/><EndPoint Page=\"1\" "
                          "Line=\"0\" Pos=\"29\"/><Title>fourth</Title></TranscriptLink>" +
                          links.substr(end));
    MessageLog log;
    const std::string package = Out("depo.qef");
    const auto error = Export<CPubCaseExportQEF>(package, CContentId(7, kTx));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::vector<std::string> members = Members(package);
    const std::string ansiTif = std::string(kAnsiName) + ".tif";
    EXPECT_NE(std::find(members.begin(), members.end(), "A " + ansiTif), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), "A _ Brief.tif"), members.end());
    for (const std::string& member : members)
        EXPECT_EQ(member[0], 'A') << member;
    const std::string list = Member(package, "transcript.exh");
    EXPECT_NE(list.find("\\p=" + ansiTif + "\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("\\p=_ Brief.tif\r\n"), std::string::npos) << list;
    EXPECT_TRUE(log.messages.empty());
}

// An exhibit whose file cannot be written leaves the package without it
// and its list entries; the package is written and names it at the end.
TEST_F(ExportNamesTest, ExchangePackageGoesOnWithoutAnUnwritableExhibit)
{
    const std::string longName(300, '\xE9');
    MakeNamedBundle(longName, "Brief");
    MessageLog log;
    const std::string package = Out("depo.qef");
    const auto error = Export<CPubCaseExportQEF>(package, CContentId(7, kTx));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::vector<std::string> members = Members(package);
    EXPECT_EQ(members, (std::vector<std::string>{"A brief.txt", "A pvxdoc.ptx", "A transcript.eex", "A transcript.exh",
                                                 "A transcript.ptf", "A transcript.vid"}));
    const std::string list = Member(package, "transcript.exh");
    EXPECT_EQ(list.find(".tif"), std::string::npos) << list;
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find(longName), std::string::npos);
}

// The Sanction case names each exhibit's file in its rows exactly as it is
// in the case folder, every text in UTF-8; the connection reads them back
// in the system's form. The one message names the video that is nowhere,
// whose row stays.
TEST_F(ExportNamesTest, SanctionCaseNamesTheFilesWritten)
{
    MakeNamedBundle(kAnsiName, kOmegaName);
    CCaseDescriptor descriptor = Bundle().GetCaseDescriptor();
    descriptor.strCaseName = "M\xFCller v. Jones";
    ASSERT_TRUE(Bundle().SetCaseDescriptor(descriptor));
    MessageLog log;
    const auto error = Export<CPubCaseExportMDB>(Out("Smith.mdb"), CContentId());
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    EXPECT_EQ(log.messages, std::vector<std::string>{"The case was exported without these video files, which could "
                                                     "not be found:\nD:\\depo\\tape2.mpg"});
    const std::string folder = Out("Smith");
    EXPECT_EQ(Names(folder + "/CaseItems/Documents"), std::vector<std::string>{std::string(kAnsiNameUtf8) + ".tif"});
    EXPECT_EQ(Names(folder + "/CaseItems/Other"), std::vector<std::string>{kOmegaName});
    const std::string db = folder + "/case.mdb";
    EXPECT_EQ(Sql(db, "SELECT DISTINCT File FROM DOCUMENTS"), std::string(kAnsiNameUtf8) + ".tif");
    EXPECT_EQ(Sql(db, "SELECT File FROM MISCEX"), kOmegaName);
    EXPECT_EQ(Sql(db, "SELECT CaseName FROM CaseInfo"), "M\xC3\xBCller v. Jones");
    EXPECT_EQ(Sql(db, "SELECT File FROM VIDEOS ORDER BY \"Index\""), "tape1.mpg\ntape2.mpg");

    ado::ConnectionPtr c = ado::Connection::Create();
    c->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + db + "\";Text Encoding=UTF-8");
    EXPECT_EQ(c->Execute("SELECT CaseName FROM CaseInfo")->GetValue(0).AsString(), "M\xFCller v. Jones");
    EXPECT_EQ(c->Execute("SELECT File FROM DOCUMENTS")->GetValue(0).AsString(), std::string(kAnsiName) + ".tif");
}

// An exhibit whose file cannot be written ends the exhibits with "Failed
// to export case!"; the case keeps what it holds, and a video that could
// not be copied keeps its row and is named in the closing message.
TEST_F(ExportNamesTest, SanctionCaseStopsAtAnUnwritableExhibit)
{
    MakeNamedBundle(kAnsiName, std::string(300, 'x'));
    MessageLog log;
    const auto error = Export<CPubCaseExportMDB>(Out("Smith.mdb"), CContentId());
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::string db = Out("Smith/case.mdb");
    ASSERT_TRUE(qvtest::Exists(db));
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM MISCEX"), "0");
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM VIDEOS"), "2");
    EXPECT_EQ(Names(Out("Smith/CaseItems/Videos")), std::vector<std::string>{"tape1.mpg"});
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0], "Failed to export case!");
    EXPECT_NE(log.messages[1].find("D:\\depo\\tape2.mpg"), std::string::npos) << log.messages[1];
    EXPECT_EQ(log.messages[1].find("tape1.mpg"), std::string::npos) << log.messages[1];
}

// The transcript database stores the transcript's text in UTF-8.
TEST_F(ExportNamesTest, SanctionTranscriptTextIsUtf8)
{
    std::vector<std::unique_ptr<CTranscriptPage>> pages;
    pages.push_back(std::make_unique<CTranscriptPage>(0, 1));
    pages.back()->AddLine(1, "A.  Caf\xE9 au lait.", "");
    CTXAuxData aux;
    ASSERT_TRUE(WriteTranscriptPages(P("tmp"), m_manager->GetTranscriptsFolder() + kTx + ".ptx", std::move(pages), aux));
    CPubBundleTranscript record = qvtest::BundleTranscriptRecord(kTx, "Caf\xE9", false);
    record.nPID = 7;
    ASSERT_TRUE(Bundle().AddTranscript(record));
    const std::string db = Out("depo.mdb");
    const auto error = Export<CPubCaseExportMDB>(db, CContentId(7, kTx));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    EXPECT_EQ(Sql(db, "SELECT Text FROM Main WHERE TEMP = 'LN'"), "1    A.  Caf\xC3\xA9 au lait.");
    ado::ConnectionPtr c = ado::Connection::Create();
    c->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + db + "\";Text Encoding=UTF-8");
    EXPECT_EQ(c->Execute("SELECT Text FROM Main WHERE TEMP = 'LN'")->GetValue(0).AsString(), "1    A.  Caf\xE9 au lait.");
}

}  // namespace
