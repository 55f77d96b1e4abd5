#ifndef QOR_ADAPTER_BRIDGE_DOCUMENTS_H_
#define QOR_ADAPTER_BRIDGE_DOCUMENTS_H_

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

namespace Qor {
namespace Adapter {

// The documents of a web process that got the bridge, by number, and where
// each one's answers go (`Deliver`, a script function on WebKit). The
// bridge's rules live in the page side; this only knows which documents
// exist. A document goes when it is unloaded (navigation, frame removed,
// window closed) or replaced in its frame, not while the back-forward cache
// keeps it; it hears nothing while hidden. One thread (the web process's
// main thread).
template <typename Deliver>
class BridgeDocuments {
 public:
  // A new document in `frame`: the frame's document that was showing is gone.
  uint64_t Open(uint64_t page, uint64_t frame, bool main_frame) {
    CloseWhere([frame](const Document& d) { return d.frame == frame && !d.hidden; });
    uint64_t id = next_++;
    documents_[id] = Document{page, frame, main_frame};
    return id;
  }

  void Close(uint64_t id) {
    documents_.erase(id);
    hidden_.erase(std::remove(hidden_.begin(), hidden_.end(), id), hidden_.end());
  }

  void ClosePage(uint64_t page) {
    CloseWhere([page](const Document& d) { return d.page == page; });
  }

  // The document listens (again, when it comes back from the cache).
  void Attach(uint64_t id, Deliver deliver) {
    auto found = documents_.find(id);
    if (found == documents_.end()) return;
    found->second.deliver = std::move(deliver);
    found->second.listening = true;
    found->second.hidden = false;
    hidden_.erase(std::remove(hidden_.begin(), hidden_.end(), id), hidden_.end());
  }

  // Unloaded: gone, unless the back-forward cache keeps it (persisted).
  void Detach(uint64_t id, bool persisted) {
    auto found = documents_.find(id);
    if (found == documents_.end()) return;
    if (!persisted) return Close(id);
    found->second.deliver = Deliver();
    found->second.listening = false;
    found->second.hidden = true;
    hidden_.push_back(id);
    // The cache lets documents go without telling anyone: keep a few only.
    while (hidden_.size() > kMaxHidden) Close(hidden_.front());
  }

  // A document that exists and is not hidden may send.
  bool IsLive(uint64_t id) const {
    auto found = documents_.find(id);
    return found != documents_.end() && !found->second.hidden;
  }

  // Where document `id`'s answers go; null when it does not listen.
  const Deliver* DeliveryOf(uint64_t id) const {
    auto found = documents_.find(id);
    return found != documents_.end() && found->second.listening ? &found->second.deliver : nullptr;
  }

  // Where a module's own message for `page` goes: its top document's.
  std::pair<uint64_t, const Deliver*> TopOf(uint64_t page) const {
    for (const auto& [id, d] : documents_) {
      if (d.page == page && d.main_frame && d.listening) return {id, &d.deliver};
    }
    return {0, nullptr};
  }

  size_t size() const { return documents_.size(); }

  static constexpr size_t kMaxHidden = 16;

 private:
  struct Document {
    uint64_t page = 0;
    uint64_t frame = 0;
    bool main_frame = false;
    Deliver deliver{};
    bool listening = false;
    bool hidden = false;
  };

  template <typename Match>
  void CloseWhere(Match&& matches) {
    for (auto it = documents_.begin(); it != documents_.end();) {
      uint64_t id = it->first;
      bool gone = matches(it->second);
      ++it;
      if (gone) Close(id);
    }
  }

  uint64_t next_ = 1;
  std::map<uint64_t, Document> documents_;
  std::deque<uint64_t> hidden_;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_BRIDGE_DOCUMENTS_H_
