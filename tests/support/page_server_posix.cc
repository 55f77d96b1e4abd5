/*
 * Serves HTTP on loopback from its own thread. SilentServer listens on a port the system picks.
 * Serve accepts one connection at a time: it reads the head and any Content-Length body, keeps
 * POST bodies, looks up the path and writes one reply before closing. pages_ and posted_ are
 * shared with the test thread under lock_.
 */
#include "support/page_server_posix.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

SilentServer::SilentServer() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address is zeroed, so its port is 0 and the system picks a free port, which getsockname
  // reads back.
  bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listen(fd_, 64);
}

void SilentServer::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::string SilentServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

PageServer::PageServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
  thread_ = std::thread([this] { Serve(); });
}

PageServer::~PageServer() {
  // The descriptor itself is closed later by socket_'s destructor, after the join.
  shutdown(socket_.fd(), SHUT_RDWR);  // ends the accept below
  thread_.join();
}

void PageServer::Add(const std::string& path, const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  pages_[path] = text;
}

std::vector<std::string> PageServer::Posted() const {
  std::lock_guard<std::mutex> hold(lock_);
  return posted_;
}

void PageServer::Serve() {
  for (;;) {
    int client = accept(socket_.fd(), nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[4096];
    ssize_t got;
    size_t head_end;
    // Reads until the blank line that ends the head arrives or the peer stops sending. If neither
    // happens, head_end stays npos.
    while ((head_end = request.find("\r\n\r\n")) == std::string::npos &&
           (got = read(client, buffer, sizeof(buffer))) > 0)
      request.append(buffer, static_cast<size_t>(got));
    size_t length_at = request.find("Content-Length: ");
    // The number starts 16 characters after the match, the length of "Content-Length: ". A match
    // past the head lies in the body and counts as no length.
    size_t body_length = length_at == std::string::npos || length_at > head_end
                             ? 0
                             : std::strtoul(request.c_str() + length_at + 16, nullptr, 10);
    while (head_end != std::string::npos && request.size() < head_end + 4 + body_length &&
           (got = read(client, buffer, sizeof(buffer))) > 0)
      request.append(buffer, static_cast<size_t>(got));
    size_t method_end = request.find(' ');
    // For "GET /a?x=1 HTTP/1.1" this takes the text between the first two spaces, "/a?x=1", and
    // the next line cuts it to "/a".
    std::string path = request.substr(method_end + 1, request.find(' ', method_end + 1) - method_end - 1);
    path = path.substr(0, path.find('?'));
    std::string status = "200 OK", body, extra;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (request.compare(0, 5, "POST ") == 0 && head_end != std::string::npos) {
        posted_.push_back(request.substr(head_end + 4));
      }
      auto page = pages_.find(path);
      if (page == pages_.end()) {
        status = "404 Not Found";
        body = "missing";
      } else if (page->second.compare(0, 9, "redirect:") == 0) {
        status = "302 Found";
        extra = "Location: " + page->second.substr(9) + "\r\n";
      } else if (page->second.compare(0, 11, "attachment:") == 0) {
        extra = "Content-Disposition: attachment; filename=\"file.bin\"\r\n";
        body = page->second.substr(11);
      } else {
        body = page->second;
      }
    }
    std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" + extra +
                        "Access-Control-Allow-Origin: *\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body;
    // Connection: close means one reply per connection, and the socket is closed right after.
    ssize_t ignored = write(client, reply.data(), reply.size());
    (void)ignored;
    close(client);
  }
}

}  // namespace testsupport
