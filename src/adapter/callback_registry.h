#ifndef QOR_ADAPTER_CALLBACK_REGISTRY_H_
#define QOR_ADAPTER_CALLBACK_REGISTRY_H_

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "adapter/origin_policy.h"

namespace Qor {
namespace Adapter {

// A document that got the bridge: its page (view), frame and origin.
struct BridgeDocument {
  uint64_t page = 0;
  uint64_t frame = 0;
  bool main_frame = false;
  std::string origin;
  bool live = true;  // false while kept in the back-forward cache
};

// The page side's callbacks. A record belongs to one document and one uid
// (compared byte for byte); in a document the first registration of a uid
// wins, and a record outlives any number of answers. Records go with their
// document: when it is unloaded (navigation, frame removed, window closed),
// not while the back-forward cache keeps it. Answers never cross origins:
//  - an answer goes to the asking document's callback for its uid, else to
//    the first registered for the uid in a live document of the same origin;
//    it is dropped when the asking document is not live;
//  - a module's own message goes to the first registered for its uid in a
//    live document of the page's main origin or, unless every origin gets
//    the bridge ("*"), of an allowed origin.
// The lock is re-entrant: a callback that runs during delivery may register
// and remove callbacks. Web process main thread in practice; thread-safe.
template <typename Callable>
class CallbackRegistry {
 public:
  struct Record {
    uint64_t document = 0;
    Callable receiver{};
    Callable function{};
  };

  // A new document: one of the same frame that is still live is gone now.
  uint64_t OpenDocument(BridgeDocument document) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    CloseLiveDocumentsOf(document.frame);
    uint64_t id = next_document_++;
    documents_[id] = std::move(document);
    return id;
  }

  // A frame got a document without the bridge: its old document is gone.
  void CloseLiveDocumentsOf(uint64_t frame) {
    CloseDocumentsWhere([frame](const BridgeDocument& document) { return document.frame == frame && document.live; });
  }

  // Unloaded: gone, unless the back-forward cache keeps it (persisted).
  void HideDocument(uint64_t id, bool persisted) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto found = documents_.find(id);
    if (found == documents_.end()) return;
    if (!persisted) return CloseDocument(id);
    found->second.live = false;
    hidden_.push_back(id);
    // The cache lets documents go without telling anyone: keep a few only.
    while (hidden_.size() > kMaxHiddenDocuments) {
      uint64_t oldest = hidden_.front();
      hidden_.pop_front();
      auto old = documents_.find(oldest);
      if (old != documents_.end() && !old->second.live) CloseDocument(oldest);
    }
  }

  void ShowDocument(uint64_t id) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto found = documents_.find(id);
    if (found == documents_.end()) return;
    found->second.live = true;
    hidden_.erase(std::remove(hidden_.begin(), hidden_.end(), id), hidden_.end());
  }

  void CloseDocument(uint64_t id) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    documents_.erase(id);
    for (auto it = records_.begin(); it != records_.end();) {
      it = it->second.document == id ? records_.erase(it) : std::next(it);
    }
  }

  void ClosePage(uint64_t page) {
    CloseDocumentsWhere([page](const BridgeDocument& document) { return document.page == page; });
  }

  bool IsLive(uint64_t id) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto found = documents_.find(id);
    return found != documents_.end() && found->second.live;
  }

  // False when the document is not live or has a record for the uid already.
  bool Register(uint64_t document, const std::string& uid, Callable receiver, Callable function) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!IsLive(document) || Find(uid, [&](const Record& r) { return r.document == document; })) return false;
    records_.emplace(uid, Record{document, std::move(receiver), std::move(function)});
    return true;
  }

  void Remove(uint64_t document, const std::string& uid) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto range = records_.equal_range(uid);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.document == document) {
        records_.erase(it);
        return;
      }
    }
  }

  // Calls `invoke(record)` with a copy of the chosen record, under the lock;
  // returns what it returns, or false when no record qualifies.
  template <typename Invoke>
  bool DeliverAnswer(uint64_t asking, const std::string& uid, Invoke&& invoke) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    auto asker = documents_.find(asking);
    if (asker == documents_.end() || !asker->second.live) return false;
    const std::string origin = asker->second.origin;
    const Record* own = Find(uid, [&](const Record& r) { return r.document == asking; });
    const Record* chosen = own ? own : Find(uid, [&](const Record& r) { return IsLiveOf(r.document, origin); });
    return Call(chosen, invoke);
  }

  template <typename Invoke>
  bool DeliverPush(uint64_t page, const std::string& uid, const OriginPolicy& policy, Invoke&& invoke) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::string main_origin;
    for (const auto& [id, document] : documents_) {
      if (document.page == page && document.main_frame && document.live) main_origin = document.origin;
    }
    const Record* chosen = Find(uid, [&](const Record& r) {
      auto document = documents_.find(r.document);
      if (document == documents_.end() || !document->second.live) return false;
      const std::string& origin = document->second.origin;
      return (!main_origin.empty() && origin == main_origin) || (!policy.everyone() && policy.Allows(origin));
    });
    return Call(chosen, invoke);
  }

  size_t size() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return records_.size();
  }
  size_t documents() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return documents_.size();
  }

  static constexpr size_t kMaxHiddenDocuments = 16;

 private:
  template <typename Match>
  void CloseDocumentsWhere(Match&& matches) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    std::set<uint64_t> gone;
    for (const auto& [id, document] : documents_) {
      if (matches(document)) gone.insert(id);
    }
    for (uint64_t id : gone) CloseDocument(id);
  }

  // The first record of `uid`, in registration order, that `matches`.
  template <typename Match>
  const Record* Find(const std::string& uid, Match&& matches) const {
    auto range = records_.equal_range(uid);
    for (auto it = range.first; it != range.second; ++it) {
      if (matches(it->second)) return &it->second;
    }
    return nullptr;
  }

  bool IsLiveOf(uint64_t id, const std::string& origin) const {
    auto found = documents_.find(id);
    return found != documents_.end() && found->second.live && found->second.origin == origin;
  }

  template <typename Function>
  static bool Call(const Record* chosen, Function& invoke) {
    if (!chosen) return false;
    Record copy = *chosen;  // the callback may remove its own record
    return invoke(copy);
  }

  std::recursive_mutex lock_;
  uint64_t next_document_ = 1;
  std::map<uint64_t, BridgeDocument> documents_;
  std::deque<uint64_t> hidden_;
  std::multimap<std::string, Record> records_;  // equal uids in registration order
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_CALLBACK_REGISTRY_H_
