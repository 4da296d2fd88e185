/*
 * Lets a find get at the word index of one item: a client lookup by folder, id and kind, a test
 * for a build under way, and a dialog that waits for that build. The lookups turn missing input, a
 * missing manager or a CSDException into a null pointer, so callers test the result rather than
 * catch. The dialog holds no build state of its own; a timer has it ask the manager again through
 * Poll until the build is gone.
 */
#include "views/wordindexclient.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "bundle/bundlemanager.h"
#include "search/wordindexmanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Often enough that the bar moves smoothly, seldom enough to cost nothing.
constexpr int kPollMilliseconds = 100;

}  // namespace

std::shared_ptr<CSearchSD> WordIndexSearchClient(const std::string& folder, const std::string& id, int kind,
                                                 const std::string& path)
{
    if (id.empty() || kind <= 0)
        return nullptr;
    CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance();
    if (manager == nullptr)
        return nullptr;
    try {
        return manager->GetSearchClientForItem(folder, id, uint32_t(kind), StoredPath(path));
    } catch (CSDException* caught) {
        // An index that does not open is, to a find, no client.
        LOG_SD_EXCEPTION(TakeException(caught).release());
        return nullptr;
    }
}

bool WordIndexBeingBuilt(const std::string& id)
{
    // HasInstance is tested first, so with no manager the answer is simply false and GetInstance
    // is not reached.
    return !id.empty() && CSimpleWordIndexManager::HasInstance() &&
           CSimpleWordIndexManager::GetInstance()->GetItemState(id) == EWordIndexState::kBuilding;
}

std::shared_ptr<CSearchSD> BundleExhibitSearchClient(const std::string& id, int kind)
{
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    if (bundles == nullptr || id.empty())
        return nullptr;
    // Without a working folder the path below would start at "\SearchFiles", so an empty one ends
    // the lookup here.
    const std::string working = bundles->GetWorkingFolder();
    if (working.empty())
        return nullptr;
    return WordIndexSearchClient(working + "\\SearchFiles", id, kind, bundles->GetExhibitFilePath(CContentId(0, id)));
}

CWordIndexWaitDlg::CWordIndexWaitDlg(const std::string& id, QWidget* parent) : CDialog(parent), m_id(id)
{
    setWindowTitle(QStringLiteral("Find"));
    m_text = new QLabel(QString::fromLatin1(kText), this);
    m_text->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);  // busy until the build says how far it is
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    QObject::connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    m_timer.setInterval(kPollMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    Poll();
}

void CWordIndexWaitDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    m_timer.start();
    // A build that ended between construction and showing is caught at once rather than at the
    // first 100 ms tick; the dialog is visible by now, so Poll can accept it.
    Poll();
}

void CWordIndexWaitDlg::Poll()
{
    int32_t position = 0;
    int32_t range = 0;
    // The build is handed over on this thread, between events: once it
    // is, the find can go on.
    if (!CSimpleWordIndexManager::HasInstance() ||
        !CSimpleWordIndexManager::GetInstance()->GetBuildProgress(m_id, position, range)) {
        m_timer.stop();
        if (isVisible())
            accept();
        else
            setResult(QDialog::Accepted);
        return;
    }
    // With a range of 0 the bar keeps its busy look; position 30 in a range of 120 puts it at a
    // quarter.
    if (range > 0) {
        m_bar->setRange(0, range);
        m_bar->setValue(position);
    }
}

bool WaitForWordIndexBuild(const std::string& id, QWidget* parent)
{
    if (!WordIndexBeingBuilt(id))
        return true;
    CWordIndexWaitDlg dialog(id, parent);
    return dialog.DoModal() == QDialog::Accepted;
}
