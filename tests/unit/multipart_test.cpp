// The multipart reader: fields and files as a browser sends them, the forms it must refuse, and
// random bodies, which must round-trip or be refused, never read out of bounds.

#include "framework/http/multipart.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string Part(const std::string& disposition, const std::string& content,
                 const std::string& type = "") {
  std::string part = "--XyZ\r\nContent-Disposition: form-data; " + disposition + "\r\n";
  if (!type.empty()) part += "Content-Type: " + type + "\r\n";
  return part + "\r\n" + content + "\r\n";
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
  httplib::MultipartFormDataMap files;
  ASSERT_TRUE(http::ParseMultipart(body, "XyZ", files));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.find("title")->second.content, "合同");
  EXPECT_TRUE(files.find("title")->second.filename.empty());
  const auto& file = files.find("file")->second;
  EXPECT_EQ(file.filename, "a;b \"c\".xlsx");
  EXPECT_EQ(file.content_type, "application/octet-stream");
  EXPECT_EQ(file.content, file_bytes);
  EXPECT_EQ(files.find("empty")->second.content, "");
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
    httplib::MultipartFormDataMap files;
    EXPECT_FALSE(http::ParseMultipart(body, "XyZ", files));
    EXPECT_TRUE(files.empty());
  }
  httplib::MultipartFormDataMap files;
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
    httplib::MultipartFormDataMap files;
    if (content.find("\r\n--XyZ") == std::string::npos) {
      ASSERT_TRUE(http::ParseMultipart(body, "XyZ", files)) << body;
      EXPECT_EQ(files.find("f")->second.content, content);
    }
    // Cut and spliced bodies: any answer will do as long as nothing outside the body is read.
    std::string broken = body.substr(0, random() % (body.size() + 1)) + noise(random() % 20);
    (void)http::ParseMultipart(broken, "XyZ", files);
  }
}

}  // namespace
