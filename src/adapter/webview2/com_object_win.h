#ifndef QOR_ADAPTER_WEBVIEW2_COM_OBJECT_WIN_H_
#define QOR_ADAPTER_WEBVIEW2_COM_OBJECT_WIN_H_

// Small COM objects without WRL (mingw-w64 has none of its Callback/Make):
// reference counting and QueryInterface once, and the SDK's handler objects
// (IUnknown plus Invoke) made from a lambda. Every Invoke is an edge where
// COM calls us: nothing unwinds out of it.
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

#include "adapter/edge_guard.h"

namespace Qor {
namespace Adapter {

using Microsoft::WRL::ComPtr;

// One object on one chain of interfaces (each a base of the next), so one
// pointer answers every IID the class accepts.
template <typename Base>
class ComObject : public Base {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || Answers(iid)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

 protected:
  virtual ~ComObject() = default;
  virtual bool Answers(REFIID iid) const = 0;

 private:
  std::atomic<ULONG> references_{1};
};

template <typename Interface, typename... Args>
class Handler final : public ComObject<Interface> {
 public:
  template <typename Body>
  Handler(const IID& iid, const char* where, Body&& body)
      : iid_(iid), where_(where), body_(std::forward<Body>(body)) {}
  // Every event and completion of the runtime comes on the UI thread.
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return Guarded(where_, HRESULT{E_FAIL}, [&] { return UiThread::Check(where_) ? body_(args...) : E_FAIL; });
  }

 private:
  bool Answers(REFIID iid) const override { return IsEqualIID(iid, iid_); }
  IID iid_;
  const char* where_;
  std::function<HRESULT(Args...)> body_;
};

template <typename Interface, typename... Args>
Handler<Interface, Args...>* HandlerFor(HRESULT (STDMETHODCALLTYPE Interface::*)(Args...));

// A handler object of `Interface` that runs `body` (logged under `where`),
// with the caller's reference.
template <typename Interface, typename Body>
ComPtr<Interface> MakeHandler(const IID& iid, const char* where, Body&& body) {
  using Made = std::remove_pointer_t<decltype(HandlerFor(&Interface::Invoke))>;
  ComPtr<Interface> made;
  made.Attach(new Made(iid, where, std::forward<Body>(body)));
  return made;
}

// The SDK's interfaces and their IIDs share a name: ICoreWebView2Foo and IID_ICoreWebView2Foo.
#define QOR_WV2_HANDLER(Interface, where, ...) \
  ::Qor::Adapter::MakeHandler<Interface>(IID_##Interface, where, __VA_ARGS__).Get()

// Queries `from` for Interface by its IID constant (no __uuidof for the SDK's
// interfaces under GCC); null when the object does not have it.
#define QOR_WV2_QUERY(Interface, from, out) \
  ((from) ? (from)->QueryInterface(IID_##Interface, reinterpret_cast<void**>((out).ReleaseAndGetAddressOf())) : E_POINTER)

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_COM_OBJECT_WIN_H_
