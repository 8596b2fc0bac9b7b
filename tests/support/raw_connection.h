#pragma once
// A raw client connection to a loopback port, for what the HTTP client can't send: a head without
// its body, a body sent in pieces, malformed bytes. Reads give up after a few seconds, so a
// missing answer fails the test instead of hanging it.

#include <string>

namespace testing_support {

class RawConnection {
 public:
  // receive_buffer, when set, is the socket's receive buffer in bytes: a small one makes the
  // server's writes to it go in parts.
  explicit RawConnection(int port, int receive_buffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  // Writes what the peer takes; false when it refuses the rest (closed or reset).
  bool Send(const std::string& bytes);
  // Everything until the server closes (or the read limit passes); closed tells which.
  std::string ReadToEnd(bool* closed = nullptr);
  // Reads until text has been seen count times.
  std::string ReadUntil(const std::string& text, int count);
  // One answer: its head and the Content-Length bytes of body after it; what came when the
  // connection ended or the read limit passed first.
  std::string ReadAnswer();

 private:
  bool ReadMore();

  int fd_;
  bool connected_ = false;
  std::string pending_;  // read beyond the answers given so far
};

}  // namespace testing_support
