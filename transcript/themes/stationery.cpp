/*
 * Holds a theme's background content in one of two owned buffers, with the type telling which one
 * is live. The setters first drop the old content through Free and set the new type last, so a
 * failed copy leaves the object empty rather than half filled. Numbers and file names survive
 * Free; only content and type go. Save stores just those numbers and names, and Load and Assign
 * bring RTF back by reading its file again, so WriteToFile has to come before Save for new RTF to
 * be found later.
 */
#include "transcript/themes/stationery.h"

#include "transcript/stream/auxdata.h"
#include "util/nativepath.h"
#include "util/xfile.h"
#include "util/xfilename.h"
#include "util/xfilesys.h"
#include "util/pathfs.h"
#include "base/lascii.h"

#include <cstring>
#include <new>

using QVFC::AsciiEqualNoCase;

CStationery::CStationery(const std::string& parentKey, const std::string& name, const std::string& subName)
    : CRgsObject(parentKey, name, subName)
{
}

CStationery::CStationery(const CStationery& other) : CRgsObject(other)
{
    // Repeats the assignment at this level: a picture is duplicated, RTF is read from its file.
    Assign(other);
}

CStationery::~CStationery() = default;

void CStationery::Free()
{
    m_picture.reset();
    m_rtf.reset();
    m_type = kTypeNone;
}

void CStationery::SetPicture(const CGlobalBlock* dib, int32_t width, int32_t height, int32_t position)
{
    Free();
    if (!dib)
        return;
    // dib must not be this object's own picture, because Free has already released that.
    TXGlobalHandle copy = DuplicateGlobalMemory(dib);
    if (!copy)
        return;
    // The length is the size of the duplicated block, not a caller's figure.
    m_length = static_cast<uint32_t>(copy->Size());
    m_picture = std::move(copy);
    m_width = width;
    m_height = height;
    m_position = position;
    m_type = kTypePicture;
}

void CStationery::SetRtf(const void* bytes, uint32_t length, int32_t position)
{
    Free();
    if (!bytes)
        return;
    // One byte more than length, for the closing zero; widening to size_t first keeps the sum from
    // wrapping at the largest uint32_t.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1]);
    if (!copy)
        return;
    if (length > 0)
        std::memcpy(copy.get(), bytes, length);
    // The zero lets readers treat the bytes as a C string; m_length does not count it.
    copy[length] = 0;
    m_rtf = std::move(copy);
    m_length = length;
    m_position = position;
    m_type = kTypeRtf;
}

void CStationery::SetFromAuxData(const CTXPicture& holder)
{
    // The holder's three values are width, height and position for a picture. RTF uses only the
    // third, so width and height keep their earlier values.
    switch (holder.StorageKind) {
    case CTXPicture::kGlobal:
        SetPicture(holder.GetGlobal(), static_cast<int32_t>(holder.dwValue1), static_cast<int32_t>(holder.dwValue2),
                   static_cast<int32_t>(holder.dwValue3));
        break;
    case CTXPicture::kHeap:
        SetRtf(holder.GetMemory(), holder.Size, static_cast<int32_t>(holder.dwValue3));
        break;
    default:
        Free();
        break;
    }
}

void CStationery::ReadRtfFile(int32_t position)
{
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    // The extra test of bytes matters when there is no file name: ReadWholeFile then answers true
    // without a buffer.
    if (ReadWholeFile(m_fileName, bytes, size) && bytes) {
        m_length = size;
        SetRtf(bytes.get(), size, position);
    } else {
        Free();
    }
}

void CStationery::Assign(const CStationery& other)
{
    // Without this, SetPicture would free the picture it is about to duplicate.
    if (&other == this)
        return;
    CRgsObject::Assign(other);
    m_length = other.m_length;
    m_width = other.m_width;
    m_height = other.m_height;
    m_position = other.m_position;
    m_fileName = other.m_fileName;
    m_originalFileName = other.m_originalFileName;
    switch (other.m_type) {
    case kTypePicture:
        SetPicture(other.m_picture.get(), other.m_width, other.m_height, other.m_position);
        break;
    case kTypeRtf:
        // RTF held only in memory by other is not carried over; its file decides both the bytes
        // and the length.
        ReadRtfFile(other.m_position);
        break;
    default:
        Free();
        break;
    }
}

bool CStationery::IsEqual(const CStationery& other) const
{
    return m_length == other.m_length && m_width == other.m_width && m_height == other.m_height &&
           m_position == other.m_position && m_type == other.m_type && AsciiEqualNoCase(m_fileName, other.m_fileName) &&
           AsciiEqualNoCase(m_originalFileName, other.m_originalFileName);
}

bool CStationery::Save(const char*)
{
    SettingsBatch batch;
    // Inside the batch: its Commit answers for every write.
    (void)WriteInt("Length", static_cast<int32_t>(m_length));
    (void)WriteInt("Width", m_width);  // the batch's Commit answers
    (void)WriteInt("Height", m_height);  // the batch's Commit answers
    (void)WriteInt("Position", m_position);  // the batch's Commit answers
    (void)WriteString("FileName", m_fileName);  // the batch's Commit answers
    (void)WriteString("OriginalFileName", m_originalFileName);  // the batch's Commit answers
    (void)WriteInt("Type", m_type);  // the batch's Commit answers
    return batch.Commit();
}

bool CStationery::Load(const char*)
{
    // The current members serve as defaults, so a value missing from the registry leaves its
    // member as it was.
    int32_t length = static_cast<int32_t>(m_length);
    GetInt("Length", length, length);
    m_length = static_cast<uint32_t>(length);
    GetInt("Width", m_width, m_width);
    GetInt("Height", m_height, m_height);
    GetInt("Position", m_position, m_position);
    // A separate copy, so the default text does not point into the string being filled.
    const std::string fileName = m_fileName;
    GetString("FileName", m_fileName, fileName.c_str(), 255);
    const std::string original = m_originalFileName;
    GetString("OriginalFileName", m_originalFileName, original.c_str(), 255);
    int32_t type = m_type;
    GetInt("Type", type, type);

    if (type == kTypePicture) {
        // Only this local name gets the new extension; m_fileName keeps the stored one, so
        // logo.bmp stays while logo.dib is read.
        XBaseFileName dibName(m_fileName);
        dibName.SetExtension(".dib");
        TXGlobalHandle dib = ReadDIBFile(dibName.GetFullPath());
        const uint32_t keepLength = m_length;
        SetPicture(dib.get(), m_width, m_height, m_position);
        if (!dib)
            m_length = keepLength;
    } else if (type == kTypeRtf) {
        ReadRtfFile(m_position);
    } else {
        // Any other stored number, such as 5, ends as type -1.
        Free();
    }
    // True even when the content file could not be read; callers see that from the type.
    return true;
}

std::string CStationery::CopyFileToFolder(const std::string& folder)
{
    XBaseFileName current(m_fileName);
    const std::string targetFolder = ThemeDataFolder() + folder;
    (void)pathfs::MakeFolders(StoredPath(targetFolder));  // the target is recorded whether or not the copy lands
    const std::string target = targetFolder + "/" + current.GetFileName();
    // A file already at the target wins and is not overwritten.
    if (!pathfs::PathExists(StoredPath(target)) && !m_fileName.empty())
        XFileSys::CopyFileExclusive(current.GetFullPath(), target);
    m_fileName = target;
    return target;
}

bool CStationery::WriteToFile(const std::string& path)
{
    if (m_type == kTypePicture) {
        if (!SaveDIBFile(m_picture.get(), path))
            return false;
        m_fileName = path;
        return true;
    }
    if (m_type == kTypeRtf) {
        XFile file;
        if (!file.Open(path, kXFileModeWrite))
            return false;
        // Zero-length RTF skips the write and gives an empty file. Flushing before Close brings
        // out write errors while the new file can still be abandoned.
        if ((m_length > 0 && !file.Write(m_rtf.get(), m_length)) || !file.Flush()) {
            file.Abandon();
            return false;
        }
        if (!file.Close())
            return false;
        // Recorded only after Close succeeded, so the name does not move to a file that was not
        // completed.
        m_fileName = path;
        return true;
    }
    return true;
}

bool ReadWholeFile(const std::string& fileName, std::unique_ptr<uint8_t[]>& buffer, uint32_t& size)
{
    buffer.reset();
    size = 0;
    if (fileName.empty())
        return true;
    XFile file;
    if (!file.Open(fileName, kXFileModeRead))
        return false;
    const int64_t length = file.GetLength();
    // The cap of 268435456 bytes also makes the cast to uint32_t below lossless.
    if (length < 0 || length > static_cast<int64_t>(kMaxWholeFile)) {
        return false;
    }
    const uint32_t want = static_cast<uint32_t>(length);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(want) + 1]);
    if (!block) {
        return false;
    }
    uint32_t got = 0;
    // A read may deliver fewer bytes than asked for, so it goes on until all are there or a read
    // gives nothing.
    while (got < want) {
        const int32_t n = file.Read(block.get() + got, want - got);
        if (n <= 0)
            break;
        got += static_cast<uint32_t>(n);
    }
    block[got] = 0;
    buffer = std::move(block);
    size = got;
    // After a short read the caller still receives the zero-ended part, but the answer is false.
    return got == want;
}
