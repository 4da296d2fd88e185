// The exhibit package reader of a remote case: a package (".pex") of such a
// case is never downloaded whole. Each member asked for ("AuxData.xml",
// "OCR.xml", "PAGEML.xml", a page or an attachment by its name) is fetched
// alone from the remote access server (GetPexFile) into the package's
// folder of the local content cache, where later reads find it; with the
// refetch mark every member is fetched anew.
//
// The package's path names its place: the folder holding it is named by
// the content id on the server, the folder above by the kind ("Exhibits",
// "Pleadings", "Research", "Outlines", any letter case). A member name that
// is not one plain file name is refused: names come from the server's aux
// data and must not place a file outside the package's folder.
//
// Ownership: the readers of one factory share its client. Threads: one at a
// time per client. Failures: false (or no document), the client keeping the
// reason of a failed fetch.
#pragma once

#include "bundle/pexauxdoc.h"
#include "bundle/pexfile.h"

#include <cstdint>
#include <memory>
#include <string>

class CRASClient;

namespace NGRepos {

class CPEXReaderRAS : public IPEXReader, public CPEXAuxDataParserXML {
public:
    explicit CPEXReaderRAS(std::shared_ptr<CRASClient> client);
    ~CPEXReaderRAS() override;
    CPEXReaderRAS(const CPEXReaderRAS&) = delete;
    CPEXReaderRAS& operator=(const CPEXReaderRAS&) = delete;

    // Takes the folder, content id and kind from the path; nothing is
    // fetched. Always true.
    bool Open(const std::string& path) override;
    // The package path read from the stream (up to 260 bytes); false when
    // it holds none.
    bool OpenStream(FILE* stream) override;
    // The member read whole into a malloc'ed block, the caller's.
    bool ReadPageToBuffer(const CPexAuxDataPage* page, void** buffer, uint32_t* size) override;
    bool ExtractPage(const CPexAuxDataPage* page, std::string& path) override;
    bool ReadAuxData(CPexAuxData* auxData, uint32_t groups) override;
    bool ExtractAttachment(const CPexAuxDataFile* file, std::string& path) override;
    bool ExtractOcr(std::string& path) override;
    // None: callers take the member's file (ExtractOcr, ExtractPageML).
    CZipXmlDoc* LoadOcrDocument() override { return nullptr; }
    bool ExtractPageML(std::string& path) override;
    CZipXmlDoc* LoadPageMLDocument() override { return nullptr; }
    // Not available remotely: logged, false.
    bool ReadAuxDataToBuffer(void** buffer, uint32_t* size) override;
    bool Reserved14() override { return true; }

    void SetRefetch(bool refetch) { m_bRefetch = refetch; }
    bool GetRefetch() const { return m_bRefetch; }

    const std::string& GetContentId() const { return m_contentId; }
    const std::string& GetPackageFolder() const { return m_packageFolder; }
    int32_t GetDataType() const { return m_dataType; }

    // The member's local file, fetched unless it is there (and the refetch
    // mark is clear); false when the name is refused or the fetch fails.
    bool Fetch(const std::string& member, std::string& path);

private:
    std::shared_ptr<CRASClient> m_client;
    bool m_bRefetch = false;
    std::string m_contentId;
    std::string m_packageFolder;
    int32_t m_dataType = 12;
};

// Makes the package readers of a remote case over one client.
class CPEXReaderFactoryRAS : public IPEXReaderFactory {
public:
    explicit CPEXReaderFactoryRAS(std::shared_ptr<CRASClient> client) : m_client(std::move(client)) {}
    std::unique_ptr<IPEXReader> CreateReader() override;

private:
    std::shared_ptr<CRASClient> m_client;
};

}  // namespace NGRepos
