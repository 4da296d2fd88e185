// Helpers the bundle tests share: files, archives made and read with the
// zip engine, and the outside check of saved documents with xmllint (no
// network, the DTD as the document has it).
#pragma once

#include "bundle/zipengine.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bundletest {

using qvtest::Exists;
using qvtest::ReadText;
using qvtest::WriteText;

// (member name, content) pairs in archive order.
using Members = std::vector<std::pair<std::string, std::string>>;

// Writes an archive of members with the engine (level 6, all deflated),
// their sources made in scratch.
inline void MakeArchive(const std::string& scratch, const std::string& zip, const Members& members)
{
    std::vector<std::string> sources;
    for (size_t i = 0; i < members.size(); ++i) {
        sources.push_back(scratch + "/m" + std::to_string(i) + ".src");
        WriteText(sources.back(), members[i].second);
    }
    std::vector<const char*> srcs;
    std::vector<const char*> names;
    for (size_t i = 0; i < members.size(); ++i) {
        srcs.push_back(sources[i].c_str());
        names.push_back(members[i].first.c_str());
    }
    ZlibEngineEx engine;
    ASSERT_EQ(engine.CreateArchive(int32_t(members.size()), srcs.data(), names.data(), zip.c_str(), 6, nullptr),
              kZipOk);
}

// Every member's name and content, in archive order (a member that cannot
// be read whole reads as empty); nothing for an archive that does not open.
inline Members ReadArchive(const std::string& zip)
{
    Members out;
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    if (archive == nullptr)
        return out;
    for (int32_t i = 0; i < engine.GetEntryCount(archive); ++i) {
        void* block = nullptr;
        uint32_t size = 0;
        std::string content;
        if (engine.ReadEntryToBuffer(archive, i, &block, &size)) {
            content.assign(static_cast<char*>(block), size);
            std::free(block);
        }
        out.emplace_back(engine.GetEntryName(archive, i), content);
    }
    (void)engine.CloseArchive(archive);  // the archive was only read
    return out;
}

// The archive's bytes with the directory rewritten: the records before
// member kept, then copies records of member, all pointing at its one local
// header (each name's first byte made distinct, the length kept); the
// records after it left out.
inline std::string ShareOneLocalHeader(const std::string& zip, size_t member, size_t copies)
{
    auto le16 = [&](size_t at) { return uint32_t(uint8_t(zip[at])) | uint32_t(uint8_t(zip[at + 1])) << 8; };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    auto put = [](std::string& out, size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out[at + size_t(i)] = static_cast<char>(value >> (8 * i));
        }
    };
    static const char kFirst[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const size_t end = zip.size() - 22;
    size_t at = le32(end + 16);
    std::string central;
    uint32_t count = 0;
    for (size_t i = 0; i <= member; ++i) {
        const size_t size = 46 + le16(at + 28) + le16(at + 30) + le16(at + 32);
        const std::string record = zip.substr(at, size);
        for (size_t c = 0; c < (i < member ? 1 : copies); ++c, ++count) {
            central += record;
            if (i == member) {
                central[central.size() - size + 46] = kFirst[c % (sizeof kFirst - 1)];
            }
        }
        at += size;
    }
    std::string tail = zip.substr(end, 22);
    put(tail, 8, count, 2);
    put(tail, 10, count, 2);
    put(tail, 12, uint32_t(central.size()), 4);
    return zip.substr(0, le32(end + 16)) + central + tail;
}

// 36 lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12.
inline bool IsGuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// xmllint --valid accepts the file (validity against its DOCTYPE).
inline bool XmllintValid(const std::string& path)
{
    return qvtest::RunTool({"xmllint", "--valid", "--noout", "--nonet", path}).has_value();
}

// The program's DTD folder for the tests, and a data home of the test's own
// so that the per-user catalog folder holds nothing.
struct XmlEnvironment {
    explicit XmlEnvironment(const std::string& dataHome)
        : xmlDir("QUOVELLA_XML_DIR", QV_XML_DIR), dataHome("XDG_DATA_HOME", dataHome.c_str())
    {
    }
    qvtest::ScopedEnv xmlDir;
    qvtest::ScopedEnv dataHome;
};

}  // namespace bundletest
