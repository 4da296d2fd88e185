#include "bundlebuild/ui/txsaveasdlg.h"

#include "base/sdlogger.h"
#include "adapters/ui/modal.h"
#include "util/dialogfolders.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/filedialogstart.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<STxSaveType, kTxSaveTypeCount + 1> kTypes = {{
    {"", "", "", ""},
    {"Parvex", "Parvex File(*.ptx)", "*.ptx", "ptx"},
    {"ASCII", "Text File (*.txt)", "*.txt", "txt"},
    {"Parvex XML", "Parvex XML File(*.xml)", "*.xml", "xml"},
    {"Rich Text", "Rich Text File(*.rtf)", "*.rtf", "rtf"},
    {"Devido XML", "Devido XML File(*.xml)", "*.xml", "xml"},
    {"Portable Transcript Format", "Portable Transcript Format (*.ptf)", "*.ptf", "ptf"},
    {"Summation SBF", "Summation SBF File (*.sbf)", "*.sbf", "sbf"},
    {"Sanction MDB", "Sanction MDB File (*.mdb)", "*.mdb", "mdb"},
}};

constexpr const char* kPlacements[] = {"Top Left", "Top Right", "Bottom Left", "Bottom Right"};

QStringList NumberTexts(int from, int to)
{
    QStringList texts;
    for (int n = from; n <= to; ++n)
        texts << QString::number(n);
    return texts;
}

// A list index that the list holds, else none.
int Clamped(const QComboBox* list, int index)
{
    return index >= 0 && index < list->count() ? index : -1;
}

}  // namespace

std::string CTranscriptSaveAsDlg::Kind(int32_t type)
{
    const char* extension = TxSaveType(type).extension;
    return *extension != '\0' ? std::string(extension) : FileDialogKindOf("", false);
}

const STxSaveType& TxSaveType(int32_t type)
{
    return kTypes[size_t(type >= 0 && type <= kTxSaveTypeCount ? type : 0)];
}

std::string CTranscriptSaveAsDlg::FilterText()
{
    std::string filter;
    for (int32_t type = 1; type <= kTxSaveTypeCount; ++type)
        filter += std::string(kTypes[size_t(type)].filter) + "|" + kTypes[size_t(type)].pattern + "|";
    return filter + "|";
}

CTranscriptSaveAsDlg::CTranscriptSaveAsDlg(int32_t type, const std::string& defaultName, QWidget* parent)
    : QFileDialog(parent), m_type(type >= 0 && type <= kTxSaveTypeCount ? type : 0)
{
    SDLOG_DEBUG("CTranscriptSaveAsDlg::CTranscriptSaveAsDlg(int32_t, const std::string&, QWidget*)");
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowModality(Qt::ApplicationModal);
    m_title = std::string("Save As ") + TxSaveType(m_type).titleWord;
    setWindowTitle(ToQString(m_title));
    if (*TxSaveType(m_type).extension != '\0')
        setDefaultSuffix(QString::fromLatin1(TxSaveType(m_type).extension));

    QStringList filters;
    for (int32_t t = 1; t <= kTxSaveTypeCount; ++t)
        filters << QString::fromLatin1(kTypes[size_t(t)].filter);
    setNameFilters(filters);
    if (m_type >= 1)
        selectNameFilter(filters[m_type - 1]);

    // A bare name opens where this type was last saved, never in the
    // working folder.
    StartFileDialogAt(*this, Kind(m_type), ToQString(defaultName));

    BuildPanel();
    LoadOptions();
    m_preset->setCurrentIndex(Clamped(m_preset, CSaveTXAsSettings::Values().Preset));
    ApplyStylePreset(PlainTextChosen());
    const bool text = m_type == kTxSaveTypeText;
    m_preset->setEnabled(text);
    m_presetCaption->setEnabled(text);

    // The type list: the user's choice and selectNameFilter both move it.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QObject::connect(types, qOverload<int>(&QComboBox::currentIndexChanged), this,
                         [this](int index) { OnTypeChanged(index); });
    else
        QObject::connect(this, &QFileDialog::filterSelected, this,
                         [this](const QString& filter) { OnTypeChanged(int(nameFilters().indexOf(filter))); });
}

CTranscriptSaveAsDlg::~CTranscriptSaveAsDlg()
{
    // A dialog that never ran still keeps what its panel showed.
    if (!m_stored)
        StorePanel();
}

void CTranscriptSaveAsDlg::BuildPanel()
{
    m_panel = new QWidget(this);
    auto* panelLayout = new QHBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto* left = new QVBoxLayout();
    auto* presetRow = new QHBoxLayout();
    m_presetCaption = new QLabel(QStringLiteral("Tr&anscript style:"), m_panel);
    SetControlId(m_presetCaption, kPresetCaptionId);
    m_preset = new QComboBox(m_panel);
    SetControlId(m_preset, kPresetId);
    for (const SSaveTXAsPreset& preset : SaveTXAsPresets())
        m_preset->addItem(QString::fromLatin1(preset.name));
    m_presetCaption->setBuddy(m_preset);
    presetRow->addWidget(m_presetCaption);
    presetRow->addWidget(m_preset, 1);
    left->addLayout(presetRow);

    auto* content = new QGroupBox(QStringLiteral("Content"), m_panel);
    SetControlId(content, kContentGroupId);
    auto* contentGrid = new QGridLayout(content);
    auto addCheck = [this](const char* text, int id) {
        auto* box = new QCheckBox(QString::fromLatin1(text), m_panel);
        SetControlId(box, id);
        return box;
    };
    auto addList = [this](const QStringList& items, int id) {
        auto* list = new QComboBox(m_panel);
        SetControlId(list, id);
        list->addItems(items);
        return list;
    };
    auto addCaption = [this](const char* text, int id, QWidget* buddy) {
        auto* label = new QLabel(QString::fromLatin1(text), m_panel);
        SetControlId(label, id);
        label->setBuddy(buddy);
        return label;
    };
    m_doubleSpace = addCheck("Double spa&ced", kDoubleSpaceId);
    m_margin = addList(NumberTexts(0, 15), kMarginId);
    m_pageBreak = addCheck("Page brea&k character", kPageBreakId);
    m_leader = addList(NumberTexts(3, 6), kLeaderId);
    m_timestamps = addCheck("Time&stamps:", kTimestampsId);
    m_timestampSide = addList({QStringLiteral("On left"), QStringLiteral("On right")}, kTimestampSideId);
    m_forceNums = addCheck("Force page and line n&umbers, even if not on original", kForceNumsId);
    m_hdrFtr = addCheck("Original header/&footer", kHdrFtrId);
    contentGrid->addWidget(m_doubleSpace, 0, 0);
    contentGrid->addWidget(addCaption("Left marg&in:", kMarginCaptionId, m_margin), 0, 1);
    contentGrid->addWidget(m_margin, 0, 2);
    contentGrid->addWidget(m_pageBreak, 1, 0);
    contentGrid->addWidget(addCaption("Te&xt leader:", kLeaderCaptionId, m_leader), 1, 1);
    contentGrid->addWidget(m_leader, 1, 2);
    contentGrid->addWidget(m_timestamps, 2, 0);
    contentGrid->addWidget(m_timestampSide, 2, 1, 1, 2);
    contentGrid->addWidget(m_forceNums, 3, 0, 1, 3);
    contentGrid->addWidget(m_hdrFtr, 4, 0, 1, 3);
    left->addWidget(content);
    panelLayout->addLayout(left, 2);

    auto* pageNumber = new QGroupBox(QStringLiteral("Page Number"), m_panel);
    SetControlId(pageNumber, kPageNumberGroupId);
    auto* pageGrid = new QGridLayout(pageNumber);
    m_zeroPad = addCheck("&Zero padded", kZeroPadId);
    m_digits = addList({QStringLiteral("4"), QStringLiteral("5")}, kDigitsId);
    m_digitsCaption = addCaption("Digits:", kDigitsCaptionId, m_digits);
    QStringList placements;
    for (const char* placement : kPlacements)
        placements << QString::fromLatin1(placement);
    m_placement = addList(placements, kPlacementId);
    pageGrid->addWidget(m_zeroPad, 0, 0, 1, 2);
    pageGrid->addWidget(m_digitsCaption, 1, 0);
    pageGrid->addWidget(m_digits, 1, 1);
    pageGrid->addWidget(addCaption("P&lacement:", kPlacementCaptionId, m_placement), 2, 0);
    pageGrid->addWidget(m_placement, 2, 1);
    panelLayout->addWidget(pageNumber, 1);

    // Below the file controls, across the dialog.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_panel, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout() != nullptr)
        layout()->addWidget(m_panel);

    QObject::connect(m_zeroPad, &QCheckBox::clicked, this, [this] { EnableDependents(); });
    QObject::connect(m_timestamps, &QCheckBox::clicked, this, [this] { EnableDependents(); });
    QObject::connect(m_preset, qOverload<int>(&QComboBox::currentIndexChanged), this,
                     [this](int) { ApplyStylePreset(PlainTextChosen()); });
}

QWidget* CTranscriptSaveAsDlg::Control(int id) const
{
    for (QWidget* child : m_panel->findChildren<QWidget*>())
        if (ControlId(child) == id)
            return child;
    return nullptr;
}

bool CTranscriptSaveAsDlg::PlainTextChosen() const
{
    return nameFilters().indexOf(selectedNameFilter()) == kTxSaveTypeText - 1;
}

void CTranscriptSaveAsDlg::LoadOptions()
{
    m_settings.Load();
}

void CTranscriptSaveAsDlg::SaveOptions()
{
    if (!m_settings.Save())
        SDLOG_WARN("The transcript save-as options were not all stored.");
}

void CTranscriptSaveAsDlg::ApplyStylePreset(bool plainText)
{
    const int index = m_preset->currentIndex();
    const auto& presets = SaveTXAsPresets();
    // An unknown stored preset shows the stored values, read only.
    const bool custom = index == kSaveTXAsCustomPreset;
    const SSaveTXAsValues values =
        (index >= 0 && index < kSaveTXAsCustomPreset) ? presets[size_t(index)].values : CSaveTXAsSettings::Values();
    m_editable = custom && plainText;

    m_zeroPad->setChecked(values.ZeroPad != 0);
    m_doubleSpace->setChecked(values.DoubleSpace != 0);
    m_pageBreak->setChecked(values.PageBreak != 0);
    m_timestamps->setChecked(values.Timestamps != 0);
    m_hdrFtr->setChecked(values.HdrFtr != 0);
    m_forceNums->setChecked(values.ForceNums != 0);
    m_digits->setCurrentIndex(Clamped(m_digits, values.ZeroPadSize - 4));
    m_placement->setCurrentIndex(Clamped(m_placement, values.PageLocation));
    m_timestampSide->setCurrentIndex(values.TimestampLeft == 1 ? 0 : 1);
    m_margin->setCurrentIndex(Clamped(m_margin, values.LeftMargin));
    m_leader->setCurrentIndex(Clamped(m_leader, values.TextLeader - 3));

    for (int id : {kDoubleSpaceId, kMarginCaptionId, kMarginId, kPageBreakId, kLeaderCaptionId, kLeaderId,
                   kTimestampsId, kForceNumsId, kHdrFtrId, kZeroPadId, kPlacementCaptionId, kPlacementId,
                   kPageNumberGroupId, kContentGroupId})
        if (QWidget* control = Control(id))
            control->setEnabled(m_editable);
    EnableDependents();
}

void CTranscriptSaveAsDlg::EnableDependents()
{
    m_digitsCaption->setEnabled(m_editable && m_zeroPad->isChecked());
    m_digits->setEnabled(m_editable && m_zeroPad->isChecked());
    m_timestampSide->setEnabled(m_editable && m_timestamps->isChecked());
}

void CTranscriptSaveAsDlg::OnTypeChanged(int index)
{
    if (index < 0)
        return;
    const bool text = index == kTxSaveTypeText - 1;
    ApplyStylePreset(text);
    m_preset->setEnabled(text);
    m_presetCaption->setEnabled(text);
    m_type = index + 1;
}

void CTranscriptSaveAsDlg::StorePanel()
{
    m_stored = true;
    SSaveTXAsValues& values = CSaveTXAsSettings::Values();
    values.Preset = m_preset->currentIndex();
    values.ZeroPad = m_zeroPad->isChecked() ? 1 : 0;
    values.DoubleSpace = m_doubleSpace->isChecked() ? 1 : 0;
    values.PageBreak = m_pageBreak->isChecked() ? 1 : 0;
    values.Timestamps = m_timestamps->isChecked() ? 1 : 0;
    values.HdrFtr = m_hdrFtr->isChecked() ? 1 : 0;
    values.ForceNums = m_forceNums->isChecked() ? 1 : 0;
    values.ZeroPadSize = m_digits->currentIndex() + 4;
    values.PageLocation = m_placement->currentIndex();
    values.TimestampLeft = m_timestampSide->currentIndex() == 0 ? 1 : 0;
    values.LeftMargin = m_margin->currentIndex();
    values.TextLeader = m_leader->currentIndex() + 3;
    SaveOptions();
}

int CTranscriptSaveAsDlg::DoModal()
{
    SDLOG_DEBUG("int CTranscriptSaveAsDlg::DoModal()");
    const int answer = RunModal(*this);
    StorePanel();
    const QStringList chosen = selectedFiles();
    if (answer != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty())
        return 2;
    m_path = FromQString(chosen.front());
    RememberFileDialogChoice(Kind(m_type), chosen.front());
    return 1;
}

// ---------------------------------------------------------------- export progress

CExportProgressDlg::CExportProgressDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Preparing to export..."));
    setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("Initializing..."), this);
    SetControlId(m_text, kTextId);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, kBarId);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(m_cancel, kCancelId);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(m_cancel);
    layout->addLayout(row);
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    OnInitDialog();
}

CExportProgressDlg::~CExportProgressDlg() = default;

void CExportProgressDlg::OnInitDialog()
{
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    CenterWindowOnScreen(this);
}

void CExportProgressDlg::OnCancel()
{
    m_cancelled = true;
}

int CExportProgressDlg::Callback(const char* caption, const char* text, int32_t position, void* context)
{
    return UpdateExportProgress(caption, text, position, static_cast<CExportProgressDlg*>(context)) ? 1 : 0;
}

bool UpdateExportProgress(const char* caption, const char* text, int32_t position, CExportProgressDlg* dialog)
{
    if (dialog == nullptr)
        return false;
    dialog->setEnabled(true);
    if (!dialog->isVisible())
        dialog->show();
    dialog->setWindowTitle(ToQString(caption ? caption : ""));
    dialog->Text()->setText(ToQString(text ? text : ""));
    dialog->Bar()->setValue(std::clamp(position, 0, 100));
    // The user's Cancel arrives among the waiting events.
    QCoreApplication::processEvents();
    return dialog->IsCancelled();
}
