#pragma once
// ScopedHold: a hold on an object (a lock, a pause) that is given back by Release(object) when the
// hold is ended or its holder goes, however that happens. It may be handed on (moved) from
// the one that takes it to the one that ends it. The object outlives the hold, or the hold is
// forgotten first.
#include <utility>

template <class T, void (*Release)(T&)>
class ScopedHold {
public:
    ScopedHold() = default;
    // Adopts a hold already taken on the object (none for null).
    explicit ScopedHold(T* taken) : object(taken) {}
    ScopedHold(ScopedHold&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    // Gives its own hold back first.
    ScopedHold& operator=(ScopedHold&& other) noexcept {
        if (this != &other) {
            endQuietly();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }
    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;
    // Gives a hold still taken back; a failure of that release is dropped.
    ~ScopedHold() { endQuietly(); }

    bool held() const { return object != nullptr; }
    // Gives the hold back now (once); throws what the release throws.
    void end() {
        if (T* taken = std::exchange(object, nullptr)) Release(*taken);
    }
    // Drops the hold without giving it back: the object is going (or gone) first.
    void forget() { object = nullptr; }

private:
    void endQuietly() noexcept {
        try {
            end();
        } catch (...) {
        }
    }
    T* object = nullptr;
};
