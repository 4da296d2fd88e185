// The cover-page information file.
#include "bundle/coverpageinfo.h"

#include "base/sdlogger.h"
#include "bundle/datafolder.h"
#include "bundle/pubbundle.h"
#include "base/lfiletest.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/oledate.h"
#include "util/xfile.h"
#include "util/xfilesys.h"
#include "foundation/lxmlescape.h"


namespace {

CoverPageWorkingFolderSource& WorkingFolderSource()
{
    static CoverPageWorkingFolderSource source;
    return source;
}

// A file of the data folder, handed to the file layer as it is stored.
StoredPath DataFolderFile(const char* name)
{
    const std::string& folder = BundleDataFolder();
    if (folder.empty())
        return {};
    return StoredPath(folder + "/" + name);
}

std::string Or(const std::string& text, const char* placeholder) { return text.empty() ? placeholder : text; }

void Line(std::string& out, const char* element, const std::string& value)
{
    out += "\t\t<";
    out += element;
    out += ">";
    out += value;
    out += "</";
    out += element;
    out += ">\r\n";
}

}  // namespace

CoverPageWorkingFolderSource SetCoverPageWorkingFolderSource(CoverPageWorkingFolderSource source)
{
    CoverPageWorkingFolderSource before = std::move(WorkingFolderSource());
    WorkingFolderSource() = std::move(source);
    return before;
}

std::string CCoverPageInfoSettings::GetDefaultSchedulingPage()
{
    std::string address;
    GetString("DefaultSchedulingPage", address, "");
    return address;
}

bool CCoverPageInfoSettings::SetDefaultSchedulingPage(const std::string& address)
{
    return WriteString("DefaultSchedulingPage", address);
}

std::string CCoverPageInfoFile::XMLEscape(const std::string& text)
{
    // The file is written in the code page: bytes and control characters
    // stay as they are.
    QVFC::XmlEscapeRules rules;
    rules.ansiAsReferences = false;
    rules.controls = QVFC::XmlEscapeRules::Controls::Keep;
    return QVFC::XmlEscaped(text, rules);
}

std::string CCoverPageInfoFile::BuildContent(CPubBundle& bundle, const std::string& workingFolder,
                                             const std::string& defaultSchedulingPage)
{
    const CCaseDescriptor& cases = bundle.GetCaseDescriptor();
    const CPubBundlePublisher& publisher = bundle.GetPublisher();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n\t<CompanyInfo>\r\n";
    Line(out, "CaseName", XMLEscape(Or(cases.strCaseName, "Case name goes here")));
    Line(out, "CaseNumber", XMLEscape(Or(cases.strNumber, "Case Number goes here")));
    Line(out, "Plaintiff", XMLEscape(Or(cases.strPlaintiff, "Plaintiff name goes here")));
    Line(out, "Defendent", XMLEscape(Or(cases.strDefendant, "Defendant name goes here")));
    Line(out, "ClientName", XMLEscape(Or(bundle.GetClient().strClientName, "Client name goes here")));
    Line(out, "CompanyName", XMLEscape(publisher.strCompanyName));
    Line(out, "CompanyAddress", XMLEscape(publisher.strAddress));
    Line(out, "CompanyCity", XMLEscape(publisher.strCity));
    Line(out, "CompanyState", XMLEscape(publisher.strState));
    Line(out, "CompanyZipCode", XMLEscape(publisher.strZipCode));
    Line(out, "PhoneNumber", XMLEscape(publisher.strPhone));
    Line(out, "FaxNumber", XMLEscape(publisher.strFax));
    const std::string& email = publisher.strEmail;
    Line(out, "Email", XMLEscape(email.find("mailto:") == std::string::npos ? "mailto:" + email : email));
    Line(out, "EmailText", XMLEscape(email));
    std::string scheduling = publisher.strSchedulingPage;
    if (scheduling.empty())
        scheduling = defaultSchedulingPage;
    else if (scheduling.find("http://") == std::string::npos && scheduling.find("https://") == std::string::npos)
        scheduling = "http://" + scheduling;
    Line(out, "SchedulingPage", XMLEscape(scheduling));
    if (!publisher.strLogo.empty())
        Line(out, "Logo", XMLEscape(StoredPathJoin(workingFolder, publisher.strLogo)));
    Line(out, "Version", std::to_string(bundle.GetVersion()));
    const COleDateTime date = bundle.GetDateTime();
    Line(out, "Date",
         date.GetStatus() == COleDateTime::valid ? FormatOleDate(date.GetDate(), "%B %d, %Y") : "Invalid DateTime");
    out += "\t</CompanyInfo>\r\n";
    return out;
}

bool CCoverPageInfoFile::Write(CPubBundle* bundle)
{
    const StoredPath info = DataFolderFile(kCoverPageInfoFile);
    const StoredPath backup = DataFolderFile(kCoverPageInfoBackup);
    if (!bundle || info.empty())
        return false;
    (void)pathfs::Remove(backup);  // there is seldom one to remove
    m_bMadeNew = !pathfs::FileExists(info);
    // Without a backup Restore could not give the old file back: then the
    // old file is not replaced at all.
    if (!m_bMadeNew && XFileSys::ReplaceWithCopy(info.text(), backup.text()) != 0) {
        SDLOG_ERROR("The cover-page information file could not be kept: " + info.text());
        return false;
    }
    std::string folder;
    if (!bundle->GetDocumentPath().empty()) {
        const std::string& path = bundle->GetDocumentPath();
        folder = path.substr(0, path.find_last_of("/\\"));
    } else if (const CoverPageWorkingFolderSource& source = WorkingFolderSource()) {
        folder = source(*bundle);
    }
    CCoverPageInfoSettings settings;
    const std::string content = BuildContent(*bundle, folder, settings.GetDefaultSchedulingPage());

    // A failed write leaves the old file in place and no backup beside it.
    auto fail = [&](const char* what) {
        SDLOG_ERROR(std::string(what) + info.text());
        // Clean-up of a copy of the kept old file; the write already failed and says so.
        (void)pathfs::Remove(backup);
        m_bMadeNew = false;
        return false;
    };
    XFile file;
    if (!file.Open(info.text(), kXFileModeWrite))
        return fail("The cover-page information file could not be opened for writing: ");
    if (!file.Write(content.data(), uint32_t(content.size())) || !file.Flush() || file.HasWriteFailed()) {
        file.Abandon();
        return fail("The cover-page information file could not be written: ");
    }
    if (!file.Close())
        return fail("The cover-page information file could not be written: ");
    return true;
}

void CCoverPageInfoFile::Restore()
{
    const StoredPath info = DataFolderFile(kCoverPageInfoFile);
    const StoredPath backup = DataFolderFile(kCoverPageInfoBackup);
    if (info.empty())
        return;
    if (pathfs::FileExists(backup)) {
        if (XFileSys::ReplaceWithCopy(backup.text(), info.text()) == 0)
            (void)pathfs::Remove(backup);  // the file is back; a stale backup is harmless
    } else if (m_bMadeNew) {
        (void)pathfs::Remove(info);  // nothing to give back; a file left over is harmless
    }
    m_bMadeNew = false;
}
