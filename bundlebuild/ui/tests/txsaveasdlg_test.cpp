// The transcript save-as dialog: its file types and title, the options panel
// of the plain-text type (presets, what may be edited, what is stored when
// the dialog ends) driven through the modal hook; and the export progress
// window with its Cancel.
#include "bundlebuild/ui/txsaveasdlg.h"

#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Dlg = CTranscriptSaveAsDlg;

class TxSaveAsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\SaveAsTests"));
        CSaveTXAsSettings::ResetValues();
    }
    void TearDown() override
    {
        SetSettingsRootKeyPath(std::nullopt);
        CSaveTXAsSettings::ResetValues();
    }

    // Runs the dialog; inside answers the hook with the dialog.
    int Run(int32_t type, const std::function<int(Dlg&)>& inside, std::string* path = nullptr,
            int32_t* chosen = nullptr)
    {
        CScopedModalHook hook([&](QDialog& dialog) {
            auto* saveAs = dynamic_cast<Dlg*>(&dialog);
            EXPECT_NE(saveAs, nullptr);
            return saveAs ? inside(*saveAs) : int(QDialog::Rejected);
        });
        Dlg dialog(type, "Smith", nullptr);
        const int answer = dialog.DoModal();
        if (path)
            *path = dialog.GetPathName();
        if (chosen)
            *chosen = dialog.GetFormat();
        return answer;
    }

    static bool Enabled(Dlg& d, int id) { return d.Control(id) && d.Control(id)->isEnabled(); }
    static bool Checked(Dlg& d, int id) { return static_cast<QCheckBox*>(d.Control(id))->isChecked(); }
    static QString Shown(Dlg& d, int id) { return static_cast<QComboBox*>(d.Control(id))->currentText(); }
    static void ChooseType(Dlg& d, int32_t type) { d.selectNameFilter(d.nameFilters()[type - 1]); }

    qvtest::TempDir m_dir{"txsaveasdlg-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
};

// The eight types with their entries, the initial one, the title and the
// default extension.
TEST_F(TxSaveAsDlgTest, FileTypesAndTitle)
{
    EXPECT_EQ(Dlg::FilterText(),
              "Parvex File(*.ptx)|*.ptx|Text File (*.txt)|*.txt|Parvex XML File(*.xml)|*.xml|Rich Text "
              "File(*.rtf)|*.rtf|Devido XML File(*.xml)|*.xml|Portable Transcript Format (*.ptf)|*.ptf|Summation SBF "
              "File (*.sbf)|*.sbf|Sanction MDB File (*.mdb)|*.mdb||");
    struct Row {
        int32_t type;
        const char* title;
        const char* suffix;
        int initialIndex;
    } rows[] = {
        {6, "Save As Portable Transcript Format", "ptf", 5},
        {4, "Save As Rich Text", "rtf", 3},
        {0, "Save As ", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        Run(row.type, [&](Dlg& d) {
            EXPECT_EQ(d.windowTitle().toStdString(), row.title);
            EXPECT_EQ(d.defaultSuffix().toStdString(), row.suffix);
            EXPECT_EQ(d.nameFilters().size(), 8);
            EXPECT_EQ(d.nameFilters().indexOf(d.selectedNameFilter()), row.initialIndex);
            // A bare name opens in a folder of the user's, not the working folder.
            EXPECT_NE(d.directory().absolutePath(), QDir::currentPath());
            return int(QDialog::Rejected);
        });
    }

    // The type picked in the list is the type chosen.
    std::string path;
    int32_t chosen = 0;
    EXPECT_EQ(Run(4, [&](Dlg& d) {
        ChooseType(d, 7);
        d.selectFile(QString::fromStdString(m_dir.Path() + "/smith.sbf"));
        return int(QDialog::Accepted);
    }, &path, &chosen), 1);
    EXPECT_EQ(chosen, 7);
    EXPECT_EQ(path, m_dir.Path() + "/smith.sbf");
}

// A preset shows its values read only; "Custom..." shows and enables the
// stored ones; another type than plain text disables the panel.
TEST_F(TxSaveAsDlgTest, PresetsAndWhatMayBeEdited)
{
    SSaveTXAsValues& stored = CSaveTXAsSettings::Values();
    stored.Preset = kSaveTXAsCustomPreset;
    stored.LeftMargin = 7;
    stored.TextLeader = 6;
    stored.ZeroPad = 0;
    stored.Timestamps = 1;
    stored.TimestampLeft = 0;
    ASSERT_TRUE(CSaveTXAsSettings().Save());
    CSaveTXAsSettings::ResetValues();

    Run(2, [&](Dlg& d) {
        // The stored "Custom..." values came from the settings, editable.
        EXPECT_EQ(d.PresetList()->currentIndex(), kSaveTXAsCustomPreset);
        EXPECT_EQ(Shown(d, Dlg::kMarginId), "7");
        EXPECT_EQ(Shown(d, Dlg::kLeaderId), "6");
        EXPECT_EQ(Shown(d, Dlg::kTimestampSideId), "On right");
        EXPECT_TRUE(Enabled(d, Dlg::kMarginId));
        EXPECT_TRUE(Enabled(d, Dlg::kTimestampSideId));
        // Digits need "Zero padded".
        EXPECT_FALSE(Enabled(d, Dlg::kDigitsId));
        static_cast<QCheckBox*>(d.Control(Dlg::kZeroPadId))->click();
        EXPECT_TRUE(Enabled(d, Dlg::kDigitsId));
        EXPECT_TRUE(Enabled(d, Dlg::kDigitsCaptionId));

        d.PresetList()->setCurrentIndex(4);  // "Summation"
        EXPECT_EQ(Shown(d, Dlg::kDigitsId), "5");
        EXPECT_EQ(Shown(d, Dlg::kPlacementId), "Top Left");
        EXPECT_FALSE(Checked(d, Dlg::kTimestampsId));
        EXPECT_EQ(Shown(d, Dlg::kMarginId), "1");
        EXPECT_EQ(Shown(d, Dlg::kLeaderId), "3");
        for (int id : {Dlg::kDoubleSpaceId, Dlg::kMarginId, Dlg::kPageBreakId, Dlg::kLeaderId, Dlg::kTimestampsId,
                       Dlg::kTimestampSideId, Dlg::kForceNumsId, Dlg::kHdrFtrId, Dlg::kZeroPadId, Dlg::kDigitsId,
                       Dlg::kPlacementId})
            EXPECT_FALSE(Enabled(d, id)) << id;
        EXPECT_TRUE(d.PresetList()->isEnabled());

        d.PresetList()->setCurrentIndex(kSaveTXAsCustomPreset);
        EXPECT_EQ(Shown(d, Dlg::kMarginId), "7");
        EXPECT_TRUE(Enabled(d, Dlg::kMarginId));

        // Another type: nothing may be chosen; back to text: editable again.
        ChooseType(d, 4);
        EXPECT_FALSE(d.PresetList()->isEnabled());
        EXPECT_FALSE(Enabled(d, Dlg::kMarginId));
        EXPECT_FALSE(Enabled(d, Dlg::kPresetCaptionId));
        ChooseType(d, 2);
        EXPECT_TRUE(d.PresetList()->isEnabled());
        EXPECT_TRUE(Enabled(d, Dlg::kMarginId));
        return int(QDialog::Rejected);
    });

    // Opened at another type, the panel starts disabled.
    Run(4, [&](Dlg& d) {
        EXPECT_FALSE(d.PresetList()->isEnabled());
        EXPECT_FALSE(Enabled(d, Dlg::kMarginId));
        return int(QDialog::Rejected);
    });
}

// Whatever ends the dialog, the panel's values are stored: in the
// process-wide values the text export reads and in the settings.
TEST_F(TxSaveAsDlgTest, CancelStillStoresThePanel)
{
    EXPECT_EQ(Run(2, [&](Dlg& d) {
        d.PresetList()->setCurrentIndex(3);  // "Page Image - wide"
        return int(QDialog::Rejected);
    }), 2);
    const SSaveTXAsValues expected = SaveTXAsPresets()[3].values;
    EXPECT_EQ(CSaveTXAsSettings::Values(), expected);
    CSaveTXAsSettings::ResetValues();
    CSaveTXAsSettings().Load();
    EXPECT_EQ(CSaveTXAsSettings::Values(), expected);

    // "Custom..." keeps what the user set.
    Run(2, [&](Dlg& d) {
        d.PresetList()->setCurrentIndex(kSaveTXAsCustomPreset);
        static_cast<QComboBox*>(d.Control(Dlg::kMarginId))->setCurrentIndex(15);
        static_cast<QComboBox*>(d.Control(Dlg::kPlacementId))->setCurrentIndex(3);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(CSaveTXAsSettings::Values().Preset, kSaveTXAsCustomPreset);
    EXPECT_EQ(CSaveTXAsSettings::Values().LeftMargin, 15);
    EXPECT_EQ(CSaveTXAsSettings::Values().PageLocation, 3);
}

// A stored preset outside the list selects none and reads nothing outside
// the table.
TEST_F(TxSaveAsDlgTest, UnknownStoredPreset)
{
    CSaveTXAsSettings::Values().Preset = 40;
    ASSERT_TRUE(CSaveTXAsSettings().Save());
    Run(2, [&](Dlg& d) {
        EXPECT_EQ(d.PresetList()->currentIndex(), -1);
        EXPECT_FALSE(Enabled(d, Dlg::kMarginId));
        EXPECT_EQ(Shown(d, Dlg::kLeaderId), "3");
        return int(QDialog::Rejected);
    });
}

// Cancel sets the flag and leaves the window open; the next step answers
// that the export is to stop.
TEST(ExportProgressDlg, CancelIsAnsweredByTheNextStep)
{
    CExportProgressDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Preparing to export...");
    EXPECT_EQ(dialog.Text()->text().toStdString(), "Initializing...");
    EXPECT_EQ(dialog.Bar()->maximum(), 100);
    EXPECT_FALSE(UpdateExportProgress("Exporting", "Pages", 40, &dialog));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Exporting");
    EXPECT_EQ(dialog.Text()->text().toStdString(), "Pages");
    EXPECT_EQ(dialog.Bar()->value(), 40);
    EXPECT_TRUE(dialog.isVisible());

    dialog.CancelButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(UpdateExportProgress("Exporting", "Exhibits", 60, &dialog));
    EXPECT_EQ(CExportProgressDlg::Callback("Exporting", "More", 70, &dialog), 1);
    dialog.reject();  // Escape
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(UpdateExportProgress("x", "y", 1, nullptr));
}

}  // namespace
