// Where a transcript's media files lie on this computer: folders
// remembered per project, transcript and file in the registry, the default
// location, the folder of the last file found, the drives, and last the
// user, who is asked to insert the labelled medium or to point to the file.
//
// Paths are stored paths (backslashes, drive letters); they reach the file
// system through NativePath. Nothing is reported: a missing key, a value
// too long, a path that is not usable moves the search on. Registry writes
// that fail are ignored. Threads: the user-interface thread (the last file
// found is process-wide).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cinaro {

inline constexpr const char* kProjectsKey = "SOFTWARE\\Quovella\\Harl Quovella\\VideoPlugin\\Projects";

// The folder remembered for the file, or none.
std::optional<std::string> LookUpFolder(const std::string& projectId, const std::string& transcript,
                                        const std::string& fileName);
void RememberFolder(const std::string& projectId, const std::string& transcript, const std::string& fileName,
                    const std::string& folder);
std::optional<std::string> DefaultLocation();
void SetDefaultLocation(const std::string& folder);

// An existing entry that is neither a folder nor a volume label.
bool IsUsablePath(const std::string& path);

// A volume the drive scan looks at: its root (ending with a separator)
// and whether it is an optical disc.
struct CDrive {
    std::string root;
    bool cdrom = false;
    bool operator==(const CDrive&) const = default;
};

// The mounted volumes, which stand in for the drive letters: the mount
// table's entries (/proc/self/mounts text) that hold files, the root file
// system first, then the others by mount point, each once. Pseudo file
// systems (proc, sysfs, cgroups, ...) and the system's own trees below
// /proc, /sys, /dev and /run are left out; iso9660 and udf volumes, and
// those of an optical drive (/dev/sr*, /dev/cdrom*), are discs.
std::vector<CDrive> ParseMounts(std::string_view mountsText);
// The same of this process's mount table; the root alone when it cannot
// be read.
std::vector<CDrive> MountedDrives();

// What the Find Video File dialog answers: the folder text as confirmed,
// or none for Cancel.
using AskForFile = std::function<std::optional<std::string>(const std::string& mediaLabel,
                                                            const std::string& startFolder,
                                                            const std::string& fileName)>;

class CVideoLocator {
public:
    // The volumes the scan tries, in order; unless set, the volumes
    // mounted when each search reaches the scan (a disc put in meanwhile
    // counts).
    void SetDrives(std::vector<CDrive> drives) { m_drives = std::move(drives); }
    void SetAsk(AskForFile ask) { m_ask = std::move(ask); }

    // The full path of the media file, or empty text when the user gives up.
    std::string Locate(const std::string& projectId, const std::string& transcript, const std::string& fileName,
                       const std::string& mediaLabel);

    static const std::string& LastFileFound();
    static void ResetLastFileFound();  // tests

private:
    std::optional<std::vector<CDrive>> m_drives;
    AskForFile m_ask;
};

}  // namespace cinaro
