// The issue manager of the open case: the case library's access to the
// case's issues (the hierarchical list of legal issues that annotations and
// key facts are assigned to, each with a colour). It reads issues and
// their colours, writes a whole set of issue changes in one batch, and
// announces the changes as issue events (17200) and, for annotations whose
// colour follows a changed issue, as annotation events (1100, code 16).
//
// It is found in the object registry under bnd::IIssueManager; the first
// GetIssueManager makes and registers it. It works on the open case of the
// registry's IBinderDBManager (instance 0). Reading issues needs a current
// user (the registry's IBinderUserInfo) of a user type above 0; without one
// the readers answer empty or false.
//
// Threads: the user-interface thread. Failures: nothing throws; a failed
// read answers empty or false, a failed save false without events.
#pragma once

#include "base/objectregistry.h"
#include "binderdb/issuesets.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBinderDB;

namespace bnd {

class IIssueManager : public ObjReg::CRegisteredObjectBase {
public:
    static constexpr int32_t kColorChoiceCount = 22;

    IIssueManager() { AddType(); }
    ~IIssueManager() override = default;

    virtual int32_t GetIssueCount() = 0;
    virtual std::string GetIssueName(uint32_t issueId) = 0;
    virtual uint32_t GetDefaultAnnotationColor() = 0;
    // A new list, the caller's: the first issue's id, when the case has one.
    virtual std::unique_ptr<CIssueIDList> GetFirstIssueList() = 0;
    virtual uint32_t GetIssueColor(uint32_t issueId, bool quickMark) = 0;
    virtual bool GetIssue(uint32_t issueId, CIssueData& issue) = 0;
    virtual int32_t GetColorChoiceCount() = 0;
    virtual void GetColorChoices(int32_t (&choices)[kColorChoiceCount]) = 0;
    virtual bool GetIssues(CCIssueDataVector& issues, bool buildTree) = 0;
    [[nodiscard]] virtual bool SaveIssues(const CCIssueDataVector& added, const CCIssueDataVector& updated,
                            const CIssueIDList& deleted) = 0;
    virtual bool AddIssues(const CCIssueDataVector& added) = 0;
    virtual bool GetIssueNames(const std::vector<uint32_t>& ids, std::vector<std::string>& names) = 0;
};

class CIssueManager : public IIssueManager, public CEventProducer {
public:
    // Registers the producer for (17200, 11), (17200, 13), (17200, 9).
    CIssueManager();
    ~CIssueManager() override;

    std::string ProducerName() const override { return "CIssueManager"; }

    // The rows of the issue set; 0 when it cannot be opened.
    int32_t GetIssueCount() override;
    // Empty when not found.
    std::string GetIssueName(uint32_t issueId) override;
    uint32_t GetDefaultAnnotationColor() override;
    std::unique_ptr<CIssueIDList> GetFirstIssueList() override;
    // The issue's colour; for -1, or an issue that is gone (logged), the
    // case's default: the quick-mark colour when quickMark, else the
    // annotation colour.
    uint32_t GetIssueColor(uint32_t issueId, bool quickMark) override;
    bool GetIssue(uint32_t issueId, CIssueData& issue) override;
    int32_t GetColorChoiceCount() override { return kColorChoiceCount; }
    // 0 to 21.
    void GetColorChoices(int32_t (&choices)[kColorChoiceCount]) override;
    // Empties the list; the issue tree (with parents when buildTree).
    bool GetIssues(CCIssueDataVector& issues, bool buildTree) override;
    // One batch: inserts (new issues get their ids), updates, deletions.
    // Then the annotation events of the annotations whose colour follows a
    // changed issue, the issue events (13 per updated, 11 per added, 9 per
    // deleted, each in list order) and the sort event (4). True at once
    // for three empty lists; false, with no event, when the batch fails.
    [[nodiscard]] bool SaveIssues(const CCIssueDataVector& added, const CCIssueDataVector& updated,
                    const CIssueIDList& deleted) override;
    bool AddIssues(const CCIssueDataVector& added) override;
    // Appends the names of the listed issues in the issue set's order;
    // whether every id was found.
    bool GetIssueNames(const std::vector<uint32_t>& ids, std::vector<std::string>& names) override;

    // Sends 1100/16 for each of the annotations (with its primary issue's
    // colour); nothing for an empty list.
    void SendAnnotModifiedEvents(const CIssueIDList& annotationIds);

private:
    // The open case; none when no case-database manager is registered.
    CBinderDB* CaseDB() const;
    // Whether the registry's current user may read issues.
    bool HasReadingUser() const;
};

}  // namespace bnd

// The registered issue manager, made and registered on first request;
// empty when the registration is refused.
std::shared_ptr<bnd::IIssueManager> GetIssueManager();
// The same with a given registry (empty without one).
std::shared_ptr<bnd::IIssueManager> GetIssueManager(const std::shared_ptr<ObjReg::CObjectRegistry>& registry);
