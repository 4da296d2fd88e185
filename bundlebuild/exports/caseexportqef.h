// The exchange package (".qef", CPubCaseExportQEF): a short XML header, the
// byte 0x1A and a zip archive of one transcript as "transcript.ptf" (with
// "transcript.vid" when it has video), a copy of its electronic transcript
// "pvxdoc.ptx", the exhibit list "transcript.exh", the enciphered exhibit
// index "transcript.eex" and one file per linked exhibit. Also the exhibit
// index's own functions (ComputeEexFingerprint, EncodeEexText,
// WriteEexFile).
//
// Threads: the user-interface thread. Failures raise CCaseExportException*;
// the package is written whole or not at all.
#pragma once

#include "bundlebuild/exports/caseexportptf.h"
#include "foundation/lident.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CPubCaseExportQEF : public CPubCaseExportPCF {
public:
    CPubCaseExportQEF();
    ~CPubCaseExportQEF() override;

    // Raises kUnsupported.
    void ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData) override;
    // The transcript of the id; a missing path or bundle or an unknown id
    // raises kInvalidData.
    void ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id) override;

    // One exhibit's file in folder; its name in fileName. Raises kFileIO when
    // nothing could be written for it.
    void WriteExhibit(const std::string& folder, const CCaseExhibit& exhibit, std::string& fileName,
                      int32_t progressShare);

    const std::string& GetFingerPrint() const { return m_strFingerPrint; }

private:
    // The list, the exhibit files and the index, in folder.
    void WriteExhibits(const std::string& folder, const CPubBundleTranscript& record, const std::string& ptxPath);
    // The page-saved callback of the TIFF writer.
    static void ImageProgress(short page, void* context);

    float m_fPageShare = 0.0f;
    float m_fPageRemainder = 0.0f;
    std::string m_strFingerPrint;
    std::string m_strEntries;
    std::map<std::string, bool> m_listedLinks;
    // Member names taken (lower case); a second exhibit of one name gets
    // "<name>_2" and so on, one without a name takes its id.
    std::set<std::string> m_usedNames;
    // Exhibits whose files could not be written, by name.
    std::vector<std::string> m_leftOut;
};

// The SHA-1 digest of the file (read in blocks of 10240 bytes); an empty
// identifier when it cannot be read.
// The package's fingerprint (index and header) is its ToCode() text: a
// hyphen after every fourth symbol, 40 characters ending in a hyphen, kept
// so because that is the text readers compare.
QVFC::LIdent ComputeEexFingerprint(const std::string& path);
// Form 16: lower-case hexadecimal; 32: the 32-symbol text; 64: Base64 (no
// line breaks); other forms empty. With encipher the content is padded with
// blanks to a multiple of 8 bytes (at least 16) and enciphered with the
// index key keyNumber (1 to 3) first, Blowfish in ECB. The keys are the
// settings "ExhibitIndexKey1" to "3" under "CaseExport" (16 hexadecimal
// digits), defaulting to the ones every reader knows.
std::string EncodeEexText(const std::string& content, int32_t form, bool encipher, int32_t keyNumber);
// The stored form (encipher) or the content as is, through the one file
// replacement; raises kFileIO.
void WriteEexFile(const std::string& path, const std::string& content, bool encipher, int32_t keyNumber);
