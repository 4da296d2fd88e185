// The portable transcript file (".ptf", CPubCaseExportPTF) and the portable
// case file (".pcf", CPubCaseExportPCF): line-oriented text, every line
// ending in CR LF, sections "begin=<name>" ... "end=<name>" of "name=value"
// lines, the transcript's 8-bit text unchanged. A ".ptf" of a transcript
// with video gets its ".vid" beside it; a ".pcf" carries each transcript's
// ".vid" bytes as hexadecimal "data=" lines.
//
// Threads: the user-interface thread. Failures raise CCaseExportException*;
// a target is written whole or not at all.
#pragma once

#include "bundlebuild/exports/caseexport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::fs {
class FileReplacement;
}

class CPubCaseExportPTF : public CPubCaseExportBase {
public:
    CPubCaseExportPTF();
    ~CPubCaseExportPTF() override;

    // Head, CaseInfo with empty values, TranscriptInfo from the transcript
    // and its aux data, Text; no issues, annotations or video.
    void ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData) override;
    // The transcript of the id; a ".vid" beside the file when it has video.
    void ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id) override;

    // The Head section.
    virtual void WriteHead(std::string& out);

protected:
    // The ".ptf" text of one bundle transcript (CaseInfo's name from the
    // case descriptor); the transcript must pass its stored checksum and
    // open, else kInvalidData.
    std::string BuildTranscriptFile(const CPubBundleTranscript& record);
    // The ".vid" bytes of a bundle transcript that has video; false when it
    // has none.
    bool BuildVideoFile(const CPubBundleTranscript& record, std::vector<uint8_t>& bytes);
    // TranscriptInfo, the three empty sections and Text of an open
    // transcript, appended to out; a page that does not load raises
    // kInvalidData.
    static void WriteTranscriptBody(std::string& out, CTXFile& transcript, const COleDateTime& date,
                                    const std::string& name, int32_t firstPage, int32_t pageLength);
    // firstpage and pagelen of the transcript at path (1 and 25 when it
    // cannot be opened).
    static void ReadPageFigures(const std::string& path, int32_t& firstPage, int32_t& pageLength);
    // A target through the one file replacement; each raises kFileIO.
    static void BeginTarget(platform::fs::FileReplacement& file, const std::string& path);
    static void WriteTarget(platform::fs::FileReplacement& file, const std::string& bytes);
    static void CommitTarget(platform::fs::FileReplacement& file);
};

class CPubCaseExportPCF : public CPubCaseExportPTF {
public:
    CPubCaseExportPCF();
    ~CPubCaseExportPCF() override;

    // Raises kUnsupported.
    void ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData) override;
    // Every transcript of the bundle, in the order of their GUID texts; the
    // id is not used.
    void ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id) override;
    void WriteHead(std::string& out) override;
};
