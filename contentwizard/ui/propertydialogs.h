// The exported properties dialogs of items already stored: CDocPropDlg for
// a document (title, type, author, recipient, Bates range, date, OCR
// choice, data groups) and CPleadingPropDlg for a pleading (no Bates
// range); CResearchPropertiesDlg for a research item, with the read-only
// panel CHarlscopeProperties for an item of the online research service.
//
// The host reads the dialogs' public members after OK. Host services:
// ICharacterCache (the known persons of a case) fills the name boxes and,
// with ICharacterCtlr, a typed name that is not known yet becomes a person
// (the character road); IItemDataGroupDlgFn is the Groups button.
//
// Threads: the user-interface thread. The dialogs run through the one
// modal hook (DoModal).
#pragma once

#include "contentwizard/core/charactercache.h"
#include "contentwizard/core/itemdatagroup.h"
#include "contentwizard/wizard_export.h"
#include "adapters/ui/modal.h"
#include "util/oledate.h"

#include <QPixmap>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCharacterNameComboBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The host's person controller.
class WIZARD_EXPORT ICharacterCtlr {
public:
    virtual ~ICharacterCtlr();
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Creates a person.
    virtual void AddCharacter(const std::string& firstName, const std::string& lastName,
                              const std::string& third) = 0;
};

// A typed name that the cache does not know (neither as the whole text for
// a last name nor as its parsed first and last names) is added.
WIZARD_EXPORT void AddCharacterIfUnknown(ICharacterCache& cache, ICharacterCtlr& controller,
                                         const std::string& name);

// The question asked before OCR is removed (string 4011); true when the
// user answered Yes.
WIZARD_EXPORT bool ConfirmOcrRemoval();
// Between dialog dates and the picker's.
COleDateTime OleDateFromQDate(const class QDate& date);
class QDate QDateFromOleDate(const COleDateTime& date);

class WIZARD_EXPORT CDocPropDlg : public CDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 10800;
    enum ControlId { kIdTitle = 4031, kIdType = 4032, kIdAuthor = 4033, kIdRecipient = 4034, kIdBatesStart = 4035,
                     kIdBatesEnd = 4036, kIdDateCheck = 4037, kIdOcr = 4038, kIdDate = 4039, kIdBatesLabel = 4040,
                     kIdThroughLabel = 4041, kIdClose = 4063, kIdGroups = 4064, kIdHelp = 4065, kIdOk = 1,
                     kIdCancel = 2 };

    CDocPropDlg(uint32_t itemId, int32_t icon, const std::string& title, const std::string& type,
                const std::string& author, const std::string& recipient, const std::string& batesStart,
                const std::string& batesEnd, const COleDateTime& date, int ocr, bool ocrApplies,
                const std::vector<std::string>& types, const std::vector<std::string>& authors,
                const std::vector<std::string>& recipients, bool readOnly, bool ocrEditable,
                const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                ICharacterCtlr* controller, bool addCharacters, QWidget* parent = nullptr);
    ~CDocPropDlg() override;

    // The opening (limits, lists, OCR, date, read-only, Groups); runs once
    // before the dialog is first shown, or at DoModal.
    virtual void OnInitDialog();
    virtual void DoDocumentGroups();
    virtual void DoHelp();
    // Members to controls (save false) or back.
    void UpdateData(bool save);
    int DoModal();
    void accept() override;
    // OnInitDialog when it has not run yet (DoModal and the first showing
    // call it).
    void EnsureOpened();

    // The controls, for hosts and tests.
    QLineEdit* TitleEdit() const { return m_titleEdit; }
    QComboBox* TypeBox() const { return m_typeCombo; }
    QComboBox* AuthorBox() const;
    QComboBox* RecipientBox() const;
    QLineEdit* BatesStartEdit() const { return m_batesStartEdit; }
    QLineEdit* BatesEndEdit() const { return m_batesEndEdit; }
    QCheckBox* DateCheck() const { return m_dateCheck; }
    QDateEdit* DateEdit() const { return m_dateEdit; }
    QCheckBox* OcrCheck() const { return m_ocrCheck; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* GroupsButton() const { return m_groupsButton; }
    QPushButton* CloseButton() const { return m_closeButton; }

    // Read by the host after OK.
    int32_t m_hIcon;
    std::string m_strTitle;
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strRecipient;
    std::string m_strBatesStart;
    std::string m_strBatesEnd;
    int m_bDateEnabled;
    int m_bOCR;
    int m_bOCRGiven;
    bool m_bOCRApplies;
    QComboBox* m_typeCombo;
    CCharacterNameComboBox* m_authorCombo;
    CCharacterNameComboBox* m_recipientCombo;
    COleDateTime m_date;
    const std::vector<std::string>* m_pTypes;
    const std::vector<std::string>* m_pAuthors;
    const std::vector<std::string>* m_pRecipients;
    bool m_bReadOnly;
    bool m_bOCREditable;
    uint32_t m_itemId;
    std::shared_ptr<IItemDataGroupDlgFn> m_groups;
    ICharacterCache* m_pCharacterCache;
    ICharacterCtlr* m_pCharacterCtlr;
    bool m_bAddCharacters;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void OnOcrClicked();
    // Moves the date, picker and OCR boxes (and Groups when shown) up by the
    // Bates row's distance to the Recipient row; hides the Bates range.
    void HideBatesRow();
    // The groups dialog for this item, a member of data groups of the type.
    void ShowItemGroups(int32_t dataType);

    QLineEdit* m_titleEdit;
    QLineEdit* m_batesStartEdit;
    QLineEdit* m_batesEndEdit;
    QLabel* m_batesLabel;
    QLabel* m_throughLabel;
    QCheckBox* m_dateCheck;
    QDateEdit* m_dateEdit;
    QCheckBox* m_ocrCheck;
    QPushButton* m_groupsButton;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QPushButton* m_closeButton;
    QPushButton* m_helpButton;
    bool m_opened = false;
    QSize m_templateSize;
};

class WIZARD_EXPORT CPleadingPropDlg : public CDocPropDlg {
    Q_OBJECT
public:
    using CDocPropDlg::CDocPropDlg;
    void OnInitDialog() override;
    void DoDocumentGroups() override;
    void DoHelp() override;
};

class CResearchPropertiesDlg;

class WIZARD_EXPORT CHarlscopeProperties : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 101;
    enum ControlId { kIdFlagPicture = 4029, kIdUpdated = 4024, kIdEvent = 4025, kIdDatabase = 4027,
                     kIdRequest = 4028, kIdDatabaseLabel = 4056, kIdRequestLabel = 4057 };

    CHarlscopeProperties(const std::string& flagsUpdated, const std::string& researchEvent,
                         const std::string& database, const std::string& requestTime, const QPixmap* picture,
                         QWidget* parent);

    // Creates the controls (once) and shows the picture.
    void Create();
    bool IsCreated() const { return m_created; }
    int TemplateHeightPixels() const;

protected:
    // The update time and the research event widen; the database and
    // request rows move down with the bottom and widen.
    void resizeEvent(QResizeEvent* event) override;

public:

    std::string m_strFlagsUpdated;
    std::string m_strResearchEvent;
    std::string m_strDatabase;
    std::string m_strRequestTime;
    QPixmap m_flagPicture;

private:
    struct Placed {
        QWidget* control;
        QRect start;
        bool moveDown;
    };
    std::vector<Placed> m_placed;
    QSize m_startSize;
    bool m_created = false;
};

class WIZARD_EXPORT CResearchPropertiesDlg : public CDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4001;
    enum ControlId { kIdTitle = 4012, kIdType = 4013, kIdAuthor = 4014, kIdCategory = 4015, kIdDateCheck = 4018,
                     kIdDate = 4019, kIdOcr = 4020, kIdComments = 4021, kIdGroups = 4064, kIdHelp = 4065,
                     kIdSeparator = 9063, kIdOk = 1, kIdCancel = 2 };

    // 1: an empty item.
    CResearchPropertiesDlg(int32_t icon, bool readOnly, bool ocrEditable, bool ocrApplies,
                           const std::shared_ptr<IItemDataGroupDlgFn>& groups, QWidget* parent);
    // 2.
    CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title, std::string type,
                           std::string author, std::string category, COleDateTime date, bool ocr,
                           std::string comments, bool readOnly, bool ocrEditable, bool ocrApplies,
                           const std::shared_ptr<IItemDataGroupDlgFn>& groups);
    // 3.
    CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title, std::string type,
                           std::string author, std::string category, COleDateTime date, bool ocr,
                           std::string comments, std::vector<std::string> types, std::vector<std::string> authors,
                           std::vector<std::string> categories, bool readOnly, bool ocrEditable, bool ocrApplies,
                           const std::shared_ptr<IItemDataGroupDlgFn>& groups);
    // 4: with the online research panel, without its picture.
    CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title, std::string type,
                           std::string author, std::string category, COleDateTime date, bool ocr,
                           std::string comments, std::vector<std::string> types, std::vector<std::string> authors,
                           std::vector<std::string> categories, int32_t unused, std::string flagsUpdated,
                           std::string researchEvent, std::string database, std::string requestTime, bool readOnly,
                           bool ocrEditable, const std::shared_ptr<IItemDataGroupDlgFn>& groups);
    // 5: with the panel's picture.
    CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title, std::string type,
                           std::string author, std::string category, COleDateTime date, bool ocr,
                           std::string comments, std::vector<std::string> types, std::vector<std::string> authors,
                           std::vector<std::string> categories, int32_t unused, std::string flagsUpdated,
                           std::string researchEvent, std::string database, std::string requestTime,
                           const QPixmap& flagPicture, bool readOnly, bool ocrEditable,
                           const std::shared_ptr<IItemDataGroupDlgFn>& groups);
    ~CResearchPropertiesDlg() override;

    void SetTypeList(std::vector<std::string> list) { m_types = std::move(list); }
    void SetAuthorList(std::vector<std::string> list) { m_authors = std::move(list); }
    void SetCategoryList(std::vector<std::string> list) { m_categories = std::move(list); }
    void AddHarlscope();
    virtual void OnInitDialog();
    int DoModal();
    void accept() override;
    void UpdateData(bool save);

    std::string GetTitle() const { return m_strTitle; }
    std::string GetType() const { return m_strType; }
    std::string GetAuthor() const { return m_strAuthor; }
    std::string GetCategory() const { return m_strCategory; }
    std::string GetComments() const { return m_strComments; }
    bool GetOCR() const { return m_bOCR; }
    // Invalid when the date box is unchecked.
    COleDateTime GetDate();

    CHarlscopeProperties* GetHarlscopePanel() const { return m_pHarlscope.get(); }
    QLineEdit* TitleEdit() const { return m_titleEdit; }
    QCheckBox* DateCheck() const { return m_dateCheck; }
    QDateEdit* DateEdit() const { return m_dateEdit; }
    QCheckBox* OcrCheck() const { return m_ocrCheck; }
    QPushButton* GroupsButton() const { return m_groupsButton; }

    std::string m_strTitle;
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strCategory;
    bool m_bDateEnabled = false;
    COleDateTime m_date;
    bool m_bOCR = false;
    bool m_bOCRGiven = false;
    std::string m_strComments;
    uint32_t m_itemId = 0;
    int32_t m_hIcon = 0;
    std::vector<std::string> m_types;
    std::vector<std::string> m_authors;
    std::vector<std::string> m_categories;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_authorCombo = nullptr;
    QComboBox* m_categoryCombo = nullptr;
    bool m_bReadOnly = false;
    bool m_bOCREditable = false;
    bool m_bOCRApplies = false;
    std::shared_ptr<IItemDataGroupDlgFn> m_groups;
    std::unique_ptr<CHarlscopeProperties> m_pHarlscope;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void BuildControls();
    void SetDate(const COleDateTime& date);
    void OnGroups();

    QLineEdit* m_titleEdit = nullptr;
    QCheckBox* m_dateCheck = nullptr;
    QDateEdit* m_dateEdit = nullptr;
    QCheckBox* m_ocrCheck = nullptr;
    QPlainTextEdit* m_commentsEdit = nullptr;
    QPushButton* m_groupsButton = nullptr;
    QFrame* m_separator = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    bool m_opened = false;
    // Places as opened, which resizing keeps its distances to.
    struct Placed {
        QWidget* control;
        QRect start;
    };
    std::vector<Placed> m_placed;
    QSize m_openedSize;
};
