// The properties pages of the content wizards, where a new item is
// described before it is added: CDataImportFilePropertiesWizPage for a
// document, CPleadingsPropsWizPage for a pleading (no Bates range) and
// CDataImportResearchPropertiesPage for a research item. Each replaces the
// sheet's result list with one record: a copy of the sheet's add-import
// record with the page's fields.
//
// Threads: the user-interface thread.
#pragma once

#include "contentwizard/core/charactercache.h"
#include "contentwizard/core/itemdatagroup.h"
#include "contentwizard/ui/helptopics.h"
#include "contentwizard/ui/wizardsheet.h"
#include "contentwizard/wizard_export.h"
#include "util/oledate.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class CCharacterNameComboBox;
class ICharacterCtlr;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The list setters and accessors are plain inline code. GetDataType and GetHelpTopic are the
// points where a derived page differs, so code in this class should ask them for the type and
// topic and not name the document constants directly.
class WIZARD_EXPORT CDataImportFilePropertiesWizPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 10799;
    // These ids have a meaning only together with their page: 4015 is the recipient here and the
    // category on the research page. A lookup by number must therefore go to the right page.
    enum ControlId { kIdTitle = 4012, kIdType = 4013, kIdAuthor = 4014, kIdRecipient = 4015, kIdBatesStart = 4016,
                     kIdBatesEnd = 4017, kIdDateCheck = 4018, kIdDate = 4019, kIdOcr = 4020, kIdBatesLabel = 4040,
                     kIdThroughLabel = 4041, kIdGroups = 4064 };

    CDataImportFilePropertiesWizPage(const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                                     ICharacterCtlr* controller, bool addCharacters);
    ~CDataImportFilePropertiesWizPage() override;

    virtual void OnHelp() override;
    virtual void OnGroups();

    // The setters take the list by value and move it in, so a caller that passes a temporary pays
    // for no copy. Each call replaces the whole list. They store the strings without touching the
    // combo box, so a call does not by itself change what a box already shows.
    void SetTypeList(std::vector<std::string> list) { m_types = std::move(list); }
    void SetAuthorList(std::vector<std::string> list) { m_authors = std::move(list); }
    void SetRecipientList(std::vector<std::string> list) { m_recipients = std::move(list); }
    // Both getters return references into the page. A later SetAuthorList or SetRecipientList
    // changes what the caller sees through them and invalidates iterators into the old list.
    const std::vector<std::string>& GetAuthorList() const { return m_authors; }
    const std::vector<std::string>& GetRecipientList() const { return m_recipients; }

    void OnInitPage() override;
    bool OnSetActive() override;
    bool OnWizardNext() override;
    bool OnWizardBack() override;
    bool OnWizardFinish() override;

    QLineEdit* TitleEdit() const { return m_titleEdit; }
    QComboBox* TypeBox() const { return m_typeCombo; }
    // These two cannot be written inline like their neighbours: CCharacterNameComboBox is only
    // declared above, and the conversion to QComboBox* needs its full definition.
    QComboBox* AuthorBox() const;
    QComboBox* RecipientBox() const;
    QLineEdit* BatesStartEdit() const { return m_batesStartEdit; }
    QLineEdit* BatesEndEdit() const { return m_batesEndEdit; }
    QCheckBox* DateCheck() const { return m_dateCheck; }
    QDateEdit* DateEdit() const { return m_dateEdit; }
    QCheckBox* OcrCheck() const { return m_ocrCheck; }
    QPushButton* GroupsButton() const { return m_groupsButton; }
    // The ids and the flag belong together, since an empty list alone does not tell whether a
    // choice of groups was made.
    const std::list<uint32_t>& GetGroupIds() const { return m_groupIds; }
    bool GroupsChosen() const { return m_groupsChosen; }

    virtual int32_t GetDataType() const { return kDataGroupTypeDocument; }
    virtual uint32_t GetHelpTopic() const { return kDocumentPropertiesPageHelpTopic; }

protected:
    // The forward button that waits for a title (Next with a transcript
    // link page, else Finish).
    void UpdateForwardButton();
    void ReadControls();
    void Save();
    void HideBatesRow();

    // Shared ownership keeps the groups object alive for as long as the page exists.
    std::shared_ptr<IItemDataGroupDlgFn> m_groups;
    std::list<uint32_t> m_groupIds;
    bool m_groupsChosen = false;
    std::vector<std::string> m_types;
    std::vector<std::string> m_authors;
    std::vector<std::string> m_recipients;
    std::string m_strTitle;
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strRecipient;
    std::string m_strBatesStart;
    std::string m_strBatesEnd;
    // The flag is stored apart from m_date, which always holds some value. Test the flag before
    // using the date.
    bool m_bDateEnabled = false;
    COleDateTime m_date;
    bool m_bOCR = false;
    // Unlike m_groups, these raw pointers do nothing to keep their objects alive, and they have no
    // default value, so a new constructor must set them.
    ICharacterCache* m_pCharacterCache;
    ICharacterCtlr* m_pCharacterCtlr;
    bool m_bAddCharacters;

    // The widget pointers have no default value either. The accessors above may be used only once
    // the page has assigned them.
    QLineEdit* m_titleEdit;
    QComboBox* m_typeCombo;
    CCharacterNameComboBox* m_authorCombo;
    CCharacterNameComboBox* m_recipientCombo;
    QLabel* m_batesLabel;
    QLabel* m_throughLabel;
    QLineEdit* m_batesStartEdit;
    QLineEdit* m_batesEndEdit;
    QCheckBox* m_dateCheck;
    QDateEdit* m_dateEdit;
    QCheckBox* m_ocrCheck;
    QPushButton* m_groupsButton;
};

// Saving, reading the controls and the button handling are inherited, so a change to them in the
// base reaches pleadings too. The Bates accessors also remain callable on this page.
class WIZARD_EXPORT CPleadingsPropsWizPage : public CDataImportFilePropertiesWizPage {
    Q_OBJECT
public:
    CPleadingsPropsWizPage(const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                           ICharacterCtlr* controller, bool addCharacters);
    void OnInitPage() override;

    // While the base constructor runs, a virtual call still reaches the document version. Anything
    // that depends on the type has to wait until construction is over, as in OnInitPage.
    int32_t GetDataType() const override { return kDataGroupTypePleading; }
    uint32_t GetHelpTopic() const override { return kPleadingPropertiesPageHelpTopic; }
};

// This page derives straight from CWizardPage and repeats the fields it shares with the document
// page. A change to the title, date, OCR or groups handling there does not carry over and must be
// made here as well.
class WIZARD_EXPORT CDataImportResearchPropertiesPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 9;
    enum ControlId { kIdTitle = 4012, kIdType = 4013, kIdAuthor = 4014, kIdCategory = 4015, kIdDateCheck = 4018,
                     kIdDate = 4019, kIdOcr = 4020, kIdComments = 4021, kIdGroups = 4064 };

    explicit CDataImportResearchPropertiesPage(const std::shared_ptr<IItemDataGroupDlgFn>& groups);
    ~CDataImportResearchPropertiesPage() override;

    void SetTypeList(std::vector<std::string> list) { m_types = std::move(list); }
    void SetAuthorList(std::vector<std::string> list) { m_authors = std::move(list); }
    void SetCategoryList(std::vector<std::string> list) { m_categories = std::move(list); }

    void OnInitPage() override;
    bool OnSetActive() override;
    bool OnWizardBack() override;
    bool OnWizardFinish() override;
    void OnHelp() override;
    // Not virtual here, unlike the document page's method of the same name, so a derived class
    // could hide it but not override it.
    void OnGroups();

    QLineEdit* TitleEdit() const { return m_titleEdit; }
    QComboBox* TypeBox() const { return m_typeCombo; }
    QComboBox* AuthorBox() const { return m_authorCombo; }
    QComboBox* CategoryBox() const { return m_categoryCombo; }
    QCheckBox* DateCheck() const { return m_dateCheck; }
    QDateEdit* DateEdit() const { return m_dateEdit; }
    QCheckBox* OcrCheck() const { return m_ocrCheck; }
    QPlainTextEdit* CommentsEdit() const { return m_commentsEdit; }
    QPushButton* GroupsButton() const { return m_groupsButton; }

protected:
    void ReadControls();
    void Save();

    std::vector<std::string> m_types;
    std::vector<std::string> m_authors;
    std::vector<std::string> m_categories;
    std::string m_strTitle;
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strCategory;
    std::string m_strComments;
    bool m_bDateEnabled = false;
    COleDateTime m_date;
    bool m_bOCR = false;
    std::shared_ptr<IItemDataGroupDlgFn> m_groups;
    std::list<uint32_t> m_groupIds;
    bool m_groupsChosen = false;

    QLineEdit* m_titleEdit;
    QComboBox* m_typeCombo;
    QComboBox* m_authorCombo;
    QComboBox* m_categoryCombo;
    QCheckBox* m_dateCheck;
    QDateEdit* m_dateEdit;
    QCheckBox* m_ocrCheck;
    QPlainTextEdit* m_commentsEdit;
    QPushButton* m_groupsButton;
};
