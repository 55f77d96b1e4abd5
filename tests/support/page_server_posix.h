#ifndef QOR_TESTS_SUPPORT_PAGE_SERVER_POSIX_H_
#define QOR_TESTS_SUPPORT_PAGE_SERVER_POSIX_H_

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A server on loopback that accepts and never answers; once closed, its
// port refuses connections.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer() { Close(); }
  void Close();
  std::string Url(const std::string& path) const;
  int fd() const { return fd_; }

 private:
  int fd_;
  int port_;
};

// Serves fixed pages on loopback, one origin per server (its port). A page
// whose text starts with "redirect:" answers 302 to the address after it;
// one starting with "attachment:" is a file to save, the text after it.
// The body of every POST is kept, in arrival order.
class PageServer {
 public:
  explicit PageServer(std::map<std::string, std::string> pages);
  ~PageServer();
  std::string Url(const std::string& path) const { return socket_.Url(path); }
  std::string Origin() const { return socket_.Url(""); }
  // Pages may be added before the first request for them.
  void Add(const std::string& path, const std::string& text);
  std::vector<std::string> Posted() const;

 private:
  void Serve();
  mutable std::mutex lock_;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> posted_;
  SilentServer socket_;
  std::thread thread_;
};

}  // namespace testsupport

#endif  // QOR_TESTS_SUPPORT_PAGE_SERVER_POSIX_H_
