/*
 * Replaces the real wizard by one that plays a fixed sequence of host callbacks. Install stores
 * the script and a factory, and each wizard made reads the shared script when it is created and
 * run, not when it is constructed. A run reports its answers through the caller's record, which is
 * filled before the closing notifications.
 */
#include "testsupport/ingrelscripted.h"

#include "transcript/stream/auxdata.h"

#include <memory>
#include <set>

#define SCRIPTED_EXPORT __attribute__((visibility("default")))

namespace {

int32_t g_alive = 0;
SIngrelScript g_script;

class CScriptedWizard;
// Live wizards only; a handle is looked up here before it is dereferenced.
std::set<const CScriptedWizard*> g_wizards;

class CScriptedWizard : public ITXImportWizard {
public:
    explicit CScriptedWizard(const STXPubImportWizardArgs& args) : m_args(args)
    {
        ++g_alive;
        g_wizards.insert(this);
    }
    ~CScriptedWizard() override
    {
        // Taken off the books before GoAway notifies, so a host that asks from inside that
        // callback no longer counts or can run this wizard.
        g_wizards.erase(this);
        --g_alive;
        if (m_window)
            GoAway();
    }

    bool Create() override
    {
        m_window = true;
        if (g_script.failCreate) {
            GoAway();
            return false;
        }
        return true;
    }

    // The end of a run: the host may free this object from inside the
    // notification, so nothing of it is touched after.
    void Run(SIngrelScriptRun& seen)
    {
        CTXAuxData aux;
        if (m_args.auxReader != nullptr) {
            seen.auxWord = reinterpret_cast<uintptr_t>(this);
            seen.auxRead = m_args.auxReader(nullptr, seen.auxWord, g_script.sourcePath.c_str(), "", &aux, 0);
        }
        bool go = true;
        // A refusal skips the sources, leaving added at -1, but the wizard still hides and goes.
        if (m_args.update != 0 && m_args.validate != nullptr) {
            go = m_args.validate(nullptr, "/scripted/converted.ptx", &aux, m_args.user);
            seen.validated = go ? 1 : 0;
        }
        if (go && m_args.addSources != nullptr) {
            m_sources.assign(size_t(g_script.sources), STXImportSource());
            for (size_t i = 0; i < m_sources.size(); ++i) {
                m_sources[i].strSourcePath = g_script.sourcePath;
                m_sources[i].strOutputPath = "/scripted/out" + std::to_string(i) + ".ptx";
                m_sources[i].nKind = 1;
            }
            seen.added = m_args.addSources(nullptr, m_args.user, &m_sources);
            for (const STXImportSource& source : m_sources)
                seen.statuses.push_back(source.strStatus);
        }
        const TXImportNotifyCallback notify = m_args.notify;
        const uintptr_t user = m_args.user;
        // The host must not free the wizard on this notification, since GoAway still uses its
        // members; only the next one allows it.
        if (notify != nullptr)
            notify(kTxImportNotifyHidden, user);
        GoAway();
    }

private:
    void GoAway()
    {
        // Cleared first: if the host destroys the wizard inside the notification, the destructor
        // finds no window and sends no second 130.
        m_window = false;
        const TXImportNotifyCallback notify = m_args.notify;
        const uintptr_t user = m_args.user;
        if (notify != nullptr)
            notify(kTxImportNotifyDestroyed, user);
    }

    STXPubImportWizardArgs m_args;
    std::vector<STXImportSource> m_sources;
    bool m_window = false;
};

}  // namespace

extern "C" {

SCRIPTED_EXPORT void IngrelScriptInstall(const SIngrelScript* script)
{
    if (script == nullptr) {
        SetPubImportWizardFactory({});
        return;
    }
    // A copy, so the caller's script need not outlive this call.
    g_script = *script;
    SetPubImportWizardFactory(
        [](const STXPubImportWizardArgs& args) { return std::make_unique<CScriptedWizard>(args); });
}

SCRIPTED_EXPORT int32_t IngrelScriptAlive()
{
    return g_alive;
}

SCRIPTED_EXPORT bool IngrelScriptRun(TXImportWizardHandle wizard, SIngrelScriptRun* seen)
{
    auto* scripted = reinterpret_cast<CScriptedWizard*>(wizard);
    if (seen == nullptr || g_wizards.count(scripted) == 0)
        return false;
    scripted->Run(*seen);
    return true;
}

}  // extern "C"
