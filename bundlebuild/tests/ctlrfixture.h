// What the controller tests share: an open bundle made through the bundle
// manager (a working folder with its Exhibits and Transcripts folders), the
// registry in the test's folder, the bundle manager's reports, a recorder
// of the bundle-building events (25300, 25400) and packages made in place.
#pragma once

#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ctlrtest {

// One delivered event as a receiver saw it (the records copied, since they
// live only for the delivery).
struct Seen {
    int32_t type = 0;
    int32_t code = 0;
    std::string id;
    std::optional<CPubBundleExhibit> exhibit;
    std::optional<CPubBundleTranscript> transcript;
    std::vector<CContentId> furtherItems;
    int32_t nFlag = 0;
};

class Recorder : public CEventConsumer {
public:
    Recorder()
    {
        for (int32_t code : {9, 10, 11, 13, 18, 28}) {
            Subscribe(BundleEvent::kSourceDocuments, code);
            Subscribe(BundleEvent::kSourceTranscripts, code);
        }
    }
    std::string ConsumerName() const override { return "ControllerTestRecorder"; }
    void Consume(CDrxEvent* event) override
    {
        Seen seen;
        seen.type = event->GetType();
        seen.code = event->GetCode();
        if (auto* doc = dynamic_cast<CPubBundleDocumentEvent*>(event)) {
            seen.id = doc->GetContentId().GetIdText();
            if (doc->GetExhibit())
                seen.exhibit = *doc->GetExhibit();
            seen.furtherItems = doc->furtherItems;
            seen.nFlag = doc->nFlag;
        } else if (auto* tx = dynamic_cast<CPubBundleTxEvent*>(event)) {
            seen.id = tx->GetContentId().GetIdText();
            if (tx->GetTranscript())
                seen.transcript = *tx->GetTranscript();
        }
        events.push_back(seen);
    }
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const Seen& seen : events)
            codes.push_back(seen.code);
        return codes;
    }
    std::vector<Seen> events;
};

class Messages : public IBundleManagerMessages {
public:
    void ShowError(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

class BundleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        m_manager->SetMessages(&m_messages);
        ASSERT_TRUE(m_manager->CreateWorkingFolder(m_folder));
        qvtest::WriteText(P("brief.txt"), "The brief.");
    }
    void TearDown() override
    {
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
    }

    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    CPubBundle& Bundle() { return *m_manager->GetCurrentBundle(); }
    std::string ExhibitFile(const std::string& guid) const { return m_folder + "/Exhibits/" + guid + ".pex"; }

    // A text package with a document's fields at path (replacing a file).
    void MakePackage(const std::string& path, const std::string& guid, const std::string& title)
    {
        CPexAuxData aux;
        aux.GUID = guid;
        aux.Name = title;
        aux.Type = "Letter";
        aux.Author = "A. Writer";
        aux.Recipient = "B. Reader";
        aux.BatesStart = "ACME0001";
        aux.BatesEnd = "ACME0004";
        const COleDateTime date(2021, 6, 30, 14, 45, 10);
        aux.SetDateTime(&date);
        ::unlink(path.c_str());
        ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(path, P("brief.txt"), 4, &aux, {}, {}), kPexBuildOk);
    }

    // A document of the bundle: its package in Exhibits and its record,
    // stored directly (not through a controller).
    void AddDocument(const std::string& guid, const std::string& title)
    {
        MakePackage(ExhibitFile(guid), guid, title);
        CPubBundleExhibit exhibit;
        exhibit.strGuid = guid;
        exhibit.strExhibitTitle = title;
        CPubBundleLocator locator;
        locator.strPath = "\\Exhibits\\" + guid + ".pex";
        locator.strPathType = "RELATIVE";
        locator.strImageType = "PEX";
        exhibit.AddLocator(locator);
        ASSERT_TRUE(Bundle().AddExhibit(exhibit));
    }

    // Any write into the working folder fails (bundle.xml among them).
    static int FailWritesUnder(const std::string& folder, platform::fs::Op op, const std::string& path)
    {
        return op == platform::fs::Op::Write && path.rfind(folder, 0) == 0 ? ENOSPC : 0;
    }

    qvtest::TempDir m_dir{"ctlr-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
    Messages m_messages;
    CBundleManager* m_manager = nullptr;
    std::string m_folder;
};

}  // namespace ctlrtest
