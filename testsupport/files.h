// Small file helpers of the test suites: whole files as text, and whether
// a path exists. Paths are native; nothing here reports errors (a missing
// file reads as empty text).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace qvtest {

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace qvtest
