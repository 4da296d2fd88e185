// The key-fact UI controller and its edit dialog. The controller holds the
// one key-fact edit dialog the host opens and the ids of the key facts the
// host lists; it closes the dialog when a project opens or closes, keeps
// the list in step with key facts added and deleted, and answers whether
// the case may be closed (an edit in progress is offered for saving first).
// The dialog saves through the key-fact controller.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "binderdb/keyfactsets.h"
#include "util/eventbus.h"
#include "util/ui/xdlg.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QTabWidget;

class CKeyFactEditDlg : public XDlg {
public:
    // The tab pages.
    enum : int { kGeneralPage = 0, kDatesPage = 1 };

    explicit CKeyFactEditDlg(QWidget* parent = nullptr);
    ~CKeyFactEditDlg() override;

    // A stored key fact (or a new one, id -1) with its lists.
    void Edit(const CKeyFactInfo& record, std::vector<int32_t> issues, std::vector<int32_t> sources,
              std::vector<int32_t> characters);
    // The record as edited (the title follows its field).
    CKeyFactInfo& EditedRecord() { return m_edited; }
    const CKeyFactInfo& StoredRecord() const { return m_stored; }
    void SetIssues(std::vector<int32_t> ids);
    void SetSources(std::vector<int32_t> ids);
    void SetCharacters(std::vector<int32_t> ids);

    bool IsChanged() const;
    // With prompt the user is asked first (No: true, nothing saved; Cancel:
    // false). True when the key fact is stored or nothing was to be stored.
    [[nodiscard]] bool Save(bool prompt);

    QLineEdit* TitleEdit() const { return m_pTitle; }
    QLineEdit* DateEdit() const { return m_pDate; }
    QTabWidget* Tabs() const { return m_pTabs; }

private:
    bool Store();

    CKeyFactInfo m_stored;
    CKeyFactInfo m_edited;
    std::vector<int32_t> m_issues, m_sources, m_characters;
    bool m_bIssuesChanged = false;
    bool m_bSourcesChanged = false;
    bool m_bCharactersChanged = false;
    QTabWidget* m_pTabs = nullptr;
    QLineEdit* m_pTitle = nullptr;
    QLineEdit* m_pDate = nullptr;
};

namespace bndui {

class CKeyFactUIController : public CEventConsumer {
public:
    static CKeyFactUIController* GetInstance();
    static void DestroyInstance();

    std::string ConsumerName() const override { return "CKeyFactUIController"; }

    bool Initialize();
    bool DeInitialize();
    void Consume(CDrxEvent* event) override;

    void SetEditDialog(std::unique_ptr<CKeyFactEditDlg> dialog);
    CKeyFactEditDlg* GetEditDialog() const { return m_pDialog.get(); }
    void CloseDialog();

    // The ids the host lists (none until it sets them).
    void SetKeyFactList(std::vector<int32_t> ids);
    const std::vector<int32_t>* GetKeyFactList() const { return m_pKeyFacts.get(); }

    bool CanCloseCase();

    ~CKeyFactUIController() override;

private:
    CKeyFactUIController();
    std::unique_ptr<CKeyFactEditDlg> m_pDialog;
    std::unique_ptr<std::vector<int32_t>> m_pKeyFacts;
};

}  // namespace bndui
