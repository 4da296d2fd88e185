// The word list window: pixel scrolling, keys, type-ahead, going to a word
// with the too-common warning, press feedback and clicks, and a paint.
#include "search/ui/wordindexwnd.h"
#include "search/ui/tests/wifixture.h"

#include "adapters/ui/modal.h"
#include "shellbase/txoptions.h"
#include "transcript/shellservices.h"
#include "util/tests/settings_fixture.h"
#include "util/ui/qttext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using wifixture::CFixtureWordList;
using wifixture::TxRow;

namespace {

class CTestWordIndexUI : public CWordIndexUI {
public:
    struct Click {
        bool right;
        int x;
        int y;
    };
    void OnReferenceClicked(bool rightButton, int x, int y) override { clicks.push_back({rightButton, x, y}); }
    uint32_t GetTickCount() override { return tick; }

    // Pixels scrolled from the list's top.
    int Position()
    {
        int position = m_nTopOffset;
        for (uint32_t row = 0; row < m_nTopRow; ++row)
            position += MeasureRow(row);
        return position;
    }
    int RowTop(uint32_t row)
    {
        int y = 0;
        for (uint32_t r = 0; r < row; ++r)
            y += MeasureRow(r);
        return y;
    }

    std::vector<Click> clicks;
    uint32_t tick = 100000;
};

// Answers every message box with one button and keeps texts and titles.
struct Boxes {
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::vector<std::string> texts;
    std::vector<std::string> titles;
    ModalHook Hook()
    {
        return [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                texts.push_back(FromQString(box->text()));
                titles.push_back(FromQString(box->windowTitle()));
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                return int(answer);
            }
            return int(QDialog::Rejected);
        };
    }
};

const std::vector<std::string> kWords = {"apple", "banana", "cat", "catalog", "dog", "star", "tree"};

class WordListWindowTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(300, 300);
        m_parent->show();
    }
    void TearDown() override
    {
        m_ui.reset();
        m_parent.reset();
        SettingsTest::TearDown();
    }

    // A shown window over list, 240 by 160.
    CTestWordIndexUI& Make(std::shared_ptr<CFixtureWordList> list)
    {
        m_list = std::move(list);
        m_ui = std::make_unique<CTestWordIndexUI>();
        EXPECT_TRUE(m_ui->CreateWordIndexWindow(m_parent.get(), SWIRect{0, 0, 240, 160},
                                                std::make_shared<CWIOptions>(), m_list));
        m_ui->GetWindow()->show();
        QApplication::processEvents();
        return *m_ui;
    }
    std::shared_ptr<CFixtureWordList> Words(const std::vector<std::string>& words)
    {
        auto list = std::make_shared<CFixtureWordList>();
        list->AddWords(words);
        return list;
    }
    // Many words, each with references on several lines.
    std::shared_ptr<CFixtureWordList> LongList()
    {
        auto list = std::make_shared<CFixtureWordList>();
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            list->AddHeading(letter);
            for (int n = 0; n < 3; ++n) {
                std::vector<std::optional<SWordWheelRow>> rows;
                for (uint32_t page = 1; page <= uint32_t(4 + 3 * n); ++page)
                    rows.push_back(TxRow(page * 10, 12));
                list->AddWord(std::string(1, char(letter + 32)) + std::string(n + 2, 'x'), rows);
            }
        }
        return list;
    }
    uint32_t IndexOf(const std::string& word)
    {
        for (uint32_t i = 0; i < m_list->GetEntryCount(); ++i) {
            const CWordListEntry* e = m_list->GetEntry(i);
            if (e->dwKind == WORDLIST_WORD && word == e->pWord->GetText())
                return i;
        }
        ADD_FAILURE() << word;
        return 0;
    }
    void Key(int key, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(m_ui->GetWindow(), &press);
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), m_ui->GetClientWindow()->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(m_ui->GetClientWindow(), &event);
    }

    std::unique_ptr<QWidget> m_parent;
    std::shared_ptr<CFixtureWordList> m_list;
    std::unique_ptr<CTestWordIndexUI> m_ui;
};

// A line step is 16 pixels whatever the rows' heights, a page step the
// client height, a wheel notch two lines; the scroll bar shows the top row.
TEST_F(WordListWindowTest, StepsScrollByPixels)
{
    CTestWordIndexUI& ui = Make(LongList());
    const int page = ui.GetClientWindow()->height();
    ASSERT_GT(page, 16);
    struct Step {
        const char* name;
        std::function<void()> act;
        int position;
    };
    const std::vector<Step> steps = {
        {"line down", [&] { ui.OnVScroll(kSbLineDown, 0); }, 16},
        {"key down", [&] { Key(Qt::Key_Down); }, 32},
        {"key up", [&] { Key(Qt::Key_Up); }, 16},
        {"page down", [&] { ui.OnVScroll(kSbPageDown, 0); }, 16 + page},
        {"key page down", [&] { Key(Qt::Key_PageDown); }, 16 + 2 * page},
        {"key page up", [&] { Key(Qt::Key_PageUp); }, 16 + page},
        {"wheel notch back", [&] { ui.OnWheelDelta(ui.GetWindow(), -120); }, 48 + page},
        {"wheel notch forward", [&] { ui.OnWheelDelta(ui.GetWindow(), 120); }, 16 + page},
        {"line up", [&] { ui.OnVScroll(kSbLineUp, 0); }, page},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(ui.Position(), step.position);
        EXPECT_LT(ui.GetTopOffset(), std::max(ui.MeasureRow(ui.GetTopRow()), 1));
        EXPECT_EQ(ui.GetWindow()->verticalScrollBar()->value(), static_cast<int>(ui.GetTopRow()));
    }
}

// Down until the last item has left the window; up to the first item; End
// shows the last item at the top, Home the first, the thumb any row.
TEST_F(WordListWindowTest, ScrollingStopsAtTheEnds)
{
    CTestWordIndexUI& ui = Make(LongList());
    const uint32_t count = ui.GetEntryCount();
    for (int i = 0; i < 200; ++i)
        ui.OnVScroll(kSbPageDown, 0);
    EXPECT_EQ(ui.GetTopRow(), count);
    EXPECT_EQ(ui.GetTopOffset(), 0);
    for (int i = 0; i < 200; ++i)
        ui.OnVScroll(kSbPageUp, 0);
    EXPECT_EQ(ui.GetTopRow(), 0u);
    EXPECT_EQ(ui.GetTopOffset(), 0);

    Key(Qt::Key_End);
    EXPECT_EQ(ui.GetTopRow(), count - 1);
    EXPECT_EQ(ui.GetWindow()->verticalScrollBar()->value(), static_cast<int>(count - 1));
    ui.OnVScroll(kSbLineDown, 0);
    Key(Qt::Key_Home);
    EXPECT_EQ(ui.GetTopRow(), 0u);
    EXPECT_EQ(ui.GetTopOffset(), 0);
    ui.OnVScroll(kSbThumbTrack, 7);
    EXPECT_EQ(ui.GetTopRow(), 7u);
    EXPECT_EQ(ui.GetWindow()->verticalScrollBar()->maximum(), static_cast<int>(count - 1));

    // A shorter list clamps the top row on the next update.
    m_list->Truncate(5);
    Key(Qt::Key_End);
    EXPECT_EQ(ui.GetTopRow(), 4u);
    ui.OnVScroll(kSbThumbTrack, 4);
    m_list->Truncate(3);
    EXPECT_TRUE(ui.Update(true));
    EXPECT_EQ(ui.GetTopRow(), 2u);
    EXPECT_EQ(ui.GetWindow()->verticalScrollBar()->maximum(), 2);
}

// A row that cannot be laid out stops a scroll onto it and leaves the top
// row and offset as they were.
TEST_F(WordListWindowTest, ARowThatCannotBeMeasuredStopsTheScroll)
{
    struct CFailingUI : CTestWordIndexUI {
        int FormatWordReferences(QPainter& dc, uint32_t mode, int& y, SWIRect& rect, CConcordedWord* word,
                                 int first) override
        {
            if (mode == kWIModeMeasure && std::string(word->GetText()) == "cat")
                return 0;
            return CTestWordIndexUI::FormatWordReferences(dc, mode, y, rect, word, first);
        }
    };
    m_list = Words(kWords);
    auto ui = std::make_unique<CFailingUI>();
    ASSERT_TRUE(ui->CreateWordIndexWindow(m_parent.get(), SWIRect{0, 0, 240, 160}, std::make_shared<CWIOptions>(),
                                          m_list));
    ASSERT_EQ(ui->MeasureRow(IndexOf("cat")), -1);
    ui->OnVScroll(kSbThumbTrack, static_cast<int>(IndexOf("cat")) - 1);
    EXPECT_FALSE(ui->ScrollByPixels(200));
    EXPECT_EQ(ui->GetTopRow(), IndexOf("cat") - 1);
    EXPECT_EQ(ui->GetTopOffset(), 0);
    ui->OnVScroll(kSbThumbTrack, static_cast<int>(IndexOf("cat")) + 1);
    EXPECT_FALSE(ui->ScrollByPixels(-5));
    EXPECT_EQ(ui->GetTopRow(), IndexOf("cat") + 1);
    EXPECT_TRUE(ui->ScrollByPixels(5));
}

// Tab belongs to the parent (its focus order); the window forgets a window
// its parent deleted first.
TEST_F(WordListWindowTest, TabGoesToTheParentAndTheParentMayDeleteTheWindow)
{
    struct KeySpy : QObject {
        std::vector<int> keys;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress)
                keys.push_back(static_cast<QKeyEvent*>(event)->key());
            return false;
        }
    } spy;
    m_parent->installEventFilter(&spy);
    CTestWordIndexUI& ui = Make(Words(kWords));
    Key(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(spy.keys, std::vector<int>{Qt::Key_Tab});
    EXPECT_EQ(ui.GetPrefix(), "");
    m_parent->removeEventFilter(&spy);

    m_parent.reset();
    EXPECT_EQ(ui.GetWindow(), nullptr);
    EXPECT_TRUE(ui.Update(true));
    ui.OnVScroll(kSbLineDown, 0);
    ui.DestroyWordIndexWindow();
}

// Type-ahead: the prefix finds the first word that does not sort before
// it; a pause of more than 1250 ms starts a new prefix; 32 characters at
// most.
TEST_F(WordListWindowTest, TypeAhead)
{
    CTestWordIndexUI& ui = Make(Words(kWords));
    Key(Qt::Key_C, QStringLiteral("c"));
    ui.tick += 100;
    Key(Qt::Key_A, QStringLiteral("a"));
    ui.tick += 100;
    Key(Qt::Key_T, QStringLiteral("t"));
    EXPECT_EQ(ui.GetPrefix(), "CAT");
    EXPECT_EQ(ui.GetTopRow(), IndexOf("cat"));
    ui.OnChar('a');
    EXPECT_EQ(ui.GetTopRow(), IndexOf("catalog"));

    struct Row {
        const char* name;
        uint32_t pause;
        const char* expectPrefix;
        const char* expectTop;
    };
    ui.tick += 5000;
    ui.OnChar('s');
    for (const Row& row : {Row{"within the pause", 1250, "ST", "star"}, Row{"after 1.3 s", 1300, "T", "tree"}}) {
        SCOPED_TRACE(row.name);
        ui.tick += 5000;
        ui.OnChar('s');
        ui.tick += row.pause;
        ui.OnChar('t');
        EXPECT_EQ(ui.GetPrefix(), row.expectPrefix);
        EXPECT_EQ(ui.GetTopRow(), IndexOf(row.expectTop));
    }

    ui.tick += 5000;
    for (int i = 0; i < 33; ++i)
        ui.OnChar('z');
    EXPECT_EQ(ui.GetPrefix(), std::string(32, 'Z'));
    // A tab is not typed.
    ui.OnChar('\t');
    EXPECT_EQ(ui.GetPrefix().size(), 32u);
}

// Going to a word: found, the word is at the top; not found, the item
// before the next word, with the too-common warning; No stops the warning
// for good.
TEST_F(WordListWindowTest, GoToWordWarnsAboutWordsTooCommon)
{
    CTestWordIndexUI& ui = Make(Words(kWords));
    Boxes boxes;
    CScopedModalHook hook(boxes.Hook());

    ui.GoToWord("cat");
    EXPECT_EQ(ui.GetTopRow(), IndexOf("cat"));
    EXPECT_EQ(ui.GetCurrentWord(), m_list->GetEntry(IndexOf("cat"))->pWord);
    ASSERT_NE(ui.GetSelectedOffset(), nullptr);
    EXPECT_TRUE(boxes.texts.empty());

    ui.GoToWord("cow");
    EXPECT_EQ(ui.GetTopRow(), IndexOf("dog") - 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], FromQString(ToQString(kWordTooCommonMessage)));
    EXPECT_EQ(boxes.titles[0], GetPublisherAppName());
    EXPECT_EQ(ui.GetOptions()->DisplayExcludeMsg, 1);

    ui.GoToWord("aardvark");
    EXPECT_EQ(ui.GetTopRow(), 0u) << "before the first word: the first item";
    ui.GoToWord("zebra");
    EXPECT_EQ(ui.GetTopRow(), 0u) << "after the last word nothing changes";
    EXPECT_EQ(boxes.texts.size(), 2u);

    boxes.answer = QMessageBox::No;
    ui.GoToWord("cow");
    EXPECT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(ui.GetOptions()->DisplayExcludeMsg, 0);
    ui.GoToWord("cow");
    EXPECT_EQ(boxes.texts.size(), 3u);
    CWIOptions stored;
    stored.Load();
    EXPECT_EQ(stored.DisplayExcludeMsg, 0);
}

// Options: a change of "AutoExclude" rebuilds the list; every value is
// taken and saved.
TEST_F(WordListWindowTest, SetOptionsRebuildsOnAutoExclude)
{
    CTestWordIndexUI& ui = Make(Words(kWords));
    CWIOptions options;
    options.CommonPath = "C:\\common.txt";
    options.DisplayLeft = 1;
    EXPECT_FALSE(ui.SetOptions(options));
    options.AutoExclude = 1;
    EXPECT_TRUE(ui.SetOptions(options));
    EXPECT_FALSE(ui.SetOptions(options));
    CWIOptions stored;
    stored.Load();
    EXPECT_EQ(stored.AutoExclude, 1);
    EXPECT_EQ(stored.DisplayLeft, 1);
    EXPECT_EQ(stored.CommonPath, "C:\\common.txt");
}

// Press feedback like a button: inverted while over the pressed reference;
// only a release over it clicks, with the button it was.
TEST_F(WordListWindowTest, PressesAndReleases)
{
    auto list = std::make_shared<CFixtureWordList>();
    list->AddHeading('A');
    list->AddWord("apple", {TxRow(12, 5), TxRow(13, 2)});
    CTestWordIndexUI& ui = Make(list);
    QFontMetrics bold(ui.GetBoldFont());
    const QPoint onReference(4 + 2, ui.MeasureRow(0) + bold.height() + 2);
    const QPoint off(200, 150);

    ui.OnMouseMove(onReference.x(), onReference.y());
    EXPECT_EQ(ui.GetClientWindow()->cursor().shape(), ui.GetLinkCursor().shape());
    ui.OnMouseMove(off.x(), off.y());
    EXPECT_EQ(ui.GetClientWindow()->cursor().shape(), Qt::ArrowCursor);

    ui.OnButtonDown(onReference.x(), onReference.y());
    EXPECT_TRUE(ui.IsInverted());
    EXPECT_TRUE(ui.IsTracking());
    // The first reference's rectangle (the selection itself is the list's
    // reused object: keeping it is the subclass's business).
    EXPECT_EQ(ui.GetHitRect().left, 4);
    EXPECT_NE(ui.GetSelectedOffset(), nullptr);
    ui.OnMouseMove(off.x(), off.y());
    EXPECT_FALSE(ui.IsInverted());
    ui.OnMouseMove(onReference.x(), onReference.y());
    EXPECT_TRUE(ui.IsInverted());
    ui.OnMouseMove(off.x(), off.y());
    ui.OnButtonUp(off.x(), off.y(), false);
    EXPECT_TRUE(ui.clicks.empty()) << "a release off the reference does nothing";
    EXPECT_FALSE(ui.IsTracking());

    // Through the window's own events, left and right.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        ui.clicks.clear();
        Mouse(QEvent::MouseButtonPress, button, onReference);
        EXPECT_TRUE(ui.IsInverted());
        Mouse(QEvent::MouseButtonRelease, button, onReference);
        ASSERT_EQ(ui.clicks.size(), 1u);
        EXPECT_EQ(ui.clicks[0].right, button == Qt::RightButton);
        EXPECT_FALSE(ui.IsInverted());
    }

    // A press on nothing tracks nothing.
    ui.clicks.clear();
    ui.OnButtonDown(off.x(), off.y());
    EXPECT_FALSE(ui.IsTracking());
    ui.OnButtonUp(off.x(), off.y(), false);
    EXPECT_TRUE(ui.clicks.empty());
}

int DarkIn(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ++dark;
    return dark;
}

// One paint: the heading between its two lines with its letter centred,
// the word in bold, its references 4 pixels in, nothing below the list.
TEST_F(WordListWindowTest, PaintShowsHeadingWordAndReferences)
{
    auto list = std::make_shared<CFixtureWordList>();
    list->AddHeading('A');
    list->AddWord("apple", {TxRow(12, 5), TxRow(12, 7), TxRow(13, 2)});
    CTestWordIndexUI& ui = Make(list);
    QWidget* client = ui.GetClientWindow();
    QImage image(client->size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    client->render(&image);

    const int width = client->width();
    const int boldLine = QFontMetrics(ui.GetBoldFont()).height();
    const int line = QFontMetrics(WIStockVariableFont()).height();
    const int headingBottom = ui.MeasureRow(0);
    ASSERT_EQ(headingBottom, line + 2);
    // The two rules of the heading run the whole width.
    EXPECT_EQ(DarkIn(image, QRect(0, 0, width, 1)), width);
    EXPECT_EQ(DarkIn(image, QRect(0, line + 1, width, 1)), width);
    // The letter in the middle, nothing at the sides.
    EXPECT_GT(DarkIn(image, QRect(width / 2 - 10, 1, 20, line)), 0);
    EXPECT_EQ(DarkIn(image, QRect(0, 1, width / 2 - 15, line)), 0);
    // The word at the left edge, its references 4 pixels in below it.
    const int wordWidth = QFontMetrics(ui.GetBoldFont()).horizontalAdvance(QStringLiteral("apple"));
    EXPECT_GT(DarkIn(image, QRect(0, headingBottom, wordWidth, boldLine)), 0);
    EXPECT_EQ(DarkIn(image, QRect(wordWidth + 2, headingBottom, width, boldLine)), 0);
    const int refTop = headingBottom + boldLine;
    EXPECT_EQ(DarkIn(image, QRect(0, refTop, 4, line)), 0);
    const int refsWidth = QFontMetrics(WIStockVariableFont()).horizontalAdvance(QStringLiteral("12:5,7 13:2"));
    EXPECT_GT(DarkIn(image, QRect(4, refTop, refsWidth, line)), 0);
    EXPECT_EQ(DarkIn(image, QRect(4 + refsWidth + 3, refTop, width, line)), 0);
    EXPECT_EQ(DarkIn(image, QRect(0, refTop + line, width, image.height())), 0);
    EXPECT_EQ(ui.RowTop(2), refTop + line);
    EXPECT_TRUE(ui.GetWindow()->verticalScrollBar()->isEnabled());

    // A pressed reference shows inverted.
    ui.OnButtonDown(6, refTop + 2);
    ASSERT_TRUE(ui.IsInverted());
    image.fill(Qt::red);
    client->render(&image);
    const QRect hit = ui.GetHitRect().ToQRect();
    EXPECT_GT(DarkIn(image, hit), hit.width() * hit.height() / 2);
}

TEST_F(WordListWindowTest, AnEmptyListPaintsNothing)
{
    CTestWordIndexUI& ui = Make(std::make_shared<CFixtureWordList>());
    QWidget* client = ui.GetClientWindow();
    QImage image(client->size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    client->render(&image);
    EXPECT_EQ(DarkIn(image, image.rect()), 0);
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::white).rgb());
    EXPECT_FALSE(ui.GetWindow()->verticalScrollBar()->isEnabled());
    Key(Qt::Key_End);
    EXPECT_EQ(ui.GetTopRow(), 0u);
    ui.GoToWord("anything");
    EXPECT_EQ(ui.GetTopRow(), 0u);
}

}  // namespace
