/*
 * Supplies the shared behaviour of entities and factories, and a constant table describing the
 * factory kinds. Entity comparison and copying work on the identifier, and named entities add the
 * name. Factory lookup scans the table by identifier and hands out a pointer to the matching row.
 */
#include "repository/firebird/ientity.h"

#include <iterator>

namespace QVDB {

IEntity::IEntity() = default;

IEntity::IEntity(const QVFC::LIdent& uid) : uid(uid) {}

IEntity::~IEntity() = default;

bool IEntity::IsSameEntity(const IEntity& other) const
{
    return uid == other.uid;
}

void IEntity::CopyFrom(const IEntity& other)
{
    uid.Assign(other.uid);
}

INamedEntity::INamedEntity() = default;

INamedEntity::INamedEntity(const QVFC::LIdent& uid) : IEntity(uid) {}

INamedEntity::~INamedEntity() = default;

QVFC::LString& INamedEntity::GetName()
{
    return name;
}

bool INamedEntity::IsSame(const INamedEntity& other) const
{
    // Compares the identifier directly, so an override of IsSameEntity has no effect here.
    return uid == other.uid && name == other.name;
}

void INamedEntity::CopyFrom(const INamedEntity& other)
{
    // The cast below also selects the IEntity overload; without it this function would call itself
    // without end.
    name = other.name;
    // Through the virtual slot, so that an entity's own identifier copy runs.
    CopyFrom(static_cast<const IEntity&>(other));
}

namespace {

// Row position is not the identifier: eDocTypeFactory is 20 but sits at index 17, so rows must be
// found by their id field.
constexpr SFactoryKind kFactoryKinds[] = {
    {eIdentFactory, "IIdentFactory", "LIdentFactoryImpl", false},
    {eBusinessFactory, "IBusinessFactory", "LBusinessFactoryImpl", true},
    {eUserFactory, "IUserFactory", "LUserFactoryImpl", true},
    {eCaseFactory, "ICaseFactory", "LCaseFactoryImpl", true},
    {eTranscriptFactory, "ITranscriptFactory", "LTranscriptFactoryImpl", true},
    {eDocumentFactory, "IDocumentFactory", "LDocumentFactoryImpl", true},
    {eQuarrelFactory, "IQuarrelFactory", "LQuarrelFactoryImpl", true},
    {eIssueFactory, "IIssueFactory", "LIssueFactoryImpl", true},
    {eAnnotationFactory, "IAnnotationFactory", "LAnnotationFactoryImpl", true},
    {eIssueMarkFactory, "IIssueMarkFactory", "LIssueMarkFactoryImpl", true},
    {eSessionFactory, "ISessionFactory", "LSessionFactoryImpl", true},
    {eServiceFactory, "IServiceFactory", "LServiceFactoryImpl", true},
    {eSearchFactory, "ISearchFactory", "LSearchFactoryImpl", false},
    {eGroupFactory, "IGroupFactory", "LGroupFactoryImpl", true},
    {eLogFactory, "ILogFactory", "LLogFactoryImpl", false},
    {ePermissionFactory, "IPermissionFactory", "LPermissionFactoryImpl", false},
    {eRoleFactory, "IRoleFactory", "LRoleFactoryImpl", true},
    {eDocTypeFactory, "IDocTypeFactory", "LDocTypeFactoryImpl", false},
};

}  // namespace

const SFactoryKind* FindFactoryKind(int32_t id)
{
    for (const SFactoryKind& kind : kFactoryKinds) {
        if (kind.id == id)
            return &kind;
    }
    // Identifiers 22 to 24 have enumerators but no row, so they end here too.
    return nullptr;
}

IFactory::IFactory(EFactoryId id) : m_id(id) {}

IFactory::~IFactory() = default;

int32_t IFactory::Count()
{
    // Distinct from 0, which a counting override can return for no stored entities.
    return -1;
}

}  // namespace QVDB
