// The object registry.
#include "base/objectregistry.h"

#include "base/sdlogger.h"

#include <cxxabi.h>

#include <cstdlib>

namespace ObjReg {

namespace {

// Itanium mangling: a class (or enum) name starts with its length, a nested
// name (N), a local name (Z) or a standard-library abbreviation (S);
// fundamental and compound types start with other letters.
bool IsClassName(const char* mangled) {
    const char first = mangled[0];
    return (first >= '0' && first <= '9') || first == 'N' || first == 'Z' || first == 'S';
}

std::string DisplayName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? std::string(demangled) : std::string(mangled);
    std::free(demangled);
    return IsClassName(mangled) ? "class " + name : name;
}

TypeId DynamicType(const CRegisteredObjectBase& object) { return TypeId(typeid(object)); }

}  // namespace

std::string TypeDisplayName(const std::type_info& type) { return DisplayName(type.name()); }

std::string TypeDisplayName(TypeId type) { return DisplayName(type.name()); }

// --- CObjectRegistryHint -----------------------------------------------------

CObjectRegistryHint::CObjectRegistryHint() = default;

CObjectRegistryHint::CObjectRegistryHint(const std::shared_ptr<CObjectRegistry>& registry)
    : m_registry(registry) {}

CObjectRegistryHint::CObjectRegistryHint(const CObjectRegistryHint& other) = default;

CObjectRegistryHint& CObjectRegistryHint::operator=(const CObjectRegistryHint& other) = default;

CObjectRegistryHint::~CObjectRegistryHint() = default;

std::shared_ptr<CObjectRegistry> CObjectRegistryHint::GetObjectRegistry() const { return m_registry.lock(); }

std::weak_ptr<CObjectRegistry> CObjectRegistryHint::SetObjectRegistry(
    const std::shared_ptr<CObjectRegistry>& registry) {
    std::weak_ptr<CObjectRegistry> previous = m_registry;
    m_registry = registry;
    return previous;
}

// --- CRegisteredObjectBase ---------------------------------------------------

CRegisteredObjectBase::CRegisteredObjectBase() = default;

CRegisteredObjectBase::CRegisteredObjectBase(const std::shared_ptr<CObjectRegistry>& registry)
    : CObjectRegistryHint(registry) {}

CRegisteredObjectBase::CRegisteredObjectBase(const CRegisteredObjectBase& other) = default;

CRegisteredObjectBase& CRegisteredObjectBase::operator=(const CRegisteredObjectBase& other) = default;

CRegisteredObjectBase::~CRegisteredObjectBase() = default;

const TypeList& CRegisteredObjectBase::GetTypes() const { return m_types; }

const TypeList& CRegisteredObjectBase::GetDependencies() const { return m_dependencies; }

void CRegisteredObjectBase::AddType() { m_types.emplace_back(typeid(*this)); }

void CRegisteredObjectBase::AddDependency(TypeId type) { m_dependencies.push_back(type); }

std::string CRegisteredObjectBase::GetClassName() const { return TypeDisplayName(typeid(*this)); }

// --- CObjectRegistry ---------------------------------------------------------

CObjectRegistry::CObjectRegistry() : m_bVerified(false) {}

CObjectRegistry::CObjectRegistry(const std::shared_ptr<CObjectRegistry>& parent)
    : m_bVerified(false), m_parent(parent) {}

CObjectRegistry::~CObjectRegistry() = default;

bool CObjectRegistry::Register(const ObjectPtr& object, bool replaceExisting) {
    if (m_bVerified) {
        DependencyReport report;
        if (!CheckObjectDependencies(object, &report)) {
            SDLOG_ERROR("Registration of object failed - missing dependencies: " + GetDependenciesAsString(report));
            return false;
        }
    }
    if (!replaceExisting) {
        for (const TypeId& type : object->GetTypes()) {
            ObjectPtr holder = GetRegisteredObject(type);
            if (holder) {
                SDLOG_ERROR("Registration of object " + object->GetClassName() + " failed - conflicting type: " +
                            TypeDisplayName(type) + " already registered by " + holder->GetClassName());
                return false;
            }
        }
    }
    bool tookFreeEntry = false;
    for (const TypeId& type : object->GetTypes()) {
        ObjectPtr& entry = m_objects[type];
        if (!entry)
            tookFreeEntry = true;
        entry = object;
    }
    if (!tookFreeEntry)
        return false;
    object->SetObjectRegistry(weak_from_this().lock());
    return true;
}

bool CObjectRegistry::VerifyDependencies() {
    if (m_bVerified)
        return true;
    DependencyReport report;
    bool allMet = true;
    for (const ObjectPtr& object : GetAllObjects())
        if (!CheckObjectDependencies(object, &report))
            allMet = false;
    if (!allMet) {
        SDLOG_ERROR("Dependency check failed: " + GetDependenciesAsString(report));
        return false;
    }
    m_bVerified = true;
    return true;
}

CObjectRegistry::ObjectPtr CObjectRegistry::GetRegisteredObject(TypeId type) const {
    auto found = m_objects.find(type);
    if (found != m_objects.end())
        return found->second;
    if (m_parent)
        return m_parent->GetRegisteredObject(type);
    return ObjectPtr();
}

CObjectRegistry::ObjectPtr CObjectRegistry::Unregister(TypeId type) {
    auto found = m_objects.find(type);
    if (found == m_objects.end())
        return ObjectPtr();
    ObjectPtr object = found->second;
    if (m_bVerified) {
        DependencyReport report;
        if (CheckReverseObjectDependencies(object, &report)) {
            SDLOG_ERROR("Un-registration of object failed - would cause broken dependencies: " +
                        GetDependenciesAsString(report));
            return ObjectPtr();
        }
    }
    m_objects.erase(found);
    return object;
}

bool CObjectRegistry::CheckObjectDependencies(const ObjectPtr& object, DependencyReport* report) const {
    bool allMet = true;
    for (const TypeId& dependency : object->GetDependencies()) {
        if (m_objects.count(dependency) != 0)
            continue;
        // The parent must meet the object's needs as a whole, not just this one.
        if (m_parent && m_parent->CheckObjectDependencies(object, nullptr))
            continue;
        allMet = false;
        if (report != nullptr)
            (*report)[DynamicType(*object)].push_back(dependency);
    }
    return allMet;
}

bool CObjectRegistry::CheckReverseObjectDependencies(const ObjectPtr& object, DependencyReport* report) const {
    const std::set<TypeId> offered(object->GetTypes().begin(), object->GetTypes().end());
    bool needed = false;
    for (const ObjectPtr& other : GetAllObjects()) {
        if (other == object)
            continue;
        for (const TypeId& dependency : other->GetDependencies()) {
            if (offered.count(dependency) == 0)
                continue;
            needed = true;
            if (report != nullptr)
                (*report)[DynamicType(*other)].push_back(dependency);
        }
    }
    return needed;
}

std::set<CObjectRegistry::ObjectPtr> CObjectRegistry::GetAllObjects() const {
    std::set<ObjectPtr> objects;
    for (const auto& entry : m_objects)
        objects.insert(entry.second);
    return objects;
}

std::string CObjectRegistry::GetDependenciesAsString(const DependencyReport& report) {
    std::string text;
    for (const auto& [type, dependencies] : report) {
        if (dependencies.empty())
            continue;
        text += TypeDisplayName(type) + " depends on [ ";
        for (const TypeId& dependency : dependencies)
            text += TypeDisplayName(dependency) + " ";
        text += "] ";
    }
    return text;
}

}  // namespace ObjReg

void InitDevKit() {}

void DeInitDevKit() {}
