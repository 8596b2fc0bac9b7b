// The multipart reader: fields and files as a browser sends them, the forms it must refuse, and
// random bodies, which must round-trip or be refused, never read out of bounds; a body spilled
// to a file must read exactly as the same body in memory.

#include "framework/http/multipart.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <random>
#include <string>

namespace {

std::string Part(const std::string& disposition, const std::string& content,
                 const std::string& type = "") {
  std::string part = "--XyZ\r\nContent-Disposition: form-data; " + disposition + "\r\n";
  if (!type.empty()) part += "Content-Type: " + type + "\r\n";
  return part + "\r\n" + content + "\r\n";
}

// The body written to a spilled file and read back from it, file parts' ranges read into their
// content, so the answer compares with ParseMultipart's.
bool ParseFromFile(const std::string& body, const std::string& boundary, http::FormParts& files) {
  auto fd = http::BodyFile::OpenUnnamed("");
  if (!fd.ok()) ADD_FAILURE() << fd.error();
  auto file = std::make_shared<http::BodyFile>(*fd);
  if (::write(file->fd(), body.data(), body.size()) != static_cast<ssize_t>(body.size()))
    ADD_FAILURE() << "short write";
  http::FileParts ranges;
  bool ok = http::ParseMultipartFile(file, body.size(), boundary, files, ranges);
  for (auto& [name, part] : files) {
    if (part.filename.empty()) continue;
    EXPECT_TRUE(part.content.empty()) << name;
    auto range = ranges.find(name);
    if (range == ranges.end()) {
      ADD_FAILURE() << "no range for " << name;
      continue;
    }
    EXPECT_TRUE(range->second.Read(part.content));
  }
  if (!ok) {
    EXPECT_TRUE(files.empty() && ranges.empty());
  }
  return ok;
}

// Both readers agree: the same answer and the same parts.
void ExpectSameFromFile(const std::string& body, const std::string& boundary = "XyZ") {
  http::FormParts in_memory;
  http::FormParts from_file;
  bool memory_ok = http::ParseMultipart(body, boundary, in_memory);
  ASSERT_EQ(ParseFromFile(body, boundary, from_file), memory_ok) << body.substr(0, 200);
  ASSERT_EQ(from_file.size(), in_memory.size());
  for (auto a = in_memory.begin(), b = from_file.begin(); a != in_memory.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_EQ(a->second.filename, b->second.filename);
    EXPECT_EQ(a->second.content_type, b->second.content_type);
    EXPECT_TRUE(a->second.content == b->second.content) << a->first;
  }
}

TEST(Multipart, TheBoundaryComesFromTheFormDataType) {
  EXPECT_EQ(http::MultipartBoundary("multipart/form-data; boundary=XyZ"), "XyZ");
  EXPECT_EQ(http::MultipartBoundary("Multipart/Form-Data; charset=utf-8; boundary=\"a b\""), "a b");
  EXPECT_FALSE(http::MultipartBoundary("multipart/form-data").has_value());
  EXPECT_FALSE(http::MultipartBoundary("application/x-www-form-urlencoded").has_value());
  EXPECT_FALSE(http::MultipartBoundary("multipart/form-data; boundary=" + std::string(71, 'a')));
}

TEST(Multipart, ReadsFieldsAndFiles) {
  std::string file_bytes("line one\r\n-XyZ --XyZ inside\r\n\0end", 33);
  std::string body = "preamble\r\n" + Part("name=\"title\"", "合同") +
                     Part("name=\"file\"; filename=\"a;b \\\"c\\\".xlsx\"", file_bytes,
                          "application/octet-stream") +
                     Part("name=empty", "") + "--XyZ--\r\nepilogue";
  http::FormParts files;
  ASSERT_TRUE(http::ParseMultipart(body, "XyZ", files));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.find("title")->second.content, "合同");
  EXPECT_TRUE(files.find("title")->second.filename.empty());
  const auto& file = files.find("file")->second;
  EXPECT_EQ(file.filename, "a;b \"c\".xlsx");
  EXPECT_EQ(file.content_type, "application/octet-stream");
  EXPECT_EQ(file.content, file_bytes);
  EXPECT_EQ(files.find("empty")->second.content, "");
  ExpectSameFromFile(body);
}

// The file reader searches a block at a time: delimiters and heads that straddle a block's end
// must be found as in memory.
TEST(Multipart, AFileBodyReadsAcrossBlockEnds) {
  constexpr size_t kBlock = 64 * 1024;
  for (size_t shift = 0; shift < 24; ++shift) {
    SCOPED_TRACE(shift);
    std::string prefix = Part("name=\"title\"", "x");
    std::string content(kBlock - prefix.size() - 60 + shift * 3, 'a');
    content[content.size() / 2] = '\r';
    std::string body =
        prefix + Part("name=\"file\"; filename=\"a.xlsx\"", content) +
        Part("name=\"next\"; filename=\"b.bin\"", std::string(kBlock * 2 + shift, '-')) +
        "--XyZ--\r\n";
    ExpectSameFromFile(body);
  }
}

TEST(Multipart, RefusesBrokenBodies) {
  const std::string good = Part("name=\"a\"", "1");
  const char* cases[] = {
      "",
      "no delimiter at all",
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1",         // never closed
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n1\r\n--XyZ--",  // no blank line
      "--XyZ\r\nContent-Disposition: form-data\r\n\r\n1\r\n--XyZ--",          // no name
      "--XyZjunk\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ--",
  };
  for (const char* body : cases) {
    SCOPED_TRACE(body);
    http::FormParts files;
    EXPECT_FALSE(http::ParseMultipart(body, "XyZ", files));
    EXPECT_TRUE(files.empty());
    ExpectSameFromFile(body);
  }
  http::FormParts files;
  EXPECT_TRUE(http::ParseMultipart(good + "--XyZ--", "XyZ", files));
}

TEST(Multipart, RandomBodiesRoundTripOrAreRefused) {
  std::mt19937 random(7);
  const std::string alphabet = "-XyZ\r\n\"=; abc";
  auto noise = [&](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string content = noise(random() % 40);
    std::string body = Part("name=\"f\"", content) + "--XyZ--";
    http::FormParts files;
    if (content.find("\r\n--XyZ") == std::string::npos) {
      ASSERT_TRUE(http::ParseMultipart(body, "XyZ", files)) << body;
      EXPECT_EQ(files.find("f")->second.content, content);
    }
    // Cut and spliced bodies: any answer will do as long as nothing outside the body is read.
    std::string broken = body.substr(0, random() % (body.size() + 1)) + noise(random() % 20);
    (void)http::ParseMultipart(broken, "XyZ", files);
    ExpectSameFromFile(broken);
    // The same content as an uploaded file, which the file reader keeps as a range.
    std::string file_body = Part("name=\"f\"; filename=\"n.bin\"", content) + "--XyZ--";
    ExpectSameFromFile(file_body);
    ExpectSameFromFile(file_body.substr(0, random() % (file_body.size() + 1)) +
                       noise(random() % 20));
  }
}

}  // namespace
