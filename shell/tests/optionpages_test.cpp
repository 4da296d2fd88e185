/*
 * Drives the transcript, word-index and PDF option pages without the sheet around them, reaching
 * controls by numeric id and acting on them as a user would. A test puts any special starting
 * values into the controller's record or the registry before it constructs the page, then calls
 * EnsureInitialised so the controls exist. After the clicks, OnKillActive and Apply, or OnApply on
 * the PDF page, carry the choices to the controller. Results are checked in the page's own state,
 * in the stored registry values, and in the events and message boxes that the OptionsTest fixture
 * collects.
 */
#include "shell/optionpages.h"

#include "optionstest.h"
#include "util/ui/dialoghelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using optionstest::OptionsTest;

// Looks a control up by id and casts it to the expected widget class, so a missing id and a
// control of another class both give null and fail the check with the id in the message.
template <class Control>
Control* Find(QWidget* page, int id)
{
    // The check below is an EXPECT because gtest's ASSERT macros return without a value and can't
    // be used in a function that returns a pointer.
    auto* control = dynamic_cast<Control*>(FindChildById(page, id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// A user's choice in a list: the selection and its notification.
void Choose(QComboBox* combo, int index)
{
    // Qt emits activated only for a real user action, not for setCurrentIndex, so the signal is
    // sent by hand. The index is set first so that a slot reading the combo sees the new
    // selection.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// ---- transcript page -----------------------------------------------------------

class TranscriptPageTest : public OptionsTest {};

// Each bolding button stores its own mode and leaves exactly itself
// checked; the stored mode picks the button when the page opens.
TEST_F(TranscriptPageTest, BoldingButtonsFollowTheMode)
{
    // Set before the page is constructed, so that the page opens with 1 and not with the default
    // mode 3.
    COptionsController::GetInstance()->GetTranscriptDisplayOptions()->BoldMode = 1;
    CTranscriptDisplayOptsPage page;
    page.EnsureInitialised();
    EXPECT_TRUE(Find<QRadioButton>(&page, 25206)->isChecked()) << "stored 1 is answers only";

    const struct {
        int id;
        int32_t mode;
    } rows[] = {{25204, 0}, {25205, 3}, {25206, 1}, {25207, 4}, {25208, 2}, {25208, 2}};
    // The ids don't run in mode order, so each row names its mode: 25205 gives 3, for example, and
    // 25206 gives 1. The last row clicks a button that is already checked, which must leave it
    // checked and the mode at 2.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        Find<QRadioButton>(&page, row.id)->click();
        EXPECT_EQ(page.Copy().BoldMode, row.mode);
        for (int id = 25204; id <= 25208; ++id)
            EXPECT_EQ(Find<QRadioButton>(&page, id)->isChecked(), id == row.id) << id;
    }
}

// Applying an unchanged page writes nothing and fires nothing; a changed
// check box is stored and announced once as kind 8.
TEST_F(TranscriptPageTest, ApplyStoresOnlyAChange)
{
    {
        // Nothing is clicked here. The empty event list and the absent BoldMode value below show
        // that Apply compares before it writes, since a plain save would have created the key.
        CTranscriptDisplayOptsPage page;
        page.EnsureInitialised();
        ASSERT_TRUE(page.OnKillActive());
        page.Apply();
    }
    EXPECT_TRUE(listener->kinds.empty());
    EXPECT_FALSE(RawValue(Full("Settings\\TranscriptDisplay"), "BoldMode"));

    CTranscriptDisplayOptsPage page;
    page.EnsureInitialised();
    EXPECT_TRUE(Find<QCheckBox>(&page, 25254)->isChecked()) << "court reporter settings default on";
    // Both boxes are off by default, so the two clicks turn on ShowTimeStamps and IncludeCitation.
    // The single event expected below covers both changes, and IncludePageLine keeps its default
    // of true.
    Find<QCheckBox>(&page, 25209)->click();
    Find<QCheckBox>(&page, 25256)->click();
    ASSERT_TRUE(page.OnKillActive());
    page.Apply();
    EXPECT_EQ(listener->kinds, std::vector<int32_t>{kOptionsKindTranscriptDisplay});
    const auto stored = Stored<CTranscriptDisplayOptions>();
    EXPECT_TRUE(stored.ShowTimeStamps);
    EXPECT_TRUE(stored.IncludeCitation);
    EXPECT_TRUE(stored.IncludePageLine);
}

// The pages are resizable: their group frames stretch with the width.
TEST_F(TranscriptPageTest, FramesStretchWithThePage)
{
    CTranscriptDisplayOptsPage page;
    page.EnsureInitialised();
    // Qt holds back the resize event of a hidden widget until it is shown, so without this the
    // frames would not follow the resize calls below.
    page.show();
    for (const int width : {420, 700}) {
        page.resize(width, 400);
        for (int id : {25198, 25199, 25200}) {
            const QRect frame = FindChildById(&page, id)->geometry();
            // At 420 a frame must be wider than 380 and at 700 wider than 660, while its right
            // edge stays within the page. No fixed width can meet both, so the frames have to
            // stretch.
            EXPECT_GT(frame.width(), width - 40) << id << " at " << width;
            EXPECT_LE(frame.right(), width) << id;
        }
    }
}

// ---- word-index page ------------------------------------------------------------

class WordIndexPageTest : public OptionsTest {};

// Out-of-range line counts are corrected when a radio button is clicked,
// and refused with the framework's range message on OK.
TEST_F(WordIndexPageTest, LineCountIsClampedOnClickAndRefusedOnOk)
{
    // With the preview off, radio button 25219 is disabled, and click() does nothing on a disabled
    // button, so the correction would not run.
    COptionsController::GetInstance()->GetWordIndexDisplayOptions()->ShowPreview = true;
    const struct {
        const char* typed;
        const char* corrected;
    } rows[] = {{"0", "1"}, {"25", "10"}, {"7", "7"}, {"abc", "1"}, {"-3", "1"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // A new page for each row starts again with the preview by QA pair, so the click on 25219
        // is a real change of choice.
        CWordIndexDisplayOptsPage page;
        page.EnsureInitialised();
        auto* lines = Find<QLineEdit>(&page, 25150);
        lines->setText(row.typed);
        boxes.clear();
        const bool accepted = page.OnKillActive();
        // Of the typed values only 7 lies within 1 to 10. The others are refused with one box, and
        // the text that is no number gets its own message.
        EXPECT_EQ(accepted, std::string(row.typed) == "7");
        if (!accepted) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], std::string(row.typed) == "abc" ? "Please enter an integer."
                                                                 : "Please enter an integer between 1 and 10.");
        }
        // The click corrects the text in the edit itself: 25 becomes 10, while 0, -3 and abc
        // become 1. OnKillActive then accepts the page that it refused a moment ago.
        Find<QRadioButton>(&page, 25219)->click();
        EXPECT_EQ(lines->text().toStdString(), row.corrected);
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(page.GetLines(), std::stoi(row.corrected));
    }
}

// Preview off disables the four preview controls; with it on the lines
// edit is enabled only while the preview is by lines.
TEST_F(WordIndexPageTest, PreviewControlsFollowTheChoices)
{
    CWordIndexDisplayOptsPage page;
    page.EnsureInitialised();
    // One digit for each control, in the order QA pair button, by-lines button, lines edit, 25220.
    // "1101" therefore means that only the lines edit is disabled.
    auto state = [&] {
        std::string s;
        for (int id : {25218, 25219, 25150, 25220})
            s += FindChildById(&page, id)->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(state(), "0000");
    Find<QCheckBox>(&page, 25212)->click();
    EXPECT_TRUE(page.Copy().ShowPreview);
    EXPECT_EQ(state(), "1101") << "QA pair is the default";
    EXPECT_TRUE(Find<QRadioButton>(&page, 25218)->isChecked());
    Find<QRadioButton>(&page, 25219)->click();
    EXPECT_FALSE(page.Copy().PreviewByQA);
    EXPECT_EQ(state(), "1111");
    EXPECT_FALSE(Find<QRadioButton>(&page, 25218)->isChecked());
    Find<QRadioButton>(&page, 25218)->click();
    EXPECT_EQ(state(), "1101");
    // Switching the preview off again must disable all four, whichever kind of preview was chosen
    // before.
    Find<QCheckBox>(&page, 25212)->click();
    EXPECT_EQ(state(), "0000");
}

// The preview is off by default, so the lines edit is disabled here. setText still changes it, and
// the number is stored although no preview is shown.
TEST_F(WordIndexPageTest, ApplyStoresTheLinesAndTheDisplayChoices)
{
    CWordIndexDisplayOptsPage page;
    page.EnsureInitialised();
    Find<QLineEdit>(&page, 25150)->setText("6");
    Find<QCheckBox>(&page, 25215)->click();
    ASSERT_TRUE(page.OnKillActive());
    page.Apply();
    EXPECT_EQ(listener->kinds, std::vector<int32_t>{kOptionsKindWordIndexDisplay});
    const auto stored = Stored<CWordIndexDisplayOptions>();
    EXPECT_EQ(stored.NumLines, 6);
    EXPECT_FALSE(stored.DocumentWIDisplay);
    EXPECT_TRUE(stored.TranscriptWIDisplay);
}

// ---- PDF page ---------------------------------------------------------------------

class PdfPageTest : public OptionsTest {
protected:
    // The complete key path, used as it stands with SetRaw and RawValue, where the tests of the
    // other pages build theirs with Full.
    static constexpr char kPdfKey[] = "SOFTWARE\\Quovella\\Parvex Bundle Viewer\\Settings\\PdfExport";
    // Asks the controller on each call instead of keeping a reference, because
    // ValidationRefusesOrCorrects destroys the controller between its rows.
    pub4compat::CPdfExportOptions& Record() { return *COptionsController::GetInstance()->GetPdfExportOptions(true); }
};

// The fixed entries are 72, 96, 150 and 300. A stored value that is not among them is inserted in
// numeric order, so 20 comes first and 600 last, while 150 is not listed twice.
TEST_F(PdfPageTest, AnUnusualResolutionTakesItsPlaceInTheList)
{
    const struct {
        int32_t stored;
        QStringList list;
    } rows[] = {{200, {"72", "96", "150", "200", "300"}},
                {150, {"72", "96", "150", "300"}},
                {20, {"20", "72", "96", "150", "300"}},
                {600, {"72", "96", "150", "300", "600"}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        Record().PdfImageResolution = row.stored;
        // The list is built anew for each page, so the 200 of the first row must not turn up in
        // the later ones.
        CPdfOptionsDlg page(true);
        page.EnsureInitialised();
        auto* resolution = Find<QComboBox>(&page, 1047);
        EXPECT_EQ(Items(resolution), row.list);
        EXPECT_EQ(resolution->currentText(), QString::number(row.stored));
    }
}

// JPEG offers Color and Grayscale with a quality edit; TIFF offers Color
// and Monochrome with its formats, and grayscale becomes monochrome.
TEST_F(PdfPageTest, ImageTypeDecidesColoursAndFormats)
{
    // Method 1 is printing to file. With method 0 the colour and resolution lists are disabled, as
    // the end of this test shows.
    Record().PdfMethod = 1;
    Record().PdfColorFormat = 1;
    CPdfOptionsDlg page(true);
    page.EnsureInitialised();
    auto* color = Find<QComboBox>(&page, 1046);
    auto* format = Find<QComboBox>(&page, 1050);
    auto* quality = Find<QLineEdit>(&page, 1052);
    auto* label = Find<QLabel>(&page, 1051);
    EXPECT_EQ(Items(color), (QStringList{"Color", "Grayscale"}));
    EXPECT_EQ(color->currentIndex(), 1);
    EXPECT_FALSE(quality->isHidden());
    EXPECT_TRUE(format->isHidden());
    EXPECT_EQ(label->text(), "Image quality:");
    EXPECT_TRUE(color->isEnabled()) << "printing to file enables the choices";

    Choose(Find<QComboBox>(&page, 1045), 1);
    EXPECT_EQ(page.ImageType(), 1);
    EXPECT_EQ(Items(color), (QStringList{"Color", "Monochrome"}));
    // The colour code is not the list position: Monochrome is entry 1 of the TIFF list but has
    // code 2, since code 1 is Grayscale. Code that took the index for the format would store the
    // wrong colour.
    EXPECT_EQ(page.ColorFormat(), 2);
    EXPECT_EQ(color->currentText(), "Monochrome");
    EXPECT_EQ(Items(format), (QStringList{"CCITT Group 4 fax", "LZW compression", "PackBits compression"}));
    EXPECT_TRUE(quality->isHidden());
    EXPECT_FALSE(format->isHidden());
    EXPECT_EQ(label->text(), "Image &format:");

    Choose(format, 2);
    EXPECT_EQ(page.ImageFormat(), 2);
    // Going back to Color replaces the three fax and compression formats with a single entry, so
    // the format chosen just before, 2, has to fall back to 0.
    Choose(color, 0);
    EXPECT_EQ(page.ColorFormat(), 0);
    EXPECT_EQ(Items(format), (QStringList{"24 bit RGB"}));
    EXPECT_EQ(page.ImageFormat(), 0);

    Find<QRadioButton>(&page, 1053)->click();
    EXPECT_EQ(page.Method(), 0);
    EXPECT_FALSE(color->isEnabled());
    EXPECT_FALSE(Find<QComboBox>(&page, 1047)->isEnabled());
}

// Validation applies only when printing to file; a refused page stays
// open with one message, a TIFF quality out of range silently becomes 75.
TEST_F(PdfPageTest, ValidationRefusesOrCorrects)
{
    // A null message means that no box may appear. Refused rows expect 150 and 75, the values
    // written before the page opens, because nothing of a refused page may be stored.
    const struct {
        const char* name;
        int32_t method;
        int typeIndex;
        const char* resolution;
        const char* quality;
        bool valid;
        const char* message;
        int32_t storedResolution;
        int32_t storedQuality;
    } rows[] = {
        {"raw extraction takes anything", 0, 0, "20", "150", true, nullptr, 20, 150},
        {"resolution too low", 1, 0, "20", "75", false, "Please enter an Image resolution value between 36 and 1500.",
         150, 75},
        {"resolution too high", 1, 0, "1501", "75", false,
         "Please enter an Image resolution value between 36 and 1500.", 150, 75},
        {"JPEG quality above 100", 1, 0, "300", "150", false, "Please enter an Image quality value between 0 and 100.",
         150, 75},
        {"JPEG quality below 0", 1, 0, "300", "-1", false, "Please enter an Image quality value between 0 and 100.",
         150, 75},
        {"TIFF quality above 100", 1, 1, "300", "150", true, nullptr, 300, 75},
        {"edges", 1, 0, "36", "100", true, nullptr, 36, 100},
        // Digits beyond 32 bits read as the largest value, never wrap round.
        {"resolution beyond 32 bits", 1, 0, "4294967446", "75", false,
         "Please enter an Image resolution value between 36 and 1500.", 150, 75},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Dropping the controller makes the next one load its record from the values set below,
        // instead of going on with what the last row left in memory.
        COptionsController::DestroyInstance();
        // Each row starts from the defaults, with its own method.
        const std::pair<const char*, uint8_t> values[] = {{"PdfImageType", 0},        {"PdfColorFormat", 0},
                                                          {"PdfImageFormat", 0},      {"PdfImageResolution", 150},
                                                          {"PdfJpegQuality", 75},     {"PdfMethod", uint8_t(row.method)}};
        // Only the lowest byte of each little-endian DWORD is filled, so a starting value has to
        // stay below 256; 150 becomes the bytes 150, 0, 0, 0.
        for (const auto& [name, value] : values)
            SetRaw(kPdfKey, name, platform::registry::REG_DWORD, {value, 0, 0, 0});
        CPdfOptionsDlg page(true);
        page.EnsureInitialised();
        Choose(Find<QComboBox>(&page, 1045), row.typeIndex);
        Find<QComboBox>(&page, 1047)->setEditText(row.resolution);
        // The quality edit keeps its text while the TIFF formats show.
        Find<QLineEdit>(&page, 1052)->setText(row.quality);
        // Cleared just before OnApply, so that boxes and events from earlier rows or from setting
        // up the page are not counted.
        boxes.clear();
        listener->kinds.clear();
        EXPECT_EQ(page.OnApply(), row.valid);
        EXPECT_EQ(page.IsValid(), row.valid);
        if (row.message != nullptr)
            EXPECT_EQ(boxes, std::vector<std::string>{row.message});
        else
            EXPECT_TRUE(boxes.empty());
        // Every valid row differs from its starting values, by resolution, quality or image type,
        // so exactly one event is due.
        EXPECT_EQ(listener->kinds.size(), row.valid ? 1u : 0u);
        EXPECT_EQ(Record().PdfImageResolution, row.storedResolution);
        EXPECT_EQ(Record().PdfJpegQuality, row.storedQuality);
        // Loads a separate record straight from the registry. Together with the checks on Record()
        // it shows that memory and registry agree after both an accepted and a refused page.
        const auto stored = [] {
            pub4compat::CPdfExportOptions record(nullptr, true);
            record.Load();
            return record;
        }();
        EXPECT_EQ(stored.PdfImageResolution, row.storedResolution);
        EXPECT_EQ(stored.PdfJpegQuality, row.storedQuality);
    }
}

// OK on an unchanged page, or Apply on a page never shown, writes nothing
// and fires no event.
TEST_F(PdfPageTest, UnchangedPagesStoreNothing)
{
    {
        // EnsureInitialised is left out on purpose: a page without initialised controls has
        // nothing to take over, and Apply must leave the record alone.
        CPdfOptionsDlg page(true);
        page.Apply();
    }
    {
        CPdfOptionsDlg page(true);
        page.EnsureInitialised();
        EXPECT_TRUE(page.OnPageOK());
        page.Apply();
    }
    EXPECT_TRUE(listener->kinds.empty());
    EXPECT_FALSE(RawValue(kPdfKey, "PdfMethod"));
}

}  // namespace
