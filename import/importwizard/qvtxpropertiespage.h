// CQvTxPropertiesPage: the transcript properties page of the edition
// wizards. Entering it by Next fills it from the wizard's auxiliary data
// (LoadFromAuxData); Next checks the entries and writes them back into the
// auxiliary data and into the source record. The title follows the type,
// names and volume until the user types one of their own.
//
// The data-group function object and the person-name provider are the
// host's (either may be absent); the page keeps the shared pointer and
// borrows the provider.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/itemdatagroup.h"
#include "import/importwizard/txpagerules.h"
#include "import/importwizard/txwizpage.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTXAuxData;
class CTXImportWizard;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Control ids of template 1467.
inline constexpr int kIdPropTitle = 1001;
inline constexpr int kIdPropLast = 1005;
inline constexpr int kIdPropAttorney = 1006;
inline constexpr int kIdPropFirst = 1007;
inline constexpr int kIdPropVolume = 1011;
inline constexpr int kIdPropComment = 1013;
inline constexpr int kIdPropDate = 1236;
inline constexpr int kIdPropType = 1494;
inline constexpr int kIdPropStatus = 1495;
inline constexpr int kIdPropSide = 1497;
inline constexpr int kIdPropGroups = 1503;

class CQvTxPropertiesPage : public CTXWizPage {
    Q_OBJECT
public:
    CQvTxPropertiesPage(std::shared_ptr<IItemDataGroupDlgFn> dataGroupFn, IPersonNameProvider* nameProvider,
                        int32_t pageArg1, int32_t pageArg2, bool update, int32_t groupContext);
    ~CQvTxPropertiesPage() override;

    bool InitPage() override;
    bool OnNextEntry() override;
    bool OnNext() override;
    bool OnHelp() override;
    QSize GetTemplateSize() const override { return QSize(334, 156); }

    // The steps the handlers run (public for the wizard's tests).
    void LoadFromAuxData();
    std::string ComposeTitle() const;
    void UpdateAutoTitle();
    void UpdateNameBoxes();
    void OnStatusChange();
    void OnTitleEdited();
    void OnTitleKillFocus();
    void OnFirstNamePicked();
    void OnLastNamePicked();
    void SplitPickedName(const std::string& name, bool fromFirstList);
    void OnGroups();

    bool IsTitleEdited() const { return m_bTitleEdited; }
    const std::vector<int32_t>& GetGroups() const { return m_groups; }
    bool GetGroupChoice() const { return m_bGroupChoice; }

    QComboBox* GetTypeBox() const { return m_pType; }
    QComboBox* GetSideBox() const { return m_pSide; }
    QComboBox* GetStatusBox() const { return m_pStatus; }
    QComboBox* GetLastBox() const { return m_pLast; }
    QComboBox* GetFirstBox() const { return m_pFirst; }
    QComboBox* GetAttorneyBox() const { return m_pAttorney; }
    QLineEdit* GetVolumeEdit() const { return m_pVolume; }
    QLineEdit* GetTitleEdit() const { return m_pTitle; }
    QDateEdit* GetDateEdit() const { return m_pDate; }
    QPlainTextEdit* GetCommentEdit() const { return m_pComment; }
    QPushButton* GetGroupsButton() const { return m_pGroups; }

    // The auxiliary data, the source path, the open page's kind and the
    // source list the page works on; by default the wizard's.
    virtual CTXAuxData* AuxData() const;
    virtual std::string SourcePath() const;
    virtual int32_t ChosenKind() const;
    virtual std::vector<STXImportSource>* Sources() const;

protected:
    bool CreateControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    CTXImportWizard* GetTxWizard() const;
    EWitnessType CurrentType() const;
    void InitDatePicker(uint32_t packed);

    bool m_bTitleEdited = false;
    bool m_bSigned = false;
    int32_t m_bDraftAtLoad = 0;
    int32_t m_bStatusGuard = 0;
    std::vector<int32_t> m_groups;
    std::string m_strSourcePath;
    int32_t m_nGroupContext;
    std::shared_ptr<IItemDataGroupDlgFn> m_dataGroupFn;
    bool m_bGroupChoice = false;
    IPersonNameProvider* m_pNameProvider;
    int32_t m_pageArg1;
    int32_t m_pageArg2;
    // Set while the page itself puts a text into the title box.
    bool m_bSettingTitle = false;

    QComboBox* m_pType = nullptr;
    QComboBox* m_pStatus = nullptr;
    QComboBox* m_pLast = nullptr;
    QComboBox* m_pFirst = nullptr;
    QLineEdit* m_pVolume = nullptr;
    QDateEdit* m_pDate = nullptr;
    QLineEdit* m_pTitle = nullptr;
    QComboBox* m_pAttorney = nullptr;
    QComboBox* m_pSide = nullptr;
    QPlainTextEdit* m_pComment = nullptr;
    QPushButton* m_pGroups = nullptr;
};
