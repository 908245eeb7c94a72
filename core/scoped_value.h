#pragma once
// ScopedValue: gives a variable a value for a scope and puts the old one back at its end, however
// the scope ends. The variable outlives the scope object.
#include <utility>

template <class T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : target(variable), old(std::exchange(variable, std::move(value))) {}
    ~ScopedValue() { target = std::move(old); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& target;
    T old;
};
