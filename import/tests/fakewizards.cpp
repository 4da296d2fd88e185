// The registration of a test build of the library (libingrel_fake.so): in
// place of the real wizards, fakes that keep what the exports gave them and
// behave as the real ones do at the boundary. The plain one makes its
// window and fails, as a wizard without pages does; the others show a
// window whose key events they count and consume.
//
// The tests reach the records through the extern "C" functions below,
// which the library keeps to itself (CIngrelHost::Local).
#include "import/ingrelwizards.h"

#include <QEvent>
#include <QWidget>

#include <memory>

namespace {

STXIMPImportWizardArgs g_plain;
STXQVImportWizardArgs g_qv;
STXPubImportWizardArgs g_pub;
int32_t g_made = 0;
int32_t g_alive = 0;
int32_t g_keys = 0;

class CFakeWizard : public ITXImportWizard {
public:
    CFakeWizard(TXImportNotifyCallback notify, uintptr_t user, bool pages) : m_notify(notify), m_user(user), m_pages(pages)
    {
        ++g_made;
        ++g_alive;
    }
    ~CFakeWizard() override
    {
        --g_alive;
        if (m_window)
            DestroyWindow();
    }
    bool Create() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->setObjectName("FakeWizard");
        if (!m_pages) {
            DestroyWindow();
            return false;
        }
        m_window->show();
        return true;
    }
    QWidget* GetWindow() const override { return m_window.get(); }
    bool PreTranslateMessage(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        ++g_keys;
        return true;
    }

private:
    void DestroyWindow()
    {
        m_window.reset();
        if (m_notify != nullptr)
            m_notify(kTxImportNotifyDestroyed, m_user);
    }

    TXImportNotifyCallback m_notify;
    uintptr_t m_user;
    bool m_pages;
    std::unique_ptr<QWidget> m_window;
};

}  // namespace

void RegisterIngrelWizards(STXIngrelWizards& wizards)
{
    wizards.plain = [](const STXIMPImportWizardArgs& args) {
        g_plain = args;
        return std::make_unique<CFakeWizard>(args.notify, args.user, false);
    };
    wizards.qv = [](const STXQVImportWizardArgs& args) {
        g_qv = args;
        return std::make_unique<CFakeWizard>(args.notify, args.user, true);
    };
    wizards.pub = [](const STXPubImportWizardArgs& args) {
        g_pub = args;
        return std::make_unique<CFakeWizard>(args.notify, args.user, true);
    };
}

extern "C" {
const STXIMPImportWizardArgs* IngrelFakePlainArgs() { return &g_plain; }
const STXQVImportWizardArgs* IngrelFakeQvArgs() { return &g_qv; }
const STXPubImportWizardArgs* IngrelFakePubArgs() { return &g_pub; }
int32_t IngrelFakeMade() { return g_made; }
int32_t IngrelFakeAlive() { return g_alive; }
int32_t IngrelFakeKeys() { return g_keys; }
// Drops the records' references (the data-group object among them).
void IngrelFakeForget()
{
    g_plain = {};
    g_qv = {};
    g_pub = {};
}
}
