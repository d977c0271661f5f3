#pragma once
// The coroutine library under its standard names. The browser build's C++ library (libc++ 13)
// still keeps it in <experimental/coroutine>; the names it lacks in std are brought there.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
