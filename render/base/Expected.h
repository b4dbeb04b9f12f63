#pragma once

// Expected: a value, or the reason there is none, in the shape of C++23's
// std::expected (has_value, *, ->, value, value_or, error; Unexpected for a
// failure), which the C++ library of the browser build does not have yet. Everything
// in export/ and cli/ that can fail returns one, with a reason its callers
// word; where both compilers have std::expected, this becomes an alias.
//
//     Expected<std::vector<uint8_t>, SaveError> file = EncodePicture(picture, format);
//     if (!file)
//         return Unexpected(file.error());

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace kanapix {

template <class E>
class Unexpected {
public:
    constexpr explicit Unexpected(E error)
        : m_error(std::move(error))
    {
    }
    constexpr const E& error() const { return m_error; }

private:
    E m_error;
};

template <class T, class E>
class [[nodiscard]] Expected {
public:
    constexpr Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    constexpr Expected(Unexpected<E> failure)
        : m_state(std::in_place_index<1>, failure.error())
    {
    }

    constexpr bool has_value() const { return m_state.index() == 0; }
    constexpr explicit operator bool() const { return has_value(); }

    // Reading the value of a failure (or the error of a value) is a fault of
    // the caller, not a case to handle.
    constexpr T& value() &
    {
        assert(has_value());
        return *std::get_if<0>(&m_state);
    }
    constexpr const T& value() const&
    {
        assert(has_value());
        return *std::get_if<0>(&m_state);
    }
    constexpr T&& value() && { return std::move(value()); }
    constexpr T& operator*() & { return value(); }
    constexpr const T& operator*() const& { return value(); }
    constexpr T&& operator*() && { return std::move(value()); }
    constexpr T* operator->() { return &value(); }
    constexpr const T* operator->() const { return &value(); }

    constexpr const E& error() const
    {
        assert(!has_value());
        return *std::get_if<1>(&m_state);
    }
    template <class U>
    constexpr T value_or(U&& other) const&
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(other));
    }

private:
    std::variant<T, E> m_state;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    constexpr Expected() = default;
    constexpr Expected(Unexpected<E> failure)
        : m_error(failure.error())
    {
    }

    constexpr bool has_value() const { return !m_error; }
    constexpr explicit operator bool() const { return has_value(); }

    constexpr const E& error() const
    {
        assert(m_error);
        return *m_error;
    }

private:
    std::optional<E> m_error;
};

} // namespace kanapix
