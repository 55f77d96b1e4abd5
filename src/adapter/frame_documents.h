#ifndef QOR_ADAPTER_FRAME_DOCUMENTS_H_
#define QOR_ADAPTER_FRAME_DOCUMENTS_H_

#include <cstdint>
#include <deque>
#include <map>
#include <optional>

namespace Qor {
namespace Adapter {

// Which frame of a browser each page document is in, for engines that post
// an answer to a frame (WebView2): a document is known once it has sent a
// message, and the first frame to claim its number keeps it. A frame keeps
// its latest few documents; older ones are long gone. UI thread only.
class FrameDocuments {
 public:
  static constexpr size_t kDocumentsPerFrame = 16;

  void Remember(uint64_t document, int frame);
  // The frame of `document`; none when it is not known (or no longer).
  std::optional<int> FrameOf(uint64_t document) const;
  // The frame is gone, or its page's process: so are its documents.
  void Forget(int frame);

 private:
  std::map<uint64_t, int> frame_of_document_;
  std::map<int, std::deque<uint64_t>> documents_of_frame_;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_FRAME_DOCUMENTS_H_
