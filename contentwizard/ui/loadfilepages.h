// The load-file pages of the content wizard sheet: CLoadFileDelimFieldsPg
// (the load-file kind, the three delimiters, whether the first row holds
// column titles, and the file cut accordingly) and CLoadFileMapFieldsPg
// (one column per field, each mapped to a content property, skipped, or
// marking where new documents start; Finish runs every shown row through
// the content processor). Both edit the sheet manager's current settings.
// Each page holds its own parser, open only while the page is active.
//
// Threads: the user-interface thread; a preview reads the whole file.
#pragma once

#include "contentwizard/core/loadfileparser.h"
#include "contentwizard/ui/wizardsheet.h"
#include "contentwizard/wizard_export.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;

// The invalid-input text of the delimiter boxes.
extern const char* const kLoadFileInvalidInputText;

class WIZARD_EXPORT CLoadFileDelimFieldsPg : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4003;
    enum ControlId { kIdKind = 4043, kIdFieldDelim = 4044, kIdTextQual = 4045, kIdRowDelim = 4048,
                     kIdFieldStar = 4058, kIdQualStar = 4059, kIdRowStar = 4055, kIdFirstRow = 4046,
                     kIdPreview = 4047, kIdRowLabel = 4060 };

    CLoadFileDelimFieldsPg();
    ~CLoadFileDelimFieldsPg() override;

    virtual void Refresh();
    bool Validate();

    void OnInitPage() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardNext() override;
    void OnHelp() override;

    // The user's choices, as the boxes' events run them.
    void OnKindChosen(const std::string& name);
    void OnFirstRowClicked();

    QComboBox* KindBox() const { return m_kind; }
    QComboBox* FieldDelimBox() const { return m_fieldDelim; }
    QComboBox* TextQualBox() const { return m_textQual; }
    QComboBox* RowDelimBox() const { return m_rowDelim; }
    QCheckBox* FirstRowBox() const { return m_firstRow; }
    QTreeWidget* Preview() const { return m_preview; }
    QLabel* Asterisk(int index) const { return m_stars[index]; }

private:
    void FillBox(QComboBox* box, const std::vector<std::string>& texts, const std::string& shown);
    CLoadFileMgr* Mgr() const;

    CLoadFileParser m_parser;
    QComboBox* m_kind;
    QComboBox* m_fieldDelim;
    QComboBox* m_textQual;
    QComboBox* m_rowDelim;
    QLabel* m_stars[3];
    QCheckBox* m_firstRow;
    QTreeWidget* m_preview;
    bool m_filling = false;
};

class WIZARD_EXPORT CLoadFileMapFieldsPg : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 4005;
    enum ControlId { kIdGroup = 4054, kIdField = 4048, kIdMapping = 4049, kIdSkip = 4050, kIdNewDoc = 4051,
                     kIdNewDocMode = 4052, kIdPreview = 4053 };

    CLoadFileMapFieldsPg();
    ~CLoadFileMapFieldsPg() override;

    virtual void Refresh();
    // Runs the import; non-zero when it ran. error: why it did not.
    virtual int Import(std::string& error);
    void SelectColumn(int column);
    void SetColumnMapping(int column, const std::string& name);

    void OnInitPage() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override;
    void OnWizardCancel() override;
    void OnHelp() override;

    void OnSkipClicked();
    void OnNewDocClicked();
    void OnNewDocModeChosen();

    int GetSelectedColumn() const { return m_selectedColumn; }
    QComboBox* FieldBox() const { return m_field; }
    QComboBox* MappingBox() const { return m_mapping; }
    QCheckBox* SkipBox() const { return m_skip; }
    QCheckBox* NewDocBox() const { return m_newDoc; }
    QComboBox* NewDocModeBox() const { return m_newDocMode; }
    QTreeWidget* Preview() const { return m_preview; }

private:
    CLoadFileMgr* Mgr() const;

    CLoadFileParser m_parser;
    int m_selectedColumn = 0;
    QComboBox* m_field;
    QComboBox* m_mapping;
    QCheckBox* m_skip;
    QCheckBox* m_newDoc;
    QComboBox* m_newDocMode;
    QTreeWidget* m_preview;
    bool m_filling = false;
};
