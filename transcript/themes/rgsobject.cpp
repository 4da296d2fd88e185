/*
 * Keeps theme items under a settings key and their documents in a data folder on disk. The base
 * object builds its key path from its parent key, name and sub-key name, and keeps the result,
 * which saving, loading and key migration rely on. The RTF object stores only a file name in the
 * settings; its text goes to disk separately through WriteToFile. The free functions below choose
 * the data folder, fill it with samples and turn theme names into file paths, creating folders as
 * they go.
 */
#include "transcript/themes/rgsobject.h"

#include "base/sdlogger.h"
#include "base/lfiletest.h"
#include "transcript/themes/themesd.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfile.h"
#include "util/xfilename.h"
#include "util/xfilesys.h"
#include "util/textutil.h"
#include "base/lascii.h"

#include <cstdlib>
#include <cstring>

using QVFC::AsciiEqualNoCase;

namespace {

void MakeFolder(const std::string& path)
{
    (void)pathfs::MakeFolders(StoredPath(path));  // a missing folder fails the file written into it next
}

// The samples every theme folder starts with. Small on purpose: the user
// replaces them with their own documents.
struct ThemeSample {
    // Subfolder of the theme data folder, without slashes at either end.
    const char* folder;
    const char* name;
    const char* text;
};

const ThemeSample kSamples[] = {
    {"Cover Pages", "Sample Cover Page.rtf",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\r\n"
     "\\qc\\b <TITLE>\\b0\\par\r\n"
     "\\qc <CASENAME>\\par\r\n"
     "\\qc Case No. <CASENUM>\\par\r\n"
     "\\par\\qc Witness: <WITNESS>\\par\r\n"
     "\\qc Date: <DATE>\\par\r\n"
     "\\par\\qc Reported by <REPORTER>, <COMPANY>\\par\r\n"
     "}\r\n"},
    {"Errata Sheets", "Sample Errata Sheet.rtf",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24\r\n"
     "\\qc\\b ERRATA SHEET\\b0\\par\r\n"
     "\\qc <TITLE>\\par\\par\r\n"
     "\\ql Page\\tab Line\\tab Change\\tab Reason\\par\r\n"
     "\\par\\par\\par\\par\r\n"
     "\\ql Signature: ______________________\\par\r\n"
     "}\r\n"},
    {"EmailText", "defaultEmailText.txt",
     "Please find attached the transcript <TITLE>.\r\n"
     "\r\n"
     "<COMPANY>\r\n"
     "<COMPANYPHONE>\r\n"
     "<COMPANYEMAIL>\r\n"},
};

// Writes text to path through a replacement beside any file there.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    XFile file;
    if (!file.Open(path, kXFileModeWrite))
        return false;
    // An empty text skips the write and still goes on to Flush and Close, so it counts as success
    // and not as a failure.
    if (!text.empty() && !file.Write(text.data(), static_cast<uint32_t>(text.size()))) {
        file.Abandon();
        return false;
    }
    if (!file.Flush()) {
        file.Abandon();
        return false;
    }
    // The answer of Close is passed on, so a failure at this last step reaches the caller too.
    return file.Close();
}

}  // namespace

// ---- CRgsObject -------------------------------------------------------------

CRgsObject::CRgsObject(const std::string& parentKey, const std::string& name, const std::string& subName)
    : m_parentKey(parentKey), m_name(name), m_subKeyName(subName)
{
    // Fills m_keyPath at once, because CopyFromLegacyKey reads the member directly. A virtual call
    // made here could not reach a derived override anyway.
    CRgsObject::GetKeyName();
}

// The reference count starts afresh, since holders of the source hold no reference to the copy.
CRgsObject::CRgsObject(const CRgsObject& other)
    : CDrxSettings(other),
      CRefCount(),
      m_parentKey(other.m_parentKey),
      m_name(other.m_name),
      m_subKeyName(other.GetSubKeyName()),
      m_keyPath(other.m_keyPath)
{
}

CRgsObject::~CRgsObject() = default;

std::string CRgsObject::GetKeyName() const
{
    // The path is built once and then kept: parent "T\\1", name "Cover" and sub-key "A" give
    // "T\\1\\Cover\\A". Without a parent key the path is the sub-key name alone and the name plays
    // no part. Later changes to the parts don't show unless m_keyPath is replaced too.
    if (m_keyPath.empty()) {
        if (!m_parentKey.empty()) {
            m_keyPath = m_parentKey + "\\" + m_name;
            if (!m_subKeyName.empty())
                m_keyPath += "\\" + m_subKeyName;
        } else {
            m_keyPath = m_subKeyName;
        }
    }
    return m_keyPath;
}

std::string CRgsObject::CopyFileToFolder(const std::string&)
{
    return {};
}

bool CRgsObject::WriteToFile(const std::string&)
{
    return false;
}

void CRgsObject::Assign(const CRgsObject& other)
{
    if (&other == this)
        return;
    m_parentKey = other.m_parentKey;
    m_subKeyName = other.GetSubKeyName();
    // Copied along with its parts; a path kept from before would otherwise still point to the old
    // key.
    m_keyPath = other.m_keyPath;
}

bool CRgsObject::HasSameKey(const CRgsObject& other) const
{
    return AsciiEqualNoCase(m_parentKey, other.m_parentKey) && AsciiEqualNoCase(m_subKeyName, other.GetSubKeyName());
}

bool CRgsObject::CopyFromLegacyKey(const std::string& legacyName, bool deleteOld)
{
    const auto root = SettingsRootKeyPath();
    if (!root)
        return false;
    // Both keys lie directly under the settings root, so legacyName is relative to it. Without a
    // root nothing is copied and the answer is false.
    const std::string source = *root + "\\" + legacyName;
    const std::string destination = *root + "\\" + m_keyPath;
    CDrxRegistry registry(destination, {source}, deleteOld);
    return registry.CopyKey(destination.c_str(), source.c_str());
}

// ---- CRtfRgsObject ----------------------------------------------------------

CRtfRgsObject::CRtfRgsObject(const std::string& parentKey, const std::string& name, const std::string& subName)
    : CRgsObject(parentKey, name, subName)
{
}

CRtfRgsObject::~CRtfRgsObject() = default;

bool CRtfRgsObject::Save(const char*)
{
    SettingsBatch batch;  // so that a theme's Save hears of a failure
    (void)WriteString("FileName", m_fileName);  // inside the batch: its Commit answers for every write
    return batch.Commit();
}

bool CRtfRgsObject::Load(const char* location)
{
    CRgsObject::Load(location);
    GetString("FileName", m_fileName, "", 255);
    // True even when no file name is stored; the answer does not tell whether a value was found.
    return true;
}

std::string CRtfRgsObject::CopyFileToFolder(const std::string& folder)
{
    XBaseFileName current(m_fileName);
    const std::string targetFolder = ThemeDataFolder() + folder;
    MakeFolder(targetFolder);
    const std::string target = targetFolder + "/" + current.GetFileName();
    // A file already in the folder under this name is kept, and the object points to it from now
    // on. With "/a/Cover.rtf" and folder "Cover Pages", the target is "Cover Pages/Cover.rtf"
    // below the data folder.
    if (!pathfs::PathExists(StoredPath(target)) && !m_fileName.empty())
        XFileSys::CopyFileExclusive(current.GetFullPath(), target);
    m_fileName = target;
    return target;
}

bool CRtfRgsObject::WriteToFile(const std::string& path)
{
    if (!WriteTextFile(path, m_text))
        return false;
    // Taken over only after the write succeeded, so a failure leaves the object on its former
    // file.
    m_fileName = path;
    return true;
}

void CRtfRgsObject::Assign(const CRtfRgsObject& other)
{
    CRgsObject::Assign(other);
    m_fileName = other.m_fileName;
    m_text = other.m_text;
}

bool CRtfRgsObject::IsSameText(const CRtfRgsObject& other) const
{
    // Compares the text held in memory, ignoring ASCII case; file names and keys play no part.
    return AsciiEqualNoCase(m_text, other.m_text);
}

// ---- theme files ------------------------------------------------------------

std::string MakeFileNameSafe(const std::string& text)
{
    static const std::string kUnsafe = "!#&*/:<>?\\|\"";
    std::string safe = text;
    for (char& c : safe) {
        // Plain char may be signed, so bytes from 128 up could look negative. Each unsafe byte
        // becomes one underscore: "A/B:C" gives "A_B_C", and a two-byte UTF-8 letter gives two.
        // The length stays the same, but different names can end up equal, as "A/B" and "A:B" do.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 127 || kUnsafe.find(c) != std::string::npos)
            c = '_';
    }
    return safe;
}

std::string ThemeDataFolder()
{
    XCommonFolders& folders = GetCommonFolders();
    if (!folders.initialised)
        InitCommonFolders();
    std::string folder;
    // The shared folder is used only when both the company name and the path are known; otherwise
    // the data goes to the user's own folder.
    if (!folders.companyName.empty() && !folders.sharedAppData.empty()) {
        folder = folders.sharedAppData;
    } else {
        folder = XdgUserFolder("XDG_DATA_HOME", ".local/share");
        if (folder.empty())
            folder = "/tmp/.local/share";
        folder += "/quovella";
    }
    // Callers append a subfolder name directly, so the result must end in a slash.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    MakeFolder(folder);
    return folder;
}

void InstallThemeSamples()
{
    const std::string base = ThemeDataFolder();
    for (const ThemeSample& sample : kSamples) {
        const std::string folder = base + sample.folder;
        MakeFolder(folder);
        const std::string path = folder + "/" + sample.name;
        // Only absent samples are written, so a user's edited copy survives repeated calls.
        if (!pathfs::PathExists(StoredPath(path)))
            WriteTextFile(path, sample.text);
    }
}

std::string GetThemeFilePath(const CThemeSD& theme, const std::string& folder, const char* sampleName,
                             const std::string& extension, bool copySample)
{
    const std::string folderPath = ThemeDataFolder() + folder + "/";
    MakeFolder(folderPath);
    // The name is made safe again here: a theme name can also come from a
    // transcript, and it must never leave its folder.
    const std::string result = folderPath + MakeFileNameSafe(theme.GetThemeName()) + extension;
    if (sampleName && *sampleName && copySample && !pathfs::PathExists(StoredPath(result))) {
        // Puts back a deleted sample first, so that the copy below has a source.
        InstallThemeSamples();
        if (const int e = XFileSys::ReplaceWithCopy(folderPath + sampleName, result))
            SDLogPPErrorF("The sample %s could not be copied to %s: %s", sampleName, result.c_str(), std::strerror(e));
    }
    // The path is returned even when no file exists there or the copy failed, which is only
    // logged; callers must not take it as proof of a file.
    return result;
}
