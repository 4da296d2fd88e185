// Transcripts the view tests put into a bundle: pages of testimony, a
// transcript file written from them, and the bundle's record of it.
#pragma once

#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// Pages numbered from 1, 25 lines each, questions and answers in turn.
inline std::vector<std::unique_ptr<CTranscriptPage>> TestimonyPages(uint32_t count)
{
    std::vector<std::unique_ptr<CTranscriptPage>> pages;
    for (uint32_t p = 0; p < count; ++p) {
        auto page = std::make_unique<CTranscriptPage>(0, 1 + p);
        for (uint8_t n = 1; n <= 25; ++n)
            page->AddLine(n, n % 2 ? "Q.  Where were you on page " + std::to_string(p + 1) + "?" : "A.  At home.",
                          "");
        pages.push_back(std::move(page));
    }
    return pages;
}

// Writes three pages of testimony with the auxiliary data to path, through a
// lump file in the folder tmp; false when a step fails.
inline bool WriteTestimonyTranscript(const std::string& tmp, const std::string& path, CTXAuxData& aux)
{
    const std::string lumps = tmp + "/lumps.tmp";
    {
        CTXWriteFile writer;
        if (!writer.Create(lumps))
            return false;
        for (auto& page : TestimonyPages(3))
            if (!writer.WritePage(*page))
                return false;
    }
    const bool written = WriteFinalFile(lumps, path, false, 1, aux, 0, "", false);
    std::remove(lumps.c_str());
    return written;
}

// The bundle's record of a transcript kept at .\Transcripts\<guid>.ptx.
inline CPubBundleTranscript BundleTranscriptRecord(const std::string& guid, const std::string& name,
                                                   bool media = false)
{
    CPubBundleTranscript record;
    record.strGuid = guid;
    record.nPID = 0;
    record.strName = name;
    record.strType = "Deposition";
    record.strPath = ".\\Transcripts\\" + guid + ".ptx";
    record.strPathType = "RELATIVE";
    record.bIsMediaPresent = media;
    return record;
}

// Puts a testimony transcript named name under guid into the manager's
// open bundle (file and record); false when a step fails.
inline bool AddTestimonyTranscript(CBundleManager& manager, const std::string& tmp, const std::string& guid,
                                   const std::string& name)
{
    CTXAuxData aux;
    CPubBundle* bundle = manager.GetCurrentBundle();
    CPubBundleTranscript record = BundleTranscriptRecord(guid, name);
    return bundle != nullptr &&
           WriteTestimonyTranscript(tmp, manager.GetWorkingFolder() + "/Transcripts/" + guid + ".ptx", aux) &&
           bundle->AddTranscript(record);
}

}  // namespace qvtest
