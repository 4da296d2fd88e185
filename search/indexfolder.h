// The folder of a word index: a base folder with numbered build folders
// ("0\", "1\", ...), each a complete set of index files, and the word-wheel
// folder "wheel\" shared by the builds. The names here are the index's one
// table of file names; a name is joined to its folder by concatenation, so
// folder paths always end with "\" (stored paths, converted with NativePath
// at the file system).
//
// Failures are logged with the system's text and answered as false; nothing
// is rolled back and nothing throws. Threads: any, one build of a folder at
// a time (the folder locks see to that).
#pragma once

#include <array>
#include <string>

namespace indexfiles {

inline constexpr const char* kLoginLock = "login.mtx";
inline constexpr const char* kBuildLock = "build.mtx";
inline constexpr const char* kText = "text.idx";
inline constexpr const char* kPassages = "para.idx";
inline constexpr const char* kPages = "page.idx";
inline constexpr const char* kNativePages = "vtpage.idx";
inline constexpr const char* kLookWord = "lookword.idx";
inline constexpr const char* kLookText = "looktext.idx";
inline constexpr const char* kLookPassages = "lookpara.idx";
inline constexpr const char* kLookPages = "lookpage.idx";
inline constexpr const char* kLookNativePages = "vtlkpage.idx";
inline constexpr const char* kLookDoc = "lookdoc.idx";
inline constexpr const char* kLookVideoTimes = "lookvtim.idx";
inline constexpr const char* kRawText = "text.raw";
inline constexpr const char* kRawLookText = "looktext.raw";
// Reserved: the engine neither creates nor opens it.
inline constexpr const char* kReservedDatabase = "search.mdb";
inline constexpr const char* kWheelFolder = "wheel\\";
// A build folder's words are formed by rule kWordsVersion when it holds this
// stamp with that number; an older folder (none: its runs of hyphens joined
// words) is indexed again whole by the next build. An empty folder of the
// thirteen files has no words to misread and needs none.
inline constexpr const char* kWordsStamp = "words.ver";
inline constexpr uint32_t kWordsVersion = 2;

// The empty files of a new build folder, in the order they are made.
inline constexpr std::array<const char*, 13> kBuildFiles = {
    kLoginLock, kBuildLock, kText, kPassages, kPages, kNativePages, kLookWord,
    kLookText, kLookPassages, kLookPages, kLookNativePages, kLookDoc, kLookVideoTimes,
};

// Numbered names: the word-index block n ("n.wix"), its raw occurrences
// ("n.wir"), the case library's "n.vtc", a build folder ("n\"), the
// previous wheel folder ("wheel.n\") and the wheel files of document n
// ("n.idx", "n.wrd" in "wheel\"; a build removes any "n.lin" an older
// build kept beside them).
std::string WordIndexBlock(unsigned long n);
std::string RawWordIndexBlock(unsigned long n);
std::string VideoTimesFile(unsigned long n);
std::string BuildFolder(unsigned long id);
std::string PreviousWheelFolder(unsigned long id);
std::string WheelRows(unsigned long docNumber);
std::string WheelWords(unsigned long docNumber);

}  // namespace indexfiles

// Removes a folder (stored form) with everything in it: true when it is gone,
// or was never there.
bool RemoveFolderTree(const std::string& folder);

class CCreateSearchFiles {
public:
    // Makes the build folder (one level: its parent must exist; an existing
    // folder fails) and its thirteen empty files. False at the first failure;
    // what was made stays. folder ends with "\".
    static bool CreateIndexFiles(const std::string& folder);
    // Makes a fresh, empty index in baseFolder (a trailing "\" is added when
    // missing): an old folder is removed with everything in it, the folder
    // is made with its parents, then "wheel\" and the build folder "0\".
    // An old folder that an engine is logged in to stays as it is: false.
    static bool PrepareIndexFolder(const std::string& baseFolder);
};
