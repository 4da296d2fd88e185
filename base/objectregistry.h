// A registry of shared service objects keyed by run-time type. A component
// builds its service object, lists the types it offers itself under
// (AddType) and the types it needs (AddDependency), and registers it; others
// look objects up by type. Registries chain to a parent: a lookup that fails
// here continues upward. After VerifyDependencies has succeeded once, the
// registry refuses objects whose needs are not met and refuses to remove
// objects that others need.
//
// Ownership: registries and objects are held by std::shared_ptr. A registry
// holds its objects and its parent; an object holds only a weak link to its
// registry, so no cycle keeps a registry alive. A CObjectRegistry must be
// owned by a shared_ptr (it hands out pointers to itself).
//
// Threads: registration, verification and removal happen on one thread; the
// objects handed out may be used and released on any thread.
//
// Failures: nothing throws. A refusal is a false or empty result plus one
// located level-3 log line.
#pragma once

#include "base/basalt_export.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace ObjReg {

class CObjectRegistry;
class CRegisteredObjectBase;

using TypeId = std::type_index;
using TypeList = std::vector<TypeId>;
// From an object's dynamic type to the types it misses (or that a removal
// would take from it).
using DependencyReport = std::map<TypeId, TypeList>;

// Display name of a type: "class N::X" for class types, the demangled name
// for the others (enums, which the mangled name does not tell from classes,
// read as classes too).
BASALT_EXPORT std::string TypeDisplayName(const std::type_info& type);
BASALT_EXPORT std::string TypeDisplayName(TypeId type);

// Base of everything registrable: a weak link to the registry it is in.
class BASALT_EXPORT CObjectRegistryHint {
public:
    CObjectRegistryHint();
    explicit CObjectRegistryHint(const std::shared_ptr<CObjectRegistry>& registry);
    CObjectRegistryHint(const CObjectRegistryHint& other);
    CObjectRegistryHint& operator=(const CObjectRegistryHint& other);
    virtual ~CObjectRegistryHint();

    // Empty when there is no registry or it is gone.
    virtual std::shared_ptr<CObjectRegistry> GetObjectRegistry() const;
    // Stores the new link and returns the previous one.
    virtual std::weak_ptr<CObjectRegistry> SetObjectRegistry(const std::shared_ptr<CObjectRegistry>& registry);

private:
    std::weak_ptr<CObjectRegistry> m_registry;
};

// A registrable object with the types it offers and the types it needs.
class BASALT_EXPORT CRegisteredObjectBase : public CObjectRegistryHint {
public:
    CRegisteredObjectBase();
    explicit CRegisteredObjectBase(const std::shared_ptr<CObjectRegistry>& registry);
    CRegisteredObjectBase(const CRegisteredObjectBase& other);
    CRegisteredObjectBase& operator=(const CRegisteredObjectBase& other);
    ~CRegisteredObjectBase() override;

    virtual const TypeList& GetTypes() const;
    virtual const TypeList& GetDependencies() const;
    // Appends the object's dynamic type as it is now: called in a class's
    // constructor, that class (so an interface's constructor adds the
    // interface).
    virtual void AddType();
    virtual void AddDependency(TypeId type);

    // Display name of the object's dynamic type.
    std::string GetClassName() const;

private:
    TypeList m_types;
    TypeList m_dependencies;
};

class BASALT_EXPORT CObjectRegistry : public std::enable_shared_from_this<CObjectRegistry> {
public:
    using ObjectPtr = std::shared_ptr<CRegisteredObjectBase>;

    CObjectRegistry();
    explicit CObjectRegistry(const std::shared_ptr<CObjectRegistry>& parent);
    CObjectRegistry(const CObjectRegistry&) = delete;
    CObjectRegistry& operator=(const CObjectRegistry&) = delete;
    virtual ~CObjectRegistry();

    // Puts the object under each of its types. Refused (false, nothing
    // changed) when verified and a dependency is missing, or when
    // !replaceExisting and one of its types is held here or in a parent.
    // With replaceExisting the object replaces the holders; the result is
    // then true only when at least one of its types was free, and only then
    // is its registry link set.
    virtual bool Register(const ObjectPtr& object, bool replaceExisting);
    // Checks every object's dependencies; once true, true for good.
    virtual bool VerifyDependencies();
    // The object under the type here, else in the parents; empty when none.
    virtual ObjectPtr GetRegisteredObject(TypeId type) const;
    // Removes this registry's entry for the one type and returns its
    // object; empty when there is none here or (verified) when another
    // object needs one of the object's types.
    virtual ObjectPtr Unregister(TypeId type);

    bool IsVerified() const { return m_bVerified; }
    std::shared_ptr<CObjectRegistry> GetParent() const { return m_parent; }

protected:
    // True when every dependency of the object is met here or, for each one
    // missing here, when the parent meets all of them. Missing types are
    // added to the report (when given) under the object's type.
    bool CheckObjectDependencies(const ObjectPtr& object, DependencyReport* report) const;
    // True when another object held here needs one of the object's types;
    // those types are added to the report under the dependent's type.
    bool CheckReverseObjectDependencies(const ObjectPtr& object, DependencyReport* report) const;
    // The distinct objects held here (not the parent's).
    std::set<ObjectPtr> GetAllObjects() const;
    // "<A> depends on [ <B> <C> ] " for each non-empty entry.
    static std::string GetDependenciesAsString(const DependencyReport& report);

private:
    std::unordered_map<TypeId, ObjectPtr> m_objects;
    bool m_bVerified;
    std::shared_ptr<CObjectRegistry> m_parent;
};

}  // namespace ObjReg

// Start-up and tear-down entry points of the kit; they have nothing to do.
BASALT_EXPORT void InitDevKit();
BASALT_EXPORT void DeInitDevKit();
