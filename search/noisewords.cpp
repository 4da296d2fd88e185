/*
 * Fills a set of noise words from a file, a text resource or another list. GetLoaded reads the
 * file on first use, while a resource load or a copy sets the load state to 1, so a later
 * GetLoaded leaves the file alone. The two parsers differ: a file's words end at CR or LF, a
 * resource's at CR only.
 */
#include "search/noisewords.h"

#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"

#include <cerrno>
#include <fcntl.h>

std::string NoiseWordList::GetDefaultFileName()
{
    XCommonFolders& folders = GetCommonFolders();
    if (!folders.initialised)
        InitCommonFolders();
    std::string folder = folders.sharedDocuments;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "noise-words.txt";
}

bool NoiseWordList::LoadFromFile(WordSet& words)
{
    // The default name is kept in the member, so GetFileName answers it from here on.
    if (m_strFileName.empty())
        m_strFileName = GetDefaultFileName();
    platform::fs::FileSystem& files = platform::fs::Current();
    const pathfs::FilePath native{StoredPath(m_strFileName)};
    int fd = pathfs::Open(native, O_RDONLY, 0);
    if (fd < 0 && errno == ENOENT) {
        // A missing list is made empty; O_EXCL, so that one made meanwhile
        // by another is never cut.
        const int made = pathfs::Open(native, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (made >= 0)
            (void)files.Close(made);  // nothing was written through it
        // Tried even when the creation failed: if another process made the file in between, this
        // opens theirs.
        fd = pathfs::Open(native, O_RDONLY, 0);
    }
    if (fd < 0)
        return false;
    // Read whole before any word is taken: a read that fails part way
    // leaves the set as it was.
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = files.Read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            (void)files.Close(fd);  // the failure above is the one answered
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    (void)files.Close(fd);  // nothing was written through it
    std::string word;
    for (char c : bytes) {
        // In "the\r\nof" the CR stores "the", the LF finds an empty word, and "of" is dropped for
        // want of a line break.
        if (c == '\r' || c == '\n') {
            if (!word.empty())
                words.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return true;
}

bool NoiseWordList::LoadFromResource(std::string_view resource)
{
    Clear();
    const size_t end = resource.find('\0');
    if (end != std::string_view::npos)
        resource = resource.substr(0, end);
    std::string word;
    for (size_t i = 0; i < resource.size(); ++i) {
        const char c = resource[i];
        if (c != '\r') {
            // Bytes past the limit are skipped up to the CR, so the rest of a long word never
            // becomes a second one.
            if (word.size() < kMaxResourceWord)
                word += c;
            continue;
        }
        if (i + 1 < resource.size() && resource[i + 1] == '\n')
            ++i;
        // "a\r\n\r\nb\r" gives "a" alone.
        if (word.empty())
            break;
        m_words.insert(word);
        word.clear();
    }
    m_nLoadState = 1;
    return true;
}

NoiseWordList* NoiseWordList::GetLoaded()
{
    // Clear leaves the state at 1, so an emptied list is not read again.
    if (m_nLoadState == 0)
        m_nLoadState = LoadFromFile(m_words) ? 1 : 0;
    return m_nLoadState > 0 ? this : nullptr;
}

void NoiseWordList::CopyFrom(const NoiseWordList& other)
{
    if (&other != this)
        m_words = other.m_words;
    m_nLoadState = 1;
}
