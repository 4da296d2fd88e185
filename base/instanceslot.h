// TInstanceSlot: where a process-wide manager keeps its one instance. Each
// manager has one slot in its own source, as a function-local static (there
// when the first caller comes, whichever static runs first), and writes its
// GetInstance, ExistingInstance and DestroyInstance over it:
//
//   TInstanceSlot<CPrintUI>& Slot() { static TInstanceSlot<CPrintUI> slot; return slot; }
//   CPrintUI* CPrintUI::GetInstance() { return Slot().GetOrMake([] { return std::make_unique<CPrintUI>(); }); }
//   void CPrintUI::DestroyInstance() { Slot().Destroy(); }
//
// A maker answers null when the manager cannot start: nothing is installed
// and the next GetInstance tries again.
//
// The program ends its managers at its exit step, in the order its shut-down
// needs. An instance still here at process exit is left alone, not destroyed:
// its destructor would run after the log, the event bus and the libraries it
// uses have gone. The slot's destructor is trivial for that reason.
#pragma once

#include <memory>
#include <utility>

template <class T>
class TInstanceSlot {
public:
    constexpr TInstanceSlot() = default;
    TInstanceSlot(const TInstanceSlot&) = delete;
    TInstanceSlot& operator=(const TInstanceSlot&) = delete;

    T* Get() const noexcept { return m_instance; }

    template <class Maker>
    T* GetOrMake(Maker&& make)
    {
        if (m_instance == nullptr)
            m_instance = std::forward<Maker>(make)().release();
        return m_instance;
    }

    // For a manager whose start asks for the instance itself: installed
    // before it starts (the slot is empty), destroyed if the start fails.
    T* Install(std::unique_ptr<T> made) noexcept
    {
        m_instance = made.release();
        return m_instance;
    }

    // Out of the slot first, so that the destructor, and anything it calls,
    // finds no instance.
    void Destroy() noexcept { delete std::exchange(m_instance, nullptr); }

    // For a destructor of an instance deleted some other way.
    void Forget(const T* instance) noexcept
    {
        if (m_instance == instance)
            m_instance = nullptr;
    }

private:
    T* m_instance = nullptr;
};
