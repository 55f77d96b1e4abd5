/*
 * Maps each document to the frame that first claimed it, and keeps a per-frame queue in arrival
 * order that caps how many documents a frame holds and tells Forget which to erase.
 */
#include "adapter/frame_documents.h"

namespace Qor {
namespace Adapter {

void FrameDocuments::Remember(uint64_t document, int frame) {
  // A document that is already known keeps its first frame and is not queued a second time.
  if (!frame_of_document_.emplace(document, frame).second) return;
  std::deque<uint64_t>& kept = documents_of_frame_[frame];
  kept.push_back(document);
  // When a 17th document arrives, the frame's oldest document is removed from both maps.
  if (kept.size() > kDocumentsPerFrame) {
    frame_of_document_.erase(kept.front());
    kept.pop_front();
  }
}

std::optional<int> FrameDocuments::FrameOf(uint64_t document) const {
  auto known = frame_of_document_.find(document);
  if (known == frame_of_document_.end()) return std::nullopt;
  return known->second;
}

void FrameDocuments::Forget(int frame) {
  auto kept = documents_of_frame_.find(frame);
  if (kept == documents_of_frame_.end()) return;
  for (uint64_t document : kept->second) frame_of_document_.erase(document);
  documents_of_frame_.erase(kept);
}

}  // namespace Adapter
}  // namespace Qor
