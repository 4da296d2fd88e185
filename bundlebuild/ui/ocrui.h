// The OCR front end: which image exhibits of the open bundle are waiting for
// OCR, starting OCR runs (bundlebuild/ui/ocrbuild.h), storing each result as
// the exhibit package's "OCR.xml", and keeping the bundle's OCR flag of each
// exhibit and the package's OCR entry in step.
//
// An exhibit is waiting when it is an image, its bundle OCR flag is set and
// its package has no OCR entry. An exhibit that a run could not read has
// its flag cleared, so no later run retries it by itself. Turning OCR off in
// the status dialog clears the flag and the package's entry (the "OCR.xml"
// member stays); turning it on again makes it wait.
//
// Two forms: the viewer edition's CBaseOCRUIManager only logs each call;
// the publisher's CPubOCRUIManager does the work. GetInstance picks one by
// the edition that the program's services answer.
//
// Events: a run's end is announced as COCRUIEvent (9600, 16); the publisher
// form starts a run when an image exhibit with its OCR flag set is added
// (25300, 10; subscribed at priority 7, after the bundle manager has
// inserted the record).
//
// Threads: the user-interface thread, except GetImagesToOCR,
// DeactivateOCRForContent and UpdatePexAndRemoveDTD, which the run's worker
// calls while the run's modal progress dialog is all the user-interface
// thread does.
#pragma once

#include "bundle/bundleevents.h"
#include "util/eventbus.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPubBundleExhibit;

namespace cui {

// The data type of bundle documents (exhibits), the only kind read by OCR.
inline constexpr int32_t kOcrDocumentType = CPubDataTypes::Document;

// One exhibit to be read by OCR.
struct CBuildPubOCRInfo {
    int32_t nDataType = kOcrDocumentType;
    std::string strGuid;
    std::string strName;  // the exhibit's title
    bool bFlag = false;   // true in every entry GetImagesToOCR makes
};

// One requested change of an exhibit's OCR flag.
struct CPubOCRStatus {
    int32_t nDataType = kOcrDocumentType;
    CContentId id;  // data type 0 and the exhibit's GUID
    bool bOcr = false;
};

class CBaseOCRUIManager : public CEventProducer, public CEventConsumer {
public:
    struct SServices {
        // The viewer edition (none: yes, as the program starts).
        std::function<bool()> isViewerEdition;
    };
    // Installs the services (the program, at start-up); answers those before.
    static SServices SetServices(SServices services);

    // The process-wide front end, made and initialised on first use: the
    // base form in the viewer edition, the publisher form otherwise. None
    // when the initialisation failed; later calls answer that object.
    static CBaseOCRUIManager* GetInstance();
    static void DestroyInstance();

    CBaseOCRUIManager();
    ~CBaseOCRUIManager() override;

    std::string ConsumerName() const override;
    std::string ProducerName() const override { return ConsumerName(); }
    void Consume(CDrxEvent* event) override;

    virtual void RunOCRStatusDialog();
    virtual void RunOCR();
    virtual void GetImagesToOCR(std::vector<CBuildPubOCRInfo>& list);
    virtual void DeactivateOCRForContent(CBuildPubOCRInfo& info);
    // Stores xmlFolder/baseName.xml as the package's OCR; false (logged)
    // when the package could not be written, which leaves it as it was.
    virtual bool UpdatePexAndRemoveDTD(const std::string& pexPath, const std::string& xmlFolder,
                                       const std::string& baseName);
    virtual bool Initialize();
    virtual bool DeInitialize();
    virtual void RespondToNewContent(CPubBundleDocumentEvent* event);
    virtual void ChangeOCRStatusForType(int32_t type, bool& changed, std::vector<CPubOCRStatus>& turnOff,
                                        std::vector<CPubOCRStatus>& turnOn);
    virtual void PerformOCRStatusChangeAndGetInfo(int32_t type, CPubBundleExhibit& exhibit, bool flag,
                                                  std::string& name, std::string& guid);
    virtual std::string GetDescriptionString(int32_t type);
};

class CPubOCRUIManager : public CBaseOCRUIManager {
public:
    CPubOCRUIManager();
    ~CPubOCRUIManager() override;

    std::string ConsumerName() const override;

    void RunOCRStatusDialog() override;
    void RunOCR() override;
    void GetImagesToOCR(std::vector<CBuildPubOCRInfo>& list) override;
    void DeactivateOCRForContent(CBuildPubOCRInfo& info) override;
    bool UpdatePexAndRemoveDTD(const std::string& pexPath, const std::string& xmlFolder,
                               const std::string& baseName) override;
    bool Initialize() override;
    bool DeInitialize() override;
    void RespondToNewContent(CPubBundleDocumentEvent* event) override;
    void ChangeOCRStatusForType(int32_t type, bool& changed, std::vector<CPubOCRStatus>& turnOff,
                                std::vector<CPubOCRStatus>& turnOn) override;
    void PerformOCRStatusChangeAndGetInfo(int32_t type, CPubBundleExhibit& exhibit, bool flag, std::string& name,
                                          std::string& guid) override;
    std::string GetDescriptionString(int32_t type) override;
};

}  // namespace cui
