/*
 * Builds import records from the rows of a load file and finds on disk the files that the rows
 * name. Init comes first: it empties the caller's record and error vectors, keeps pointers to them
 * and works out the load folder. ProcessRow then either opens a new record or adds a file to the
 * current one, and both ways look the file up through ResolveFile. A failure marks the current
 * record as being in error, and FinishDocument removes a marked record. That happens when the next
 * record begins, so the last record is settled only by one more call of FinishDocument.
 */
#include "contentwizard/core/loadfilecontent.h"

#include "base/sdlogger.h"
#include "foundation/lstring.h"
#include "util/nativepath.h"
#include "util/oledate.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A path that names its place itself: a root ("/", "\\share"), a drive with
// its root ("C:\"). A single leading backslash is the volume's root in a
// load file, which is the load folder here.
bool IsAbsoluteStored(const std::string& path)
{
    if (path.empty())
        return false;
    if (path[0] == '/')
        return true;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
        return true;
    // A drive counts only together with its root: "C:\a.tif" and "C:/a.tif" are absolute, while
    // "C:a.tif" is not and is looked up below the load folder.
    const char d = path[0];
    return path.size() >= 3 && ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[1] == ':' &&
           IsSeparator(path[2]);
}

// The real path of a regular file that opens for reading, or empty. A
// named pipe is never waited on and a folder is not a file.
std::string OpenedRealPath(const NativePath& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st {};
    // Asks the open descriptor, so a link to a regular file passes: open has already followed it.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return {};
    // Given a null buffer, realpath allocates the text itself; it is copied and then released with
    // free.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string result(real);
    std::free(real);
    return result;
}

// The format must hold exactly two %s, the first for a and the second for b.
std::string Formatted(const char* format, const std::string& a, const char* b)
{
    return QVFC::LString::MakeFormatted(format, a.c_str(), b);
}

std::string Trimmed(const std::string& text)
{
    QVFC::LString s(text);
    s.TrimLeft();
    s.TrimRight();
    return static_cast<std::string&>(s);
}

// "@VOL001;IMAGES\0001;00000001.TIF;2" names IMAGES\0001\00000001.TIF: the
// text between the first and the last semicolon, semicolons as folders.
std::string VolumePath(const std::string& value)
{
    if (value.empty() || value[0] != '@')
        return value;
    const size_t first = value.find(';');
    if (first == std::string::npos)
        return value;
    const size_t last = value.rfind(';');
    // In the example above the semicolons that count are at 7 and 32, so 24 characters are taken
    // from position 8. With a single semicolon first equals last and the result is empty, which
    // makes ResolveFile use the separate path and name fields.
    std::string inner = last > first ? value.substr(first + 1, last - first - 1) : std::string();
    for (char& c : inner)
        if (c == ';')
            c = '\\';
    return inner;
}

// The file's name without folder and extension.
std::string TitleOf(const std::string& path)
{
    // Looking for '/' alone is enough, as the caller passes the real path that ResolveFile found.
    // "/data/a.b.tif" gives "a.b".
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

}  // namespace

// Both vectors are kept by address and must outlive the processing of the rows. A missing load
// file path is only logged: the load folder then stays empty, and each relative file name fails
// later in ResolveFile.
void CLoadFileContentProcessor::Init(const std::string& newDocField, std::vector<CDataImportData>& data,
                                     std::vector<std::string>& errors, const char* loadFilePath, int32_t newDocMode)
{
    m_data = &data;
    m_data->clear();
    m_newDocMode = newDocMode;
    // An empty field name makes IsNewDocument answer true for every row, so mode 0 gives one
    // record per row.
    m_newDocField = newDocMode == 0 ? std::string() : newDocField;
    m_row = 0;
    m_inError = false;
    m_errorText.clear();
    m_previousValue.clear();
    m_firstRow = true;
    m_haveCurrent = false;
    m_errors = &errors;
    m_errors->clear();

    m_loadFolder.clear();
    if (loadFilePath == nullptr || *loadFilePath == '\0') {
        SDLogPPWarnF("Error splitting Load File path. Error code %d.", EINVAL);
        return;
    }
    const std::string native = NativePath(StoredPath(loadFilePath)).native();
    // "/data/case/load.dat" gives "/data/case/", and a bare "load.dat" gives the working folder.
    const size_t slash = native.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash + 1);
    if (folder.empty())
        folder = "/";
    // The folder by its real path, so that rows resolve the same whatever
    // the working folder is later.
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    // realpath drops the trailing slash. ResolveFile counts on it being there, since it cuts the
    // last character off to get the folder's name.
    if (folder.back() != '/')
        folder += '/';
    m_loadFolder = folder;
}

bool CLoadFileContentProcessor::ProcessRow(int32_t row, const std::vector<CLoadFileContentProperty>& properties)
{
    m_row = row;
    if (IsNewDocument(properties)) {
        // The old record must be settled first: InitRowProperties clears the error flag and adds a
        // new last element, and FinishDocument judges by both.
        FinishDocument();
        return InitRowProperties(properties);
    }
    return AddRowProperties(properties);
}

// The first row always starts a record, and so does a row that lacks the marker field.
bool CLoadFileContentProcessor::IsNewDocument(const std::vector<CLoadFileContentProperty>& properties)
{
    const bool first = m_firstRow;
    m_firstRow = false;
    if (m_newDocField.empty())
        return true;
    const CLoadFileContentProperty* marker = nullptr;
    for (const CLoadFileContentProperty& property : properties) {
        if (property.m_name == m_newDocField) {
            marker = &property;
            break;
        }
    }
    if (marker == nullptr)
        return true;
    switch (m_newDocMode) {
    // A filled marker starts a record: the values "Y", "", "Y" give two records, the first with
    // two rows.
    case 1:
        return first || !marker->m_value.empty();
    // A change of value starts a record: "A", "A", "B", "A" give three. The test of first keeps an
    // empty value in the first row from matching the cleared m_previousValue.
    case 2:
        if (!first && marker->m_value == m_previousValue)
            return false;
        m_previousValue = marker->m_value;
        return true;
    default:
        return true;
    }
}

// If a field occurs twice in a row, the later value wins. Only the combined field may carry the
// "@volume;" form.
void CLoadFileContentProcessor::ApplyFileProperty(const CLoadFileContentProperty& property, std::string& filePath,
                                                  std::string& fileName, std::string& pathAndName) const
{
    if (property.m_name == "File Path")
        filePath = property.m_value;
    else if (property.m_name == "File Name")
        fileName = property.m_value;
    else if (property.m_name == "File Path and Name")
        pathAndName = VolumePath(property.m_value);
}

// Returns whether the row's file was found. On failure the record stays in the vector, marked as
// in error, until FinishDocument removes it.
bool CLoadFileContentProcessor::InitRowProperties(const std::vector<CLoadFileContentProperty>& properties)
{
    SDLogPPDebug("CLoadFileContentProcessor::InitRowProperties(std::vector<CLoadFileContentProperty>&)");
    const char* const action = "initializing";
    m_inError = false;
    m_errorText.clear();
    // Added before the file is known, because ResolveFile attaches the file to the last record.
    m_data->emplace_back();
    m_haveCurrent = true;
    CDataImportData& record = m_data->back();

    std::string filePath, fileName, pathAndName;
    for (const CLoadFileContentProperty& property : properties) {
        const std::string& name = property.m_name;
        const std::string& value = property.m_value;
        if (name == "Bates Number") {
            // "AB001-AB005" gives start AB001 and end AB005; without a hyphen only the start is
            // set.
            const size_t hyphen = value.find('-');
            if (hyphen != std::string::npos) {
                record.SetBatesStart(Trimmed(value.substr(0, hyphen)));
                record.SetBatesEnd(value.substr(hyphen + 1));
            } else {
                record.SetBatesStart(value);
            }
        } else if (name == "Bates Start") {
            record.SetBatesStart(value);
        } else if (name == "Bates End") {
            record.SetBatesEnd(value);
        } else if (name == "Title") {
            record.SetTitle(value, false);
        } else if (name == "Type") {
            record.SetType(value);
        } else if (name == "Author") {
            record.SetAuthor(value);
        } else if (name == "Recipient") {
            record.SetRecipient(value);
        } else if (name == "Date") {
            COleDateTime date;
            date.ParseDateTime(value.c_str());
            record.SetDate(date);
        } else if (name == "File Path" || name == "File Name" || name == "File Path and Name") {
            // The parts are only gathered here, since they may come in any order; they are joined
            // after the loop.
            ApplyFileProperty(property, filePath, fileName, pathAndName);
        } else if (name != "[NewDoc]") {
            SDLogPPWarnF("Field %s does not map to a known property", name.c_str());
        }
    }

    const bool found = ResolveFile(fileName, action, pathAndName, filePath);
    // ResolveFile has by now replaced pathAndName with the real path, so the title comes from the
    // file actually found. A title given in the row is kept.
    if (found && m_data->back().GetTitle().empty())
        m_data->back().SetTitle(TitleOf(pathAndName), true);
    return found;
}

// Takes only the file from a continuation row. The other known fields are accepted without a
// warning but do not change the record.
bool CLoadFileContentProcessor::AddRowProperties(const std::vector<CLoadFileContentProperty>& properties)
{
    SDLogPPDebug("CLoadFileContentProcessor::AddRowProperties(std::vector<CLoadFileContentProperty>&)");
    const char* const action = "adding to";
    // Once a record has failed, each further row of it is refused and reported too, until a row
    // that starts a new record clears the flag.
    if (m_inError || !m_haveCurrent) {
        m_errorText = "Attempt to append to data when in error.";
        ReportError(m_errorText);
        return false;
    }
    static const char* const kRecordNames[] = {"Bates Number", "Bates Start", "Bates End", "Title",   "Type",
                                               "Author",       "Recipient",   "Date",      "[NewDoc]"};
    std::string filePath, fileName, pathAndName;
    for (const CLoadFileContentProperty& property : properties) {
        const std::string& name = property.m_name;
        if (name == "File Path" || name == "File Name" || name == "File Path and Name") {
            ApplyFileProperty(property, filePath, fileName, pathAndName);
            continue;
        }
        bool known = false;
        for (const char* recordName : kRecordNames)
            known = known || name == recordName;
        if (!known)
            SDLogPPWarnF("Field %s does not map to a known property", name.c_str());
    }
    return ResolveFile(fileName, action, pathAndName, filePath);
}

void CLoadFileContentProcessor::FinishDocument()
{
    if (m_data == nullptr || !m_haveCurrent)
        return;
    // ReportError sets m_inError, so a record without files is also removed by the next step.
    if (!m_inError && !m_data->empty() && m_data->back().GetFileNames().empty()) {
        m_errorText = "Error attempting to add content with no files.";
        ReportError(m_errorText);
    }
    if (m_inError && !m_data->empty())
        m_data->pop_back();
    // Makes a repeated call do nothing, so no earlier record is removed by mistake.
    m_haveCurrent = false;
}

// One failed row condemns the whole record, even if earlier rows found their files. Callers may
// pass m_errorText itself, as assigning a string to itself leaves it unchanged.
void CLoadFileContentProcessor::ReportError(const std::string& text)
{
    m_inError = true;
    m_errorText = text;
    if (m_errors != nullptr)
        m_errors->push_back(QVFC::LString::MakeFormatted("Error row %d: %s", m_row, text.c_str()));
}

// pathAndName goes in as the name given and comes out as the real path; on failure it keeps the
// name as given. filePath is a copy because it may be extended here.
bool CLoadFileContentProcessor::ResolveFile(const std::string& fileName, const char* action, std::string& pathAndName,
                                            std::string filePath)
{
    // The combined field has priority. Otherwise "IMAGES\0001" and "a.tif" become
    // "IMAGES\0001\a.tif"; with no path the name stands alone.
    if (pathAndName.empty()) {
        if (!filePath.empty() && !IsSeparator(filePath.back()))
            filePath += '\\';
        pathAndName = filePath + fileName;
    }
    if (pathAndName.empty()) {
        ReportError(Formatted("No filename specified %s when %s data", pathAndName, action));
        return false;
    }
    const std::string given = pathAndName;

    std::string found;
    if (IsAbsoluteStored(given)) {
        found = OpenedRealPath(NativePath(StoredPath(given)));
    } else if (!m_loadFolder.empty()) {
        // Below the load folder only: the working folder is never tried, so
        // a row cannot reach a file that happens to lie there.
        const NativePath folder = NativePath::FromNative(m_loadFolder);
        // "\IMG\a.tif" is looked up as "IMG\a.tif" below the load folder, and it gets no second
        // try further down.
        const std::string relative = given[0] == '\\' ? given.substr(1) : given;
        found = OpenedRealPath(folder.Below(relative));
        if (found.empty() && given[0] != '\\') {
            // A path that begins with the load folder's own name: the
            // producer wrote it from the volume above that folder.
            const std::string folderText = m_loadFolder.substr(0, m_loadFolder.size() - 1);
            // With load folder "/data/VOL1/" and the name "VOL1\IMG\a.tif", both names are VOL1
            // and "IMG\a.tif" is tried. This comes only after the lookup as written failed, so a
            // real subfolder VOL1 goes first. The names must match in case, and for the root
            // folder lastName is empty and nothing is tried.
            const std::string lastName = folderText.substr(folderText.find_last_of('/') + 1);
            const size_t cut = given.find_first_of("\\/");
            const std::string firstName = given.substr(0, cut);
            if (!lastName.empty() && firstName == lastName)
                found = OpenedRealPath(folder.Below(cut == std::string::npos ? given : given.substr(cut + 1)));
        }
    }
    // Also reached without any lookup, when the name is relative and Init could not set a load
    // folder.
    if (found.empty()) {
        ReportError(Formatted("Unable to open file %s when %s data", given, action));
        return false;
    }
    pathAndName = found;
    // Each row that continues a record adds its file here, so one record can hold several files.
    if (m_haveCurrent && !m_data->empty())
        m_data->back().AddFileName(found);
    return true;
}
