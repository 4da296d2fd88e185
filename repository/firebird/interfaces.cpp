// Constructors and destructors of the repository interfaces, defined here so
// that each interface's type information and table of operations live in
// libqvdb.so once, for every deliverable that implements or holds one.
#include "repository/firebird/interfaces.h"

namespace QVDB {

// The dates start at the time the case object is made.
ICase::ICase() = default;
ICase::~ICase() = default;

IBusiness::IBusiness() = default;
IBusiness::~IBusiness() = default;

IDocument::IDocument() = default;
IDocument::~IDocument() = default;

IAnnotation::IAnnotation() = default;
IAnnotation::~IAnnotation() = default;

IIssueMark::IIssueMark() = default;
IIssueMark::~IIssueMark() = default;

IIssue::IIssue() = default;
IIssue::~IIssue() = default;

IGroup::IGroup() = default;
IGroup::~IGroup() = default;

ITranscript::ITranscript() = default;
ITranscript::~ITranscript() = default;

// A new quarrel starts with type kTypeOrdinary (0), so one stored without a change of type is
// counted among the ordinary ones. For a case quarrel the caller sets type to 1 before storing it.
IQuarrel::IQuarrel() = default;
// The destructor is the one virtual function IQuarrel declares that is not pure, so its definition
// here is what ties the class's table of operations to this library. Defaulting it in the header
// would emit a copy in each unit that includes it.
IQuarrel::~IQuarrel() = default;

IRole::IRole() = default;
IRole::~IRole() = default;

// The four dates start at 0, not at the time of making as a case's do.
ISession::ISession() = default;
ISession::~ISession() = default;

IService::IService() = default;
IService::~IService() = default;

IRepository::IRepository() = default;
IRepository::~IRepository() = default;

IUser::IUser() = default;
IUser::~IUser() = default;

// Each factory constructor hands its own kind constant to IFactory, so an implementing class has
// no kind to choose. When adding a factory by copying a pair, change the constant too: a line left
// with its neighbour's constant still compiles.
ICaseFactory::ICaseFactory() : IFactory(eCaseFactory) {}
ICaseFactory::~ICaseFactory() = default;

IIdentFactory::IIdentFactory() : IFactory(eIdentFactory) {}
IIdentFactory::~IIdentFactory() = default;

IBusinessFactory::IBusinessFactory() : IFactory(eBusinessFactory) {}
IBusinessFactory::~IBusinessFactory() = default;

IDocumentFactory::IDocumentFactory() : IFactory(eDocumentFactory) {}
IDocumentFactory::~IDocumentFactory() = default;

IDocTypeFactory::IDocTypeFactory() : IFactory(eDocTypeFactory) {}
IDocTypeFactory::~IDocTypeFactory() = default;

IAnnotationFactory::IAnnotationFactory() : IFactory(eAnnotationFactory) {}
IAnnotationFactory::~IAnnotationFactory() = default;

IIssueMarkFactory::IIssueMarkFactory() : IFactory(eIssueMarkFactory) {}
IIssueMarkFactory::~IIssueMarkFactory() = default;

IIssueFactory::IIssueFactory() : IFactory(eIssueFactory) {}
IIssueFactory::~IIssueFactory() = default;

IGroupFactory::IGroupFactory() : IFactory(eGroupFactory) {}
IGroupFactory::~IGroupFactory() = default;

ITranscriptFactory::ITranscriptFactory() : IFactory(eTranscriptFactory) {}
ITranscriptFactory::~ITranscriptFactory() = default;

IQuarrelFactory::IQuarrelFactory() : IFactory(eQuarrelFactory) {}
IQuarrelFactory::~IQuarrelFactory() = default;

IRoleFactory::IRoleFactory() : IFactory(eRoleFactory) {}
IRoleFactory::~IRoleFactory() = default;

ISessionFactory::ISessionFactory() : IFactory(eSessionFactory) {}
ISessionFactory::~ISessionFactory() = default;

IServiceFactory::IServiceFactory() : IFactory(eServiceFactory) {}
IServiceFactory::~IServiceFactory() = default;

// The search factory adds no operations to IFactory's, so its kind is all that is set here.
ISearchFactory::ISearchFactory() : IFactory(eSearchFactory) {}
ISearchFactory::~ISearchFactory() = default;

IPermissionFactory::IPermissionFactory() : IFactory(ePermissionFactory) {}
IPermissionFactory::~IPermissionFactory() = default;

ILogFactory::ILogFactory() : IFactory(eLogFactory) {}
ILogFactory::~ILogFactory() = default;

IUserFactory::IUserFactory() : IFactory(eUserFactory) {}
IUserFactory::~IUserFactory() = default;

LFlags::~LFlags() = default;

IUserSessionManager::IUserSessionManager() = default;
// Destroying the manager does not end the session: a host that wants the row gone calls Delete
// before it lets go of the manager.
IUserSessionManager::~IUserSessionManager() = default;

IFactoryBuilder::IFactoryBuilder() = default;
IFactoryBuilder::~IFactoryBuilder() = default;

}  // namespace QVDB
