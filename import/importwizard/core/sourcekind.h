// The kind of a transcript source, told from its path and its first bytes;
// and the tests the package steps run on a text member. Qt-free; no state
// but the mount-table reader tests may put in place.
//
// DetectSourceKind never answers 11, 13 or 16 (those come from unpacking a
// package), and answers -1 for a chosen ".vid" file: a video information
// file is no transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum : int32_t {
    kSrcUnknown = -1,
    kSrcExchange = 0,
    kSrcParvex = 1,
    kSrcBundleXml = 2,
    kSrcPackage = 3,
    kSrcPtf = 4,
    kSrcText = 5,
    kSrcDevido = 6,
    kSrcSummation = 7,
    kSrcTimaro = 8,
    kSrcTranscriptXml = 9,
    kSrcLegalXml = 10,
    kSrcExhibit = 11,
    kSrcExhibitList = 12,
    kSrcVideo = 13,
    kSrcPortableCase = 14,
    kSrcSanction = 15,
    kSrcUnpackedBundle = 16,
};

// The default namespace that marks the legal transcript XML standard.
inline constexpr std::string_view kLegalXmlNamespace = "xmlns=\"http://www.legalxml.org/";

// The kind of the file at path (a folder, a pipe or a device: -1). The ".ptx" and ".exe" test
// reads the whole file for its checksum; everything else at most 4096 bytes.
int32_t DetectSourceKind(const std::string& path);
// The ".xml" rule over the first bytes of a file.
int32_t XmlKindOfBytes(std::string_view head);
// Up to 4096 bytes of path are text (32 and above, 9, 10, 12, 13); an empty
// or unreadable file is not.
bool IsPrintableText(const std::string& path);
bool IsPrintableBytes(std::string_view head);
// The first two lines (up to 20 characters each) are "begin=Head" and
// "type=ptf".
bool IsPtfText(const std::string& path);
bool IsPtfBytes(std::string_view head);
// One of the first two lines (up to 2048 characters each) starts "<TRN>".
bool IsTrnText(const std::string& path);
bool IsTrnBytes(std::string_view head);
// The file's folder lies on a network file system (NFS, SMB/CIFS, AFS,
// Ceph, GPFS and the like, by the mount table or by statfs), or the path
// begins with two backslashes: where a write that fails is told as the
// shared folder's. A folder that does not exist is judged by the nearest
// one above it that does.
bool IsOnNetworkMount(const std::string& path);
// Whether, in a mount table in the form of /proc/self/mountinfo, the mount
// that holds folder (absolute, without symbolic links) is of a network
// file system type (IsNetworkFileSystemType). A table without such a
// mount, or unreadable lines, answer false.
bool IsNetworkMountIn(std::string_view mountinfo, std::string_view folder);
// "nfs", "nfs4", "cifs", "smb3", "smbfs", "afs", "ceph", "glusterfs",
// "lustre", "gpfs", "9p", "davfs", "coda", "ncpfs" and the network file
// systems that come through FUSE ("fuse.sshfs" and the like).
bool IsNetworkFileSystemType(std::string_view type);
// The mount table IsOnNetworkMount reads: /proc/self/mountinfo unless a
// test installed a reader of its own (an empty function means the file;
// an empty answer leaves only statfs). The reader before is answered.
using MountTableReader = std::string (*)();
MountTableReader SetMountTableReader(MountTableReader reader);
// The first line (up to 2048 characters) contains "<%xml".
bool FirstLineHasXmlMark(const std::string& path);
