// Zoom as the viewer's user meets it, on the sample bundle opened by the
// viewer's frame: View > Zoom on a transcript tab reaches the transcript
// window (and stays off on an exhibit tab); the transcript zoom box shows
// its entries whole in the font it has; an exhibit opened through a link
// shows the zoom in force after every change, in the list's units (100% is
// the page at its own size).
#include "viewertestenv.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/signatures/ui/sigrecipientsdlg.h"
#include "shell/smalldialogs.h"
#include "shell/tabwnd.h"
#include "viewer/viewerpages.h"
#include "testsupport/files.h"
#include "views/imagedoc.h"
#include "views/imagetoolbar.h"
#include "views/txcontroller.h"
#include "txview/txlinks.h"
#include "views/txpage.h"
#include "views/txtoolbar.h"
#include "txcontrol/txzoombox.h"
#include "views/viewerdocwnd.h"
#include "views/viewertxui.h"
#include "views/viewertxwnd.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace viewertest;

namespace {

// The room a combo box gives its text, as the style draws it.
int TextRoom(const QComboBox& box)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.rect = QRect(QPoint(0, 0), box.size());
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).width();
}

// Every entry, and the widest zoom the box can be given, fit the box.
void ExpectEntriesWhole(const QComboBox& box, const QString& widest)
{
    const QFontMetrics metrics = box.fontMetrics();
    for (int i = 0; i < box.count(); ++i)
        EXPECT_GE(TextRoom(box), metrics.horizontalAdvance(box.itemText(i))) << box.itemText(i).toStdString();
    EXPECT_GE(TextRoom(box), metrics.horizontalAdvance(widest)) << widest.toStdString();
}

TEST(TranscriptZoomBoxTest, EveryEntryShowsWholeInTheBoxsFont)
{
    for (int pointSize : {0, 14, 24}) {
        SCOPED_TRACE(pointSize);
        CXTPZoomComboBox box(1);
        if (pointSize > 0) {
            QFont font = box.font();
            font.setPointSize(pointSize);
            box.setFont(font);
        }
        box.SetZoom(1000);
        ExpectEntriesWhole(box, CXTPZoomComboBox::WidestEntry());
    }
}

class ViewerZoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
            GTEST_SKIP() << "no samples (build qvsamples_run)";
        COptionsController::GetInstance();
        // The program's pages, transcripts among them.
        m_kitBefore = SetViewerPageKit({[](int32_t type, const CContentId& id) -> CTabPageWnd* {
                                            if (type == CPubDataTypes::Transcript)
                                                return new CViewerTranscriptPageWnd(id);
                                            return new CViewerDocPageWnd(id);
                                        },
                                        {}});
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->resize(1000, 700);
        m_frame->show();
        m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
        CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
        ASSERT_NE(bundle, nullptr);
        ASSERT_FALSE(bundle->GetTranscripts().empty());
        m_transcriptId = CContentId(0, bundle->GetTranscripts().begin()->second.strGuid);
        m_zoomBefore = GetTranscriptZoom();
    }
    void TearDown() override
    {
        m_frame.reset();
        FlushDeletes();
        SetViewerPageKit(std::move(m_kitBefore));
        SetTranscriptZoom(m_zoomBefore);
    }

    // The transcript's tab, its first signature recipient chosen when asked.
    CViewerTranscriptPageWnd* OpenTranscript()
    {
        CScopedModalHook hook([this](QDialog& dialog) {
            if (auto* recipients = dynamic_cast<CSigRecipientsDlg*>(&dialog)) {
                recipients->OnInitDialog();
                recipients->List()->item(0)->setSelected(true);
                recipients->OnSelectionChanged();
                recipients->OnConfirm();
                return int(QDialog::Accepted);
            }
            return m_env.script(dialog);
        });
        if (!m_frame->OpenTabPage(CPubDataTypes::Transcript, m_transcriptId, false))
            return nullptr;

        return dynamic_cast<CViewerTranscriptPageWnd*>(m_frame->GetActivePage());
    }
    bool Enabled(int id) { return m_frame->Router().UpdateCommand(id).Enabled().value_or(false); }
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    ViewerEnv m_env;
    std::unique_ptr<CViewerMainFrame> m_frame;
    CViewerPageKit m_kitBefore = GetViewerPageKit();
    CContentId m_transcriptId;
    int m_zoomBefore = 100;
};

// The frame disables View > Zoom for pages that do not answer it; the
// transcript window answers it, as its toolbar's zoom does.
TEST_F(ViewerZoomTest, ViewZoomStepsAndSetsTheTranscriptsZoom)
{
    CViewerTranscriptPageWnd* page = OpenTranscript();
    ASSERT_NE(page, nullptr);
    auto* wnd = dynamic_cast<CViewerTranscriptUIWnd*>(page->GetTranscriptWnd());
    ASSERT_NE(wnd, nullptr);
    ASSERT_NE(wnd->GetViewerControl(), nullptr);
    CXTPZoomComboBox* combo = wnd->GetToolBar()->GetZoomCombo();
    ASSERT_NE(combo, nullptr);

    for (int id : {CViewerTranscriptUIWnd::kCmdZoomIn, CViewerTranscriptUIWnd::kCmdZoomOut,
                   CViewerTranscriptUIWnd::kCmdZoomCustom})
        EXPECT_TRUE(Enabled(id)) << id;

    SetTranscriptZoom(100);
    wnd->SetZoom(100);
    wnd->GetViewerControl()->SetZoom(100);
    EXPECT_TRUE(m_frame->Router().RunCommand(CViewerTranscriptUIWnd::kCmdZoomIn));
    EXPECT_EQ(wnd->GetViewerControl()->GetZoom(), 110);
    EXPECT_EQ(GetTranscriptZoom(), 110);
    EXPECT_EQ(combo->GetZoom(), 110);
    EXPECT_TRUE(m_frame->Router().RunCommand(CViewerTranscriptUIWnd::kCmdZoomOut));
    EXPECT_TRUE(m_frame->Router().RunCommand(CViewerTranscriptUIWnd::kCmdZoomOut));
    EXPECT_EQ(wnd->GetViewerControl()->GetZoom(), 90);
    EXPECT_EQ(combo->currentText(), QStringLiteral("90%"));

    CScopedModalHook hook([](QDialog& dialog) {
        auto* zoom = dynamic_cast<CZoomDialog*>(&dialog);
        if (zoom == nullptr)
            return int(QDialog::Rejected);
        zoom->PercentBox()->setValue(150);
        zoom->accept();
        return zoom->result();
    });
    EXPECT_TRUE(m_frame->Router().RunCommand(CViewerTranscriptUIWnd::kCmdZoomCustom));
    EXPECT_EQ(wnd->GetViewerControl()->GetZoom(), 150);
    EXPECT_EQ(GetTranscriptZoom(), 150);
    EXPECT_EQ(combo->GetZoom(), 150);
    // The toolbar's own box, as the window shows it, is not cut.
    ExpectEntriesWhole(*combo, CXTPZoomComboBox::WidestEntry());

    // An exhibit tab has no transcript zoom: the items stay off there.
    ASSERT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Document,
                                     CContentId(0, CBundleManager::GetInstance()
                                                       ->FindCurrentBundle()
                                                       ->GetExhibits()
                                                       .begin()
                                                       ->second.strGuid),
                                     false));
    EXPECT_FALSE(Enabled(CViewerTranscriptUIWnd::kCmdZoomIn));
    EXPECT_FALSE(Enabled(CViewerTranscriptUIWnd::kCmdZoomCustom));
}

// The link opens the exhibit's tab; its zoom box says what is on screen:
// at fit width the page's width over its own width, after Zoom + ten
// percent more, after Width the fitted zoom again. Each change shows at
// once, also while the box has the focus.
TEST_F(ViewerZoomTest, AnExhibitOpenedThroughALinkShowsTheZoomInForce)
{
    CViewerTranscriptPageWnd* txPage = OpenTranscript();
    ASSERT_NE(txPage, nullptr);
    auto* txWnd = dynamic_cast<CViewerTranscriptUIWnd*>(txPage->GetTranscriptWnd());
    ASSERT_NE(txWnd, nullptr);
    CTxExhibitLinkRenderer* links = txWnd->GetViewerControl()->GetLinkRenderer();
    ASSERT_NE(links, nullptr);
    ASSERT_FALSE(links->GetIndex().GetLinks().empty());
    const CExhibitLinkData& link = links->GetIndex().GetLinks().front();
    ASSERT_TRUE(links->OnLinkClick(link.m_start));

    auto* page = dynamic_cast<CViewerDocPageWnd*>(m_frame->GetActivePage());
    ASSERT_NE(page, nullptr);
    auto* wnd = dynamic_cast<CViewerImageContentUI*>(page->GetImageWnd());
    ASSERT_NE(wnd, nullptr);
    CPubImageView* view = wnd->GetImageView();
    QComboBox* box = wnd->GetImageToolBar()->ZoomPercentBox();
    ASSERT_TRUE(view->IsLoaded());
    box->setFocus();
    Settle();

    // The page's width on screen over its width at its own size.
    const auto shown = [&] {
        const QvImage::SizeF size = view->Image()->GetSize();
        const QvImage::SizeF res = view->Image()->GetRes();
        const float natural = size.Width / res.Width * float(view->viewport()->logicalDpiX());
        return view->GetScaledImageWidth() / natural * 100.0f;
    };
    const auto boxPercent = [&] { return box->currentText().remove(QLatin1Char('%')).trimmed().toInt(); };
    const auto run = [&](int id) { wnd->GetImageToolBar()->Router().RunCommand(id); };

    run(CQvImageView::kCmdFitWidth);
    const float fitted = shown();
    EXPECT_GT(fitted, 50.0f);  // a 1000-pixel window shows a letter page near its own size
    EXPECT_NEAR(boxPercent(), fitted, 1.0f);
    EXPECT_EQ(boxPercent(), view->ZoomPercentInForce());

    run(CQvImageView::kCmdZoomIn);
    EXPECT_NEAR(shown(), fitted + 10.0f, 1.0f);
    EXPECT_NEAR(boxPercent(), shown(), 1.0f);

    run(CQvImageView::kCmdFitWidth);
    EXPECT_NEAR(boxPercent(), fitted, 1.0f);

    // A bigger window fits a wider page: the box follows without a command.
    m_frame->resize(1200, 700);
    Settle();
    EXPECT_GT(shown(), fitted + 5.0f);
    EXPECT_NEAR(boxPercent(), shown(), 1.0f);

    // The list holds the presets around it, ascending, the zoom in force
    // chosen.
    int previous = 0;
    for (int i = 0; i < box->count(); ++i) {
        EXPECT_GT(box->itemData(i).toInt(), previous);
        previous = box->itemData(i).toInt();
    }
    EXPECT_EQ(box->currentData().toInt(), view->ZoomPercentInForce());
    ExpectEntriesWhole(*box, CXTPZoomComboBox::WidestEntry());
}

}  // namespace
