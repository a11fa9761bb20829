#pragma once
// ScopedValueRollback: gives a variable a value for a scope and puts back the
// value it had before, also when the scope is left by an exception. Nested
// guards on the same variable therefore unwind in order: the inner one ends
// with the outer one's value still in place.
#include <utility>

namespace platform {

template <class T> class ScopedValueRollback {
public:
    // Keeps the current value; the variable keeps it too until it is changed.
    explicit ScopedValueRollback(T& variable) : m_variable(variable), m_saved(variable) {}
    ScopedValueRollback(T& variable, T value) : m_variable(variable), m_saved(std::move(variable)) {
        m_variable = std::move(value);
    }
    ~ScopedValueRollback() { m_variable = std::move(m_saved); }
    ScopedValueRollback(const ScopedValueRollback&) = delete;
    ScopedValueRollback& operator=(const ScopedValueRollback&) = delete;

private:
    T& m_variable;
    T m_saved;
};

} // namespace platform
