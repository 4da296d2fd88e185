// The annotation UI controller and its edit dialog. The controller holds
// the one annotation edit dialog the host opens, closes it when a project
// opens or closes, and answers whether the case may be closed (an edit in
// progress is offered for saving first). The dialog saves through the
// annotation controller.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "binderdb/contentlocation.h"
#include "caselib/reports/issuechecklist.h"
#include "util/eventbus.h"
#include "util/ui/xdlg.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;

namespace bndui {

// What an edited annotation is, apart from the widgets.
struct SAnnotEditData {
    int32_t dataType = 0;
    uint32_t contentId = 0;
    // The stored annotation's owner; a new one is the current user's.
    uint32_t ownerUserId = 0;
    CContentLocation location;
    std::string comment;
    std::string attachment;
    // The case's issues in list order, with their ticks.
    std::vector<std::pair<int32_t, bool>> issues;
    int32_t primaryIssue = -1;
    std::vector<int32_t> keyFactIds;
};

class CAnnotEditDlg : public XDlg {
public:
    explicit CAnnotEditDlg(QWidget* parent = nullptr);
    ~CAnnotEditDlg() override;

    // annotationId -1: a new annotation; else the stored one being edited.
    void Edit(int32_t annotationId, const SAnnotEditData& data);

    int32_t GetAnnotationId() const { return m_nAnnotationId; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }

    // Before another annotation (requested; none when the dialog is to go)
    // is edited: offers to save a modified edit. True when the caller may
    // go on; with finish, a true answer ends the dialog with OK.
    bool FinishWithPrompt(std::optional<int32_t> requested, bool finish);
    // Writes a modified annotation; true when it was written or nothing was
    // to be written.
    [[nodiscard]] bool Save();

    QPlainTextEdit* CommentEdit() const { return m_pComment; }
    QListWidget* IssueList() const { return m_pIssues; }

private:
    void OnIssueChanged(QListWidgetItem* item);

    int32_t m_nAnnotationId = -1;
    bool m_bModified = false;
    bool m_bLoading = false;
    SAnnotEditData m_data;
    CAnnotIssueCheckList m_checkList;
    QPlainTextEdit* m_pComment = nullptr;
    QListWidget* m_pIssues = nullptr;
};

class CAnnotUIController : public CEventConsumer, public CEventProducer {
public:
    static CAnnotUIController* GetInstance();
    static void DestroyInstance();

    std::string ConsumerName() const override { return "CAnnotUIController"; }
    std::string ProducerName() const override { return "CAnnotUIController"; }

    bool Initialize();
    bool DeInitialize();
    void Consume(CDrxEvent* event) override;

    // The dialog the host opened (owned from here on; replaces one held).
    void SetEditDialog(std::unique_ptr<CAnnotEditDlg> dialog);
    CAnnotEditDlg* GetEditDialog() const { return m_pDialog.get(); }
    void CloseDialog();

    // An open edit is finished (saved, dropped, or kept on Cancel) first.
    bool CanCloseCase();

    ~CAnnotUIController() override;

private:
    CAnnotUIController();
    std::unique_ptr<CAnnotEditDlg> m_pDialog;
};

}  // namespace bndui
