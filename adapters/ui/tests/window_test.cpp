// Windows: ids, posted messages, failures in creation and painting, the
// modal hook.
#include "adapters/ui/modal.h"
#include "adapters/ui/window.h"

#include "reporthook.h"
#include "testsupport/qtwarnings.h"
#include "util/ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class CCounterWnd : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    int received = 0;
    intptr_t OnPing(intptr_t w, intptr_t) { received += static_cast<int>(w); return 7; }
};

QV_BEGIN_MESSAGE_MAP(CCounterWnd, CWnd)
    QV_ON_MESSAGE(3030, OnPing)
QV_END_MESSAGE_MAP()

class CFailingWnd : public CWnd {
public:
    enum class Fault { None, Answer, Throw };
    explicit CFailingWnd(Fault fault) : m_fault(fault) {}
    int paints = 0;
    bool paintFails = false;

protected:
    int OnCreate() override
    {
        if (m_fault == Fault::Throw)
            ThrowUserError("The content could not be opened.");
        return m_fault == Fault::Answer ? -1 : 0;
    }
    void OnPaint(QPainter& painter) override
    {
        ++paints;
        painter.fillRect(rect(), Qt::white);
        if (paintFails)
            ThrowUserError("The page cannot be drawn.");
    }

private:
    Fault m_fault;
};

// Records where its painting went.
class CPaintedTree : public TWnd<QTreeWidget> {
public:
    int paints = 0;
    bool onViewport = true;

protected:
    void OnPaint(QPainter& painter) override
    {
        ++paints;
        onViewport = onViewport && painter.device() == viewport();
    }
};

}  // namespace

// A scroll area's paint events are its viewport's: OnPaint draws on the
// viewport, inside its paint event, and Qt has nothing to warn of.
TEST(Window, ScrollAreasPaintOnTheirViewport)
{
    qvtest::QtWarnings warnings;
    CPaintedTree tree;
    tree.resize(120, 80);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.viewport()->repaint();
    EXPECT_GT(tree.paints, 0);
    EXPECT_TRUE(tree.onViewport);
    EXPECT_TRUE(warnings.Seen().empty()) << warnings.All();
}

TEST(Window, IdsAreControlIds)
{
    CWnd parent;
    auto* child = new CCounterWnd;
    child->setParent(&parent);
    child->SetDlgCtrlID(59648);
    EXPECT_EQ(child->GetDlgCtrlID(), 59648);
    EXPECT_EQ(FindChildById(&parent, 59648), child);
    EXPECT_EQ(FindChildById(&parent, 1), nullptr);
    EXPECT_EQ(WindowFromWidget(child), child);
}

TEST(Window, SendRunsNowAndPostRunsLaterOnlyWhileTheTargetLives)
{
    CCounterWnd alive;
    EXPECT_EQ(SendMessage(&alive, 3030, 1), intptr_t{7});
    EXPECT_EQ(alive.received, 1);
    EXPECT_EQ(SendMessage(&alive, 1234), std::nullopt);
    EXPECT_EQ(SendMessage(nullptr, 3030), std::nullopt);

    PostMessage(&alive, 3030, 10);
    EXPECT_EQ(alive.received, 1);  // not yet

    auto doomed = std::make_unique<CCounterWnd>();
    PostMessage(doomed.get(), 3030, 10);
    doomed.reset();  // gone before the event loop runs: dropped, no crash

    QCoreApplication::processEvents();
    EXPECT_EQ(alive.received, 11);
}

TEST(Window, CreationFailsSilently)
{
    CReportRecorder reports;
    struct Case {
        CFailingWnd::Fault fault;
        bool created;
    } cases[] = {
        {CFailingWnd::Fault::None, true},
        {CFailingWnd::Fault::Answer, false},
        {CFailingWnd::Fault::Throw, false},
    };
    for (const Case& c : cases) {
        CFailingWnd window(c.fault);
        EXPECT_EQ(window.CreateWnd(), c.created);
    }
    EXPECT_TRUE(reports.texts.empty());
}

TEST(Window, PaintFailureIsReportedOnceAfterThePaint)
{
    CReportRecorder reports;
    CFailingWnd window(CFailingWnd::Fault::None);
    window.resize(50, 40);
    window.paintFails = true;

    // The box may not open inside the paint event.
    window.grab();
    EXPECT_EQ(window.paints, 1);
    EXPECT_TRUE(reports.texts.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.texts, (std::vector<std::string>{"The page cannot be drawn."}));

    // Painting again while it still fails: no further box.
    window.grab();
    window.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, 3);
    EXPECT_EQ(reports.texts.size(), 1u);

    // A good paint ends the fault; a new one is reported again.
    window.paintFails = false;
    window.grab();
    window.paintFails = true;
    window.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.texts.size(), 2u);
}

TEST(ModalHook, RunsEveryDialogAndReportBox)
{
    const SDReportHook oldReport = InstallModalReportHook();
    std::vector<QString> seen;
    {
        CScopedModalHook hook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                seen.push_back(box->text());
                box->button(QMessageBox::No)->click();
                return 0;
            }
            seen.push_back(dialog.windowTitle());
            return int{QDialog::Accepted};
        });
        EXPECT_EQ(SDShowReport("Replace the file?", kMbYesNo), kIdNo);

        CDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Options"));
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    }
    SetSDReportHook(oldReport);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Replace the file?"), QStringLiteral("Options")}));
}
