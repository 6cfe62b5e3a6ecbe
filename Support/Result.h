#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace Support {

// The failure side of a Result, so `return failure(Problem::noDevice);` reads plainly.
template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> failure(E&& error)
{
    return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}

// A value or the reason there is none. Library calls return this instead of
// throwing across a library boundary.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(const T& value) : storage_(std::in_place_index<0>, value) {}
    Result(T&& value) : storage_(std::in_place_index<0>, std::move(value)) {}
    template <class F, class = std::enable_if_t<std::is_convertible_v<F, E>>>
    Result(Unexpected<F> failed) : storage_(std::in_place_index<1>, std::move(failed.error))
    {
    }

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        assert(ok());
        return std::get<0>(storage_);
    }
    const T& value() const&
    {
        assert(ok());
        return std::get<0>(storage_);
    }
    T&& value() &&
    {
        assert(ok());
        return std::get<0>(std::move(storage_));
    }
    const E& error() const
    {
        assert(!ok());
        return std::get<1>(storage_);
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    T valueOr(T fallback) const { return ok() ? std::get<0>(storage_) : std::move(fallback); }

private:
    std::variant<T, E> storage_;
};

// A Result that carries no value, only success or the failure.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <class F, class = std::enable_if_t<std::is_convertible_v<F, E>>>
    Result(Unexpected<F> failed) : storage_(std::in_place_index<1>, std::move(failed.error))
    {
    }

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const E& error() const
    {
        assert(!ok());
        return std::get<1>(storage_);
    }

private:
    std::variant<std::monostate, E> storage_;
};

} // namespace Support
