// Reference counting: QVFC::LRefCount is the base of every object that is
// kept alive by its holders, QVFC::TPtr the counted pointer they hold it by.
//
// Ownership: an object starts with count 0 and is normally handed at once to
// a TPtr. Every TPtr that holds it adds one; the TPtr whose release brings the
// count to zero deletes it through its virtual destructor. An object whose
// count was never raised is never deleted by the counting.
//
// Threads: the count changes atomically, so TPtr copies of one object may be
// made and released on different threads. One TPtr instance, and the object
// itself, are not protected by this.
#pragma once

#include <atomic>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QVFC {

template <class T>
class TPtr;

class LRefCount {
public:
    LRefCount() = default;
    // A copy is a new object: it starts with its own count of 0, and
    // assignment leaves each object's count alone.
    LRefCount(const LRefCount&) noexcept {}
    LRefCount& operator=(const LRefCount&) noexcept { return *this; }
    virtual ~LRefCount() = default;

    // The current count, for diagnostics; it may change at once on another
    // thread.
    int32_t GetRefCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

private:
    template <class T>
    friend class TPtr;

    void AddRef() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when this release takes the count to zero.
    void ReleaseRef() const noexcept
    {
        // acq_rel: every holder's last use happens before the delete.
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    mutable std::atomic<int32_t> m_refCount{0};
};

// A counted pointer to T (a class derived from LRefCount); null holds
// nothing. T may be incomplete where a TPtr<T> is only declared.
template <class T>
class TPtr {
public:
    TPtr() noexcept = default;
    TPtr(std::nullptr_t) noexcept {}
    // Implicit, so that "TPtr<IUser> user = new CUser;" reads as it does
    // with the interfaces' other smart pointers.
    TPtr(T* object) noexcept : m_object(object) { AddRef(m_object); }
    TPtr(const TPtr& other) noexcept : m_object(other.m_object) { AddRef(m_object); }
    TPtr(TPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    // From a counted pointer to a derived interface.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TPtr(const TPtr<U>& other) noexcept : m_object(other.get())
    {
        AddRef(m_object);
    }

    virtual ~TPtr() { Release(m_object); }

    // The new object's count is raised before the old one's is lowered, so
    // assigning a pointer to itself never deletes the object. The new
    // pointer is stored before the release, which may run destructors that
    // reach this TPtr (or free it).
    TPtr& operator=(const TPtr& other) noexcept { return Assign(other.m_object); }
    TPtr& operator=(T* object) noexcept { return Assign(object); }
    TPtr& operator=(std::nullptr_t) noexcept { return Assign(nullptr); }
    TPtr& operator=(TPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            Release(old);
        }
        return *this;
    }

    T* get() const noexcept { return m_object; }
    // Dereferencing a null pointer is a programmer error.
    T* operator->() const noexcept
    {
        assert(m_object);
        return m_object;
    }
    T& operator*() const noexcept
    {
        assert(m_object);
        return *m_object;
    }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    template <class U>
    bool operator==(const TPtr<U>& other) const noexcept
    {
        return m_object == other.get();
    }
    bool operator==(const T* object) const noexcept { return m_object == object; }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }
    // By address, so that counted pointers can key ordered containers.
    std::strong_ordering operator<=>(const TPtr& other) const noexcept
    {
        return std::compare_three_way()(m_object, other.m_object);
    }

private:
    static void AddRef(T* object) noexcept
    {
        static_assert(std::is_base_of_v<LRefCount, T>, "TPtr holds LRefCount objects only");
        if (object)
            static_cast<const LRefCount*>(object)->AddRef();
    }
    static void Release(T* object) noexcept
    {
        static_assert(std::is_base_of_v<LRefCount, T>, "TPtr holds LRefCount objects only");
        if (object)
            static_cast<const LRefCount*>(object)->ReleaseRef();
    }
    TPtr& Assign(T* object) noexcept
    {
        AddRef(object);
        T* old = m_object;
        m_object = object;
        Release(old);
        return *this;
    }

    T* m_object = nullptr;
};

}  // namespace QVFC
