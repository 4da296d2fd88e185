/*
 * Keeps the slot for the installed services, with a set in memory to fall back on, and turns
 * stored drive-letter paths into native ones. FromSystem fills the table of letters from the mount
 * table, VideoNativePath looks a letter up in it, and VideoPathExists asks the file system about
 * the result.
 */
#include "video/ui/videoservices.h"

#include "util/eventbus.h"
#include "util/nativepath.h"

#include <QApplication>
#include <QWidget>

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// The options controller's event: type 9400, code 37.
constexpr int32_t kOptionsEventType = DrxEventType::kOptionsController;
constexpr int32_t kOptionsEventCode = DrxEventCode::kNotify;

class CBuiltInVideoServices : public IVideoServices {
public:
    std::optional<SVideoDataOptions> GetVideoDataOptions(bool) override { return m_options; }
    void SaveVideoDataOptions(const SVideoDataOptions& options, bool) override
    {
        // The caller's EnableContextMenu is not stored, so the value held here is carried across
        // the copy of the whole struct.
        const bool contextMenu = m_options.EnableContextMenu;
        m_options = options;
        m_options.EnableContextMenu = contextMenu;
    }
    bool IsVideoOptionsEvent(const CDrxEvent* event) override
    {
        return event && event->GetType() == kOptionsEventType && event->GetCode() == kOptionsEventCode;
    }
    std::string GetWorkingFolderPath() override { return {}; }
    QWidget* GetMainWindow() override { return QApplication::activeWindow(); }
    SVideoDrives GetDrives() override { return SVideoDrives::FromSystem(); }

private:
    SVideoDataOptions m_options;
};

IVideoServices*& Installed()
{
    // One slot shared by VideoServices and SetVideoServices; it starts null, which selects the
    // built-in set.
    static IVideoServices* services = nullptr;
    return services;
}

// The mount table escapes blanks and a few others as octal.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three digits: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
        // blank. A backslash with fewer digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

IVideoServices& VideoServices()
{
    static CBuiltInVideoServices builtIn;
    return Installed() ? *Installed() : builtIn;
}

IVideoServices* SetVideoServices(IVideoServices* services)
{
    IVideoServices* before = Installed();
    Installed() = services;
    return before;
}

SVideoDrives SVideoDrives::FromSystem(const std::string& mountTable)
{
    SVideoDrives drives;
    drives.roots[2] = "/";
    drives.types[2] = kDriveFixed;
    std::ifstream in(mountTable);
    std::string line;
    // Index 3 is the letter d; the loop ends after z. When the table cannot be opened no line is
    // read and c alone has a root.
    size_t next = 3;
    while (next < 26 && std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        // Unescaped only after the split into fields, since a blank in the folder's name would
        // otherwise cut the field in two.
        mountPoint = UnescapeMountField(mountPoint);
        const bool removable = mountPoint.rfind("/media/", 0) == 0 || mountPoint.rfind("/run/media/", 0) == 0 ||
                               mountPoint.rfind("/mnt/", 0) == 0;
        if (!removable)
            continue;
        drives.roots[next] = mountPoint;
        drives.types[next] = (type == "iso9660" || type == "udf") ? kDriveCdRom : kDriveRemovable;
        ++next;
    }
    return drives;
}

std::string VideoNativePath(const std::string& stored, const SVideoDrives& drives)
{
    if (stored.size() >= 2 && stored[1] == ':' && std::isalpha(static_cast<unsigned char>(stored[0]))) {
        // The isalpha test keeps the index within the table: "E:" and "e:" both give 4.
        const int index = std::tolower(static_cast<unsigned char>(stored[0])) - 'a';
        const std::string& root = drives.roots[static_cast<size_t>(index)];
        if (root.empty())
            return {};
        // Only the letter and colon are dropped: "e:\depo.mpg" leaves "\depo.mpg" to follow the
        // root of e.
        return NativePath(StoredPath(root + "/" + stored.substr(2))).native();
    }
    return NativePath(StoredPath(stored)).native();
}

bool VideoPathExists(const std::string& stored, const SVideoDrives& drives)
{
    const std::string native = VideoNativePath(stored, drives);
    struct stat st {};
    // An empty path, as for a letter without a folder, answers false without a call to stat. A
    // folder counts as existing too.
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}
