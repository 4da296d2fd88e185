// What the frame tests share: a page kind, a frame over the base, the
// registry in a temporary folder, and the log lines written meanwhile.
#pragma once

#include "testsupport/logwatch.h"
#include "base/sdlogger.h"
#include "platform/registry/registry.h"
#include "adapters/ui/profile.h"
#include "shell/mainframe.h"
#include "shell/tabwnd.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "views/tabpage.h"

#include <QCoreApplication>
#include <QEvent>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace frametest {

class Page : public CTabPageWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    Page(std::string id, bool document = false) : m_id(std::move(id)), m_document(document) {}
    std::string GetTitle() const override
    {
        if (throwInTitle)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "The page has no title.", nullptr);
        return "Page " + m_id;
    }
    std::string GetContentIdText() const override { return m_id; }
    bool IsDocumentPage() const override { return m_document; }
    bool CanClose() override { return canClose; }

    void OnPageCommand(int) { log->push_back("page"); }
    void OnUpdateEnable(CCmdUI& ui) { ui.Enable(true); }
    intptr_t OnWmCommand(intptr_t id, intptr_t)
    {
        log->push_back("page WM_COMMAND " + std::to_string(id));
        return id == 40001 ? 1 : 0;
    }

    bool canClose = true;
    bool failCreate = false;
    bool throwInTitle = false;
    bool userCancels = false;  // the user said no to a question of the opening
    std::vector<std::string>* log = nullptr;

protected:
    int OnCreate() override
    {
        if (userCancels)
            SetOpenCancelledByUser();
        return failCreate || userCancels ? -1 : 0;
    }

private:
    std::string m_id;
    bool m_document;
};

class OtherPage : public Page {
public:
    using Page::Page;
};

inline constexpr int kMenuId = 9129;

class Frame : public CBasePubMainFrm {
    QV_DECLARE_MESSAGE_MAP()
public:
    int GetMenuResourceId() const override { return kMenuId; }
    void OnFrameCommand(int) { log.push_back("frame"); }
    void Consume(CDrxEvent* event) override
    {
        if (auto* open = dynamic_cast<COpenPaneItemEvent*>(event))
            opened.push_back(std::to_string(open->GetDataType()) + ":" + std::to_string(open->GetContentId().GetNumber()) +
                             ":" + open->GetContentId().GetGuid());
    }
    std::vector<std::string> opened;
    void ResizeNavigationDock(int width) override
    {
        resizes.push_back(width);
        CBasePubMainFrm::ResizeNavigationDock(width);
    }
    using CBasePubMainFrm::SetNavigationPaneWnd;

    // Opens a page of the id, as the viewer frame does; null when it failed.
    Page* Open(const std::string& id, bool document = false)
    {
        auto* page = new Page(id, document);
        page->log = &log;
        return OpenContent(page) ? page : nullptr;
    }

    std::vector<std::string> log;
    std::vector<int> resizes;
};

// Settings and the profile in a folder of the test's own.
class ProfileScope {
public:
    ProfileScope() { SetApplicationProfile("Quovella", "FrameTest"); }
    ~ProfileScope()
    {
        SetApplicationProfile("", "");
        platform::registry::CloseStores();
    }
    qvtest::TempDir dir{"qvframe-"};
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", dir.Path().c_str()};
};

// What was logged while it lived, at debug level.
class LogWatch : public qvtest::LogWatch {
public:
    LogWatch() : qvtest::LogWatch(0) {}
};

inline void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace frametest
