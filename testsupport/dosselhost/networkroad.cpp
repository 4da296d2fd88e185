#include "testsupport/dosselhost/networkroad.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <sstream>

namespace dosselhost {

bool SeededRepository::Parse(const std::string& report)
{
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "repository") {
            words >> idCode >> id;
            std::getline(words >> std::ws, name);
        } else if (kind == "user") {
            words >> userId;
        } else if (kind == "case") {
            Case found;
            std::string rest;
            words >> found.id;
            std::getline(words >> std::ws, rest);
            std::vector<std::string> fields;
            std::istringstream parts(rest);
            for (std::string field; std::getline(parts, field, '|');)
                fields.push_back(field);
            if (fields.size() != 4)
                return false;
            found.name = fields[0];
            found.matter = fields[1];
            found.catalog = fields[2];
            found.location = fields[3];
            cases.push_back(found);
        }
    }
    return !idCode.empty() && id != 0;
}

bool WriteNetworkRepository(SettingsStore& store, const SeededRepository& repository, const std::string& host,
                            const std::string& port, const std::string& database)
{
    const std::string key = "Settings\\SecureCases\\" + repository.idCode;
    return store.PutString(key, "Name", repository.name) && store.PutString(key, "AutoConnect", "false") &&
           store.PutString(key, "AdEnabled", "false") && store.PutString(key, "Username", "") &&
           store.PutString(key, "Password", "") && store.PutString(key, "Alias", database) &&
           store.PutString(key, "Host", host) && store.PutString(key, "Server", "") &&
           store.PutString(key, "Port", port);
}

namespace {

bool Titled(QWidget& modal, const char* title) { return modal.windowTitle() == QString::fromUtf8(title); }

QTreeWidgetItem* RowNamed(QTreeWidget& list, const QString& name)
{
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(1) == name)
            return list.topLevelItem(i);
    return nullptr;
}

}  // namespace

void AddLogonSteps(UserScript& user, const std::string& repositoryName, const std::string& userName,
                   const std::string& password, std::function<void()> beforeOk)
{
    const QString name = QString::fromStdString(repositoryName);
    user.Then("Repositories... on the case page",
              [](QWidget& modal) {
                  QAbstractButton* button = FindButton(modal, QStringLiteral("Repositories..."));
                  if (button == nullptr)
                      return false;
                  Click(*button);
                  return true;
              })
        .Then("the repository's row and Logon in the Repositories dialog",
              [name](QWidget& modal) {
                  if (!Titled(modal, "Repositories"))
                      return false;
                  QTreeWidget* list = FindTree(modal);
                  QTreeWidgetItem* row = list ? RowNamed(*list, name) : nullptr;
                  if (row == nullptr)
                      return false;
                  list->setCurrentItem(row);
                  QAbstractButton* logon = FindButton(modal, QStringLiteral("Logon"));
                  if (logon == nullptr)
                      return false;
                  Click(*logon);
                  return true;
              })
        .Then("the user name and password in the logon dialog, OK",
              [name, userName, password, beforeOk](QWidget& modal) {
                  // The dialog names the repository in its title once shown.
                  if (!modal.windowTitle().startsWith(QStringLiteral("Logon to ") + name + QStringLiteral(" (")))
                      return false;
                  QLineEdit* userEdit = nullptr;
                  QLineEdit* passwordEdit = nullptr;
                  for (QLineEdit* edit : modal.findChildren<QLineEdit*>()) {
                      if (!edit->isVisibleTo(&modal))
                          continue;
                      if (edit->echoMode() == QLineEdit::Password)
                          passwordEdit = edit;
                      else if (userEdit == nullptr)
                          userEdit = edit;
                  }
                  QAbstractButton* ok = FindButton(modal, QStringLiteral("OK"));
                  if (userEdit == nullptr || passwordEdit == nullptr || ok == nullptr)
                      return false;
                  userEdit->setText(QString::fromStdString(userName));
                  passwordEdit->setText(QString::fromStdString(password));
                  if (beforeOk)
                      beforeOk();
                  Click(*ok);
                  return true;
              })
        .Then("Close in the Repositories dialog once logged on",
              [name](QWidget& modal) {
                  if (!Titled(modal, "Repositories"))
                      return false;
                  QTreeWidget* list = FindTree(modal);
                  QTreeWidgetItem* row = list ? RowNamed(*list, name) : nullptr;
                  if (row == nullptr || row->text(3) != QStringLiteral("OK"))
                      return false;
                  QAbstractButton* close = FindButton(modal, QStringLiteral("Close"));
                  if (close == nullptr)
                      return false;
                  Click(*close);
                  return true;
              });
}

int CaseCount(QTreeWidget& tree, const std::string& repositoryName)
{
    QTreeWidgetItem* repository = FindItem(tree, QString::fromStdString(repositoryName));
    return repository == nullptr ? -1 : repository->childCount();
}

}  // namespace dosselhost
