/*
 * Speaks to a loopback server over a plain blocking TCP socket and cuts what arrives into answers.
 * ReadMore appends to pending_, and the reading methods hand text out of it, so bytes that came
 * along with one answer can wait there for the next ReadAnswer. ReadToEnd takes what is pending
 * first and then reads the socket itself.
 */
#include "support/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_support {

RawConnection::RawConnection(int port, int receive_buffer) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{5, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  // Set before connect, because TCP settles window scaling in the handshake.
  if (receive_buffer > 0)
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
  connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
}

RawConnection::~RawConnection() { close(fd_); }

bool RawConnection::Send(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // send may take a part of the bytes, so the loop goes on from done. MSG_NOSIGNAL makes a write
    // to a closed peer return an error instead of raising SIGPIPE, which would end the test
    // binary.
    ssize_t put = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool RawConnection::ReadMore() {
  char buffer[4096];
  ssize_t got = read(fd_, buffer, sizeof(buffer));
  if (got <= 0) return false;
  pending_.append(buffer, static_cast<size_t>(got));
  return true;
}

std::string RawConnection::ReadToEnd(bool* closed) {
  std::string answer = std::move(pending_);
  pending_.clear();
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd_, buffer, sizeof(buffer))) > 0) answer.append(buffer, got);
  // read gives 0 at an orderly close and -1 on a timeout or reset.
  if (closed) *closed = got == 0;
  return answer;
}

std::string RawConnection::ReadUntil(const std::string& text, int count) {
  // Counts over the whole of pending_ again after each read, so a text split between two reads is
  // still found.
  auto seen = [&] {
    int found = 0;
    for (size_t pos = pending_.find(text); pos != std::string::npos;
         pos = pending_.find(text, pos + 1))
      ++found;
    return found;
  };
  while (seen() < count && ReadMore()) {
  }
  return std::move(pending_);
}

std::string RawConnection::ReadAnswer() {
  size_t head_end;
  while ((head_end = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!ReadMore()) return std::move(pending_);
  // With the head "HTTP/1.1 200 OK" and "Content-Length: 2", the blank line is found at 34,
  // head_end becomes 38 and the answer is the first 40 bytes. Without a Content-Length the answer
  // ends with its head.
  head_end += 4;
  size_t length = 0;
  for (size_t line = pending_.find("\r\n") + 2; line < head_end;) {
    size_t next = pending_.find("\r\n", line);
    constexpr char kLength[] = "Content-Length:";
    if (strncasecmp(pending_.c_str() + line, kLength, sizeof(kLength) - 1) == 0)
      length = std::strtoul(pending_.c_str() + line + sizeof(kLength) - 1, nullptr, 10);
    line = next + 2;
  }
  while (pending_.size() < head_end + length)
    if (!ReadMore()) return std::move(pending_);
  std::string answer = pending_.substr(0, head_end + length);
  pending_.erase(0, head_end + length);
  return answer;
}

}  // namespace testing_support
