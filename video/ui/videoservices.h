// What the video window and pane need of the program around them, installed
// from above at start: the video options, the open bundle's working folder
// (where the video-folder memory lies), the main window and the drives.
//
// Drives. Media are found by drive letter as the synchronisation data and
// the video options name them ("e:\depo.mpg", Drives "CDEFG..."). Here a
// letter stands for a folder: c for the root of the file system, and the
// letters from d on for the mounted removable media (the folders below
// /media, /run/media and /mnt, in mount-table order); the program adds
// the folder the open package was read from after them (GetDrives). A
// letter without a folder has no root (type 1) and is never tried. Disc
// file systems (iso9660, udf) have type 5, other removable media type 2, c
// type 3.
//
// Threads: the user-interface thread. Without an installed set the
// built-in one keeps the options in memory and has no working folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CDrxEvent;
class QWidget;

// The video options ("\Settings\Video").
struct SVideoDataOptions {
    std::string Drives = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    int32_t NumLines = 0;
    int32_t Volume = 75;
    bool Mute = false;
    bool ShowVideoPane = true;
    bool EnableContextMenu = false;
};

inline constexpr int32_t kDriveNoRoot = 1;
inline constexpr int32_t kDriveRemovable = 2;
inline constexpr int32_t kDriveFixed = 3;
inline constexpr int32_t kDriveCdRom = 5;
inline constexpr int32_t kDriveRamDisk = 6;

// Letters a to z: the folder each stands for (empty: none) and its type.
struct SVideoDrives {
    std::array<std::string, 26> roots;
    std::array<int32_t, 26> types;
    SVideoDrives() { types.fill(kDriveNoRoot); }
    // c the root, removable media from d on, read from the mount table.
    static SVideoDrives FromSystem(const std::string& mountTable = "/proc/mounts");
};

class IVideoServices {
public:
    virtual ~IVideoServices() = default;
    // The options; none when the options controller has none. reload reads
    // EnableContextMenu from the settings again.
    virtual std::optional<SVideoDataOptions> GetVideoDataOptions(bool reload) = 0;
    // Stores the options (not EnableContextMenu); notify announces the
    // change, which reaches the video window as an options event.
    virtual void SaveVideoDataOptions(const SVideoDataOptions& options, bool notify) = 0;
    // Whether the event says the video options changed.
    virtual bool IsVideoOptionsEvent(const CDrxEvent* event) = 0;
    // The open bundle's working folder; empty with none.
    virtual std::string GetWorkingFolderPath() = 0;
    // The owner of the program's dialogs; may be null.
    virtual QWidget* GetMainWindow() = 0;
    // Read once by each video window.
    virtual SVideoDrives GetDrives() = 0;
};

// The installed services, or the built-in ones. Never null.
IVideoServices& VideoServices();
// Installs services (not owned; null: the built-in ones); answers the ones
// before (null for the built-in ones).
IVideoServices* SetVideoServices(IVideoServices* services);

// The native path of a stored media path: a drive letter goes to its
// folder (empty when the letter has none), the rest through NativePath.
std::string VideoNativePath(const std::string& stored, const SVideoDrives& drives);
// Whether something exists at the stored path.
bool VideoPathExists(const std::string& stored, const SVideoDrives& drives);
