#ifndef QOR_ADAPTER_WEBKIT_SIGNAL_EDGE_H_
#define QOR_ADAPTER_WEBKIT_SIGNAL_EDGE_H_

// The one way this binding connects to a GLib signal. The handler is a plain
// function (the signal's parameters, then its data); ConnectEdge runs it
// guarded and on the UI thread only: an exception is logged and `Fallback`
// returned, a call from another thread is a threading bug (UiThread::Check).
// A test finds any g_signal_connect written elsewhere.
#include <glib-object.h>

#include <tuple>
#include <type_traits>
#include <utility>

#include "adapter/edge_guard.h"

namespace Qor {
namespace Adapter {

namespace signal_edge {

// What the connection carries: where the handler is (for the log), the
// caller's data, and what frees it.
struct Bound {
  const char* where;
  gpointer data;
  GDestroyNotify destroy;
};

template <auto Handler, auto... Fallback>
struct Edge;

template <typename Result, typename... Params, Result (*Handler)(Params...), auto... Fallback>
struct Edge<Handler, Fallback...> {
  static_assert(sizeof...(Params) >= 1, "a handler takes the signal's data last");
  static_assert(sizeof...(Fallback) <= 1, "one fallback at most");

  // GLib passes the Bound as the signal's data: the handler gets the caller's.
  static Result Call(Params... params) {
    std::tuple<Params...> arguments(params...);
    auto& last = std::get<sizeof...(Params) - 1>(arguments);
    const Bound* bound = reinterpret_cast<const Bound*>(last);
    last = reinterpret_cast<std::remove_reference_t<decltype(last)>>(bound->data);
    if constexpr (std::is_void_v<Result>) {
      Guarded(bound->where, [&] {
        if (UiThread::Check(bound->where)) std::apply(Handler, arguments);
      });
    } else {
      const Result fallback = FallbackValue();
      return Guarded(bound->where, fallback, [&]() -> Result {
        return UiThread::Check(bound->where) ? std::apply(Handler, arguments) : fallback;
      });
    }
  }

  static Result FallbackValue() {
    if constexpr (sizeof...(Fallback) == 0) {
      return Result{};
    } else {
      return static_cast<Result>((Fallback, ...));
    }
  }
};

inline void Release(gpointer data, GClosure*) {
  Bound* bound = static_cast<Bound*>(data);
  if (bound->destroy) bound->destroy(bound->data);
  delete bound;
}

}  // namespace signal_edge

// Connects `Handler` to `instance`'s `signal`; `destroy` frees `data` when
// the connection goes. `Fallback`: what a handler that threw, or was called
// off the UI thread, answers (a value-initialised result without it).
template <auto Handler, auto... Fallback>
gulong ConnectEdge(gpointer instance, const char* signal, const char* where, gpointer data,
                   GDestroyNotify destroy = nullptr) {
  return g_signal_connect_data(instance, signal,
                               reinterpret_cast<GCallback>(&signal_edge::Edge<Handler, Fallback...>::Call),
                               new signal_edge::Bound{where, data, destroy}, &signal_edge::Release, GConnectFlags{});
}

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBKIT_SIGNAL_EDGE_H_
