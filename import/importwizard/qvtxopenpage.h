// CQvTxOpenPage: the open page of the case editions, the first page of
// both edition wizards. The user names what to import (a typed path,
// several files from Browse, a drop, a path handed over by the host) and,
// in update mode, the update options. Next checks the source and fills the
// wizard's source list (OnNext); a false answer keeps the page and the
// reason has been shown. The source files are the user's: the page only
// reads them.
//
// Settings (in the library's settings root): "OpenPath" (read on entering,
// written by Next), "FilterIndex" (Browse), "KeepLog" and "LogFileName"
// (read at init, never written), "NotifyNotSigned" (read by Next). A
// failed write is shown and keeps the page.
//
// CTxImportFileDlg: the page's file dialog; several files only outside
// update mode and for the transcript kinds that come in several.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/specialselectfiledlg.h"
#include "import/importwizard/txopenpage.h"
#include "import/importwizard/txpagerules.h"

#include <string>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QFrame;
class QRadioButton;

class CTxImportFileDlg : public CSpecialSelectFileDlg {
    Q_OBJECT
public:
    CTxImportFileDlg(bool update, QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter);
    ~CTxImportFileDlg() override;

    // False in update mode; else whether the current name's extension is
    // empty or one of "ptf", "exe", "ptx", "xml".
    bool AllowMultiSelect() override;

private:
    bool m_bUpdate;
};

class CQvTxOpenPage : public CTXOpenPage {
    Q_OBJECT
public:
    CQvTxOpenPage(int browseFlag, bool update);
    ~CQvTxOpenPage() override;

    bool InitPage() override;
    bool OnNextEntry() override;
    bool OnBackTo() override;
    bool OnNext() override;
    bool OnHelp() override;
    void OnBrowse() override;
    // Shows the unsigned-transcript notice and clears notice.
    virtual void ShowUnsignedNotice(bool& notice);
    // Enables the option boxes for the kind of the path text.
    virtual void UpdateOptionControls();
    // Presets the option values for the kind of the path text.
    virtual void SetDefaultOptions();

    bool UpdateData(bool save) override;

    const STXOpenOptions& GetOptions() const { return m_options; }
    void SetOptions(const STXOpenOptions& options) { m_options = options; }
    QAbstractButton* GetOptionControl(int id) const;

    // The four texts of the notice.
    virtual std::string NoticeText(int index) const;

protected:
    void CreateOptionControls() override;
    // The file dialog Browse opens (tests replace it). Answers the chosen
    // paths and the filter index, or false on Cancel.
    virtual bool RunFileDialog(const std::string& folder, const std::string& title, const std::string& filter,
                               int32_t& filterIndex, std::vector<std::string>& paths);

    // OnNext after the source list holds the page's input: the checks by kind.
    bool CheckSources();
    // Shows the error state's message.
    void ShowPendingError();
    void OnPathEdited();
    void OnOptionClicked();

    STXOpenOptions m_options;
    int32_t m_nOptionClick = 0;
    // The kind of the last typed path whose option values were set.
    int32_t m_nTypedKind = -1;

    QLabel* m_pCaption = nullptr;
    QFrame* m_pLine = nullptr;
    QCheckBox* m_pReplaceText = nullptr;
    QCheckBox* m_pExhibits = nullptr;
    QCheckBox* m_pAnnotations = nullptr;
    QRadioButton* m_pAnnotationsAdd = nullptr;
    QRadioButton* m_pAnnotationsReplace = nullptr;
    QCheckBox* m_pSummary = nullptr;
    QRadioButton* m_pSummaryAdd = nullptr;
    QRadioButton* m_pSummaryReplace = nullptr;
};
