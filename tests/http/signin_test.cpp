// The captcha, sign-in and sign-out routes, through real requests to the running API.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/system/record_defaults.h"
#include "app/model/system/sys_user.h"
#include "common/types/redis_key.h"
#include "framework/dal/crud.h"
#include "framework/dal/gorm.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "framework/text/base64.h"
#include "support/api_test_support.h"

namespace {

using testing_support::ApiAnswer;
using testing_support::ApiClient;
using testing_support::CreateRole;
using testing_support::CreateUser;
using testing_support::UniqueName;

// One test also stores this very text in the password column, so there the right password and the
// stored text are equal.
constexpr const char* kPassword = "pass-1234";

// The pair a sign-in must present: id travels as "uuid" and answer as "code". Tests also fill it
// by hand to send pairs that must fail.
struct IssuedCaptcha {
  std::string id;
  std::string answer;
};

// Asks the API for a captcha, then reads its answer from Redis under the returned id instead of
// from the picture. The test and the API must therefore use the same Redis.
IssuedCaptcha NewCaptcha(ApiClient& client) {
  ApiAnswer answer = client.Get("/captchaImage");
  EXPECT_EQ(answer.code(), 200);
  IssuedCaptcha captcha;
  captcha.id = answer.json.value("uuid", "");
  auto stored = dal::RedisDb()->Get(types::CaptchaCodeKey() + captcha.id);
  // With no stored code the answer stays empty, and the failure shows up later as a refused
  // captcha.
  if (stored.ok()) captcha.answer = *stored;
  return captcha;
}

// Sends the captcha exactly as given, so a caller can reuse, alter or invent one.
ApiAnswer PostLogin(ApiClient& client, const std::string& user, const std::string& password,
                    const IssuedCaptcha& captcha, const httplib::Headers& headers = {}) {
  nlohmann::json body = {
      {"username", user}, {"password", password}, {"code", captcha.answer}, {"uuid", captcha.id}};
  return client.Send("POST", "/login", body.dump(), "application/json", headers);
}

// Fetches a new captcha for each call, since one serves a single attempt. What comes back then
// depends on the name and password, not on the captcha.
ApiAnswer Login(ApiClient& client, const std::string& user, const std::string& password,
                const httplib::Headers& headers = {}) {
  return PostLogin(client, user, password, NewCaptcha(client), headers);
}

// The sign-in id inside a token's payload.
std::string TokenUuid(const std::string& token) {
  // The payload lies between the first two dots. For "aa.bbb.cc", first is 2 and second is 6, so
  // substr(3, 3) gives "bbb". The signature is not checked here.
  size_t first = token.find('.');
  size_t second = token.find('.', first + 1);
  auto payload = text::Base64UrlDecode(token.substr(first + 1, second - first - 1));
  if (!payload) return "";
  return nlohmann::json::parse(*payload).value("uuid", "");
}

// The sign-in record is stored under the id carried in the token, not under the token itself.
std::string RecordKey(const std::string& token) { return types::UserTokenKey() + TokenUuid(token); }

// A missing key reads as 0, the same as a stored "0". A test that needs to know the key is gone
// must look for the key itself.
int64_t FailedCount(const std::string& user) {
  auto text = dal::RedisDb()->Get(types::LoginPasswordErrorKey() + user);
  return text.ok() ? std::stoll(*text) : 0;
}

// True for one grant or several, so a check for duplicates needs its own count. A query that fails
// reads as no grant.
bool HasGrant(int64_t role_id, int64_t menu_id) {
  auto count = dal::SelectInt(
      *dal::GormDb(), "SELECT COUNT(*) FROM sys_role_menu WHERE role_id = ? AND menu_id = ?",
      dal::MakeArgs(role_id, menu_id));
  return count.ok() && *count > 0;
}

// gtest builds a new fixture for each test, so a token set on client_ in one test does not reach
// the next.
class SignIn : public ::testing::Test {
 protected:
  ApiClient client_;
};

// ---- captcha ----

struct PngReader {
  // Borrowed: the string must outlive the reader.
  const std::string* bytes;
  size_t at = 0;
};

// Cairo calls this again and again, asking for the next length bytes, and has no way to accept
// fewer. The reader's position carries over between calls.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  // A short read is an error, not a partial copy: with 10 bytes in all and at = 8, a request for 4
  // fails because 12 > 10.
  if (reader->at + length > reader->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(reader->bytes->data() + reader->at, length, data);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

TEST_F(SignIn, CaptchaIsA120By50PngWithSeveralColours) {
  ApiAnswer answer = client_.Get("/captchaImage");
  ASSERT_EQ(answer.code(), 200);
  EXPECT_EQ(answer.msg(), "成功");
  EXPECT_EQ(answer.json["captchaEnabled"], true);
  std::string id = answer.json["uuid"];
  EXPECT_EQ(id.size(), 20u);
  // The cast matters because isalnum is undefined for a negative char.
  for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
  std::string img = answer.json["img"];
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(img.rfind("data:", 0), std::string::npos) << "no data-URL prefix";

  auto stored = dal::RedisDb()->Get(types::CaptchaCodeKey() + id);
  ASSERT_TRUE(stored.ok());
  ASSERT_EQ(stored->size(), 4u);
  for (char c : *stored) EXPECT_TRUE(c >= '0' && c <= '9');
  // Read just after issue, the remaining life must lie in 1 to 300 seconds. Redis reports a key
  // without expiry as -1, which fails the lower bound.
  auto ttl = dal::RedisDb()->Ttl(types::CaptchaCodeKey() + id);
  ASSERT_TRUE(ttl.ok());
  EXPECT_GT(*ttl, 0);
  EXPECT_LE(*ttl, 300);

  auto png = text::Base64Decode(img);
  ASSERT_TRUE(png.has_value());
  // The reader points into png, which has to stay alive until cairo has finished reading.
  PngReader reader{&*png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  // Cairo reports a failed decode through the surface's status, so this comes before any use of
  // size or pixels.
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(surface), 120);
  EXPECT_EQ(cairo_image_surface_get_height(surface), 50);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // The mask drops the top byte, which holds alpha or nothing, so that only the colour is
  // compared. The top left pixel serves as the reference.
  uint32_t first = *reinterpret_cast<const uint32_t*>(data) & 0xffffff;
  // The picture has 120 * 50 = 6000 pixels, so the 300 asked for below is 5 percent of them.
  int differing = 0;
  // Rows are stepped by stride because cairo may pad them. With a stride of 480, the pixel at x =
  // 3, y = 2 starts at byte 2 * 480 + 3 * 4 = 972.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 120; ++x)
      if ((*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff) != first)
        ++differing;
  // The pixels belong to the surface, so it is released only after the last read.
  cairo_surface_destroy(surface);
  // Four digits cover a good share of the picture.
  EXPECT_GT(differing, 300);
}

// ---- refusals before the password ----

TEST_F(SignIn, CaptchaFailuresAreReportedBeforeAnythingAboutTheUser) {
  std::string user = UniqueName("cap");
  ASSERT_GT(CreateUser(user, kPassword), 0);
  IssuedCaptcha lapsed = NewCaptcha(client_);
  // Deleting the key gives the state of an expired captcha without the wait: the id and answer
  // were right, but nothing is stored.
  ASSERT_TRUE(dal::RedisDb()->Del({types::CaptchaCodeKey() + lapsed.id}).ok());
  // Issued only for its answer, which one case sends without the id.
  IssuedCaptcha good = NewCaptcha(client_);

  struct Case {
    const char* name;
    std::string user;
    IssuedCaptcha captcha;
  };
  // Real answers are digits, so "abcd" and "x" cannot be right by chance. The never-issued case
  // sends an empty answer, because a missing stored code must not count as equal to it. The
  // unknown user must get the captcha message too, which shows that the captcha is checked first.
  const Case cases[] = {
      {"wrong answer", user, {NewCaptcha(client_).id, "abcd"}},
      {"never issued, empty answer", user, {"nosuchcaptchaid00000", ""}},
      {"no id", user, {"", good.answer}},
      {"lapsed", user, lapsed},
      {"wrong answer for an unknown user", "no-such-user-" + user, {NewCaptcha(client_).id, "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAnswer answer = PostLogin(client_, c.user, kPassword, c.captcha);
    // The refusal is in the body's code; the HTTP status stays 200.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), "验证码错误");
  }
  // A refused captcha must not count towards the lock-out.
  EXPECT_EQ(FailedCount(user), 0);
}

TEST_F(SignIn, EachCaptchaServesOneAttempt) {
  std::string user = UniqueName("once");
  ASSERT_GT(CreateUser(user, kPassword), 0);

  IssuedCaptcha captcha = NewCaptcha(client_);
  IssuedCaptcha wrong = captcha;
  // Picks a well-formed answer that surely differs: "0000" becomes "1111", and anything else, such
  // as "4821", becomes "0000".
  wrong.answer = captcha.answer == "0000" ? "1111" : "0000";
  EXPECT_EQ(PostLogin(client_, user, kPassword, wrong).msg(), "验证码错误");
  // The wrong attempt used it up: the right answer no longer passes.
  EXPECT_EQ(PostLogin(client_, user, kPassword, captcha).msg(), "验证码错误");

  // Blanks around the answer are ignored: "4821" is sent as "  4821 " and passes. The repeat then
  // shows that success uses up a captcha just as failure does.
  IssuedCaptcha padded = NewCaptcha(client_);
  padded.answer = "  " + padded.answer + " ";
  EXPECT_EQ(PostLogin(client_, user, kPassword, padded).code(), 200);
  EXPECT_EQ(PostLogin(client_, user, kPassword, padded).msg(), "验证码错误");
}

TEST_F(SignIn, UnknownOrDisabledUsersAreRefused) {
  std::string disabled = UniqueName("off");
  ASSERT_GT(CreateUser(disabled, kPassword, {}, "1"), 0);
  // A disabled, an unknown and an empty name must all get the same message. The password sent is
  // the disabled user's right one, so the refusal comes from the account's status.
  const std::string cases[] = {disabled, "no-such-" + disabled, ""};
  for (const auto& user : cases) {
    SCOPED_TRACE(user);
    ApiAnswer answer = Login(client_, user, kPassword);
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), "用户不存在或被禁用");
  }
  // A disabled user's wrong password is not counted.
  EXPECT_EQ(Login(client_, disabled, "wrong").msg(), "用户不存在或被禁用");
  EXPECT_EQ(FailedCount(disabled), 0);
}

TEST_F(SignIn, UnreadableBodyAnswers400) {
  // The last two are valid JSON of the wrong shape: an array instead of an object, and a number
  // where the name should be text.
  const std::string bodies[] = {"not json", "", "[1,2]", R"({"username": 5})"};
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    ApiAnswer answer = client_.Send("POST", "/login", body, "application/json");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.code(), 400);
    EXPECT_FALSE(answer.msg().empty());
  }
}

// ---- passwords and the lock-out ----

TEST_F(SignIn, WrongPasswordsLockTheNameUntilUnlocked) {
  std::string user = UniqueName("lock");
  ASSERT_GT(CreateUser(user, kPassword), 0);
  // The fifth failure still gets the plain wrong-password message; the lock shows from the sixth
  // attempt on.
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    ApiAnswer answer = Login(client_, user, "wrong-password");
    EXPECT_EQ(answer.code(), 500);
    EXPECT_EQ(answer.msg(), "密码错误");
    EXPECT_EQ(FailedCount(user), i);
  }
  // 600 seconds are the ten minutes named in the lock message.
  auto ttl = dal::RedisDb()->Ttl(types::LoginPasswordErrorKey() + user);
  ASSERT_TRUE(ttl.ok());
  EXPECT_GT(*ttl, 0);
  EXPECT_LE(*ttl, 600);

  // Locked: even the right password is refused, and the count stays.
  for (const char* password : {kPassword, "wrong-password"}) {
    SCOPED_TRACE(password);
    // The captcha is new each time, so the lock is what refuses both passwords.
    ApiAnswer locked = Login(client_, user, password);
    EXPECT_EQ(locked.code(), 500);
    EXPECT_EQ(locked.msg(), "密码错误次数超过限制，请10分钟后重试");
    EXPECT_EQ(FailedCount(user), 5);
  }

  // The admin signs in on a separate client, so client_ does not take on the admin's token.
  ApiClient admin;
  ASSERT_FALSE(admin.LoginAsAdmin().empty());
  EXPECT_EQ(admin.Get("/system/logininfor/unlock/" + user).code(), 200);
  // Unlocking clears the count at once, and the next sign-in passes without waiting for the key to
  // expire.
  EXPECT_EQ(FailedCount(user), 0);
  EXPECT_EQ(Login(client_, user, kPassword).code(), 200);
}

TEST_F(SignIn, SuccessForgetsEarlierFailures) {
  std::string user = UniqueName("forget");
  ASSERT_GT(CreateUser(user, kPassword), 0);
  EXPECT_EQ(Login(client_, user, "nope").msg(), "密码错误");
  EXPECT_EQ(Login(client_, user, "nope").msg(), "密码错误");
  // Two failures stay below the limit of five, so the right password is still accepted next.
  EXPECT_EQ(FailedCount(user), 2);
  EXPECT_EQ(Login(client_, user, kPassword).code(), 200);
  EXPECT_FALSE(dal::RedisDb()->Get(types::LoginPasswordErrorKey() + user).ok());
}

TEST_F(SignIn, PasswordsBeyond72BytesNeverMatchTheirPrefix) {
  std::string user = UniqueName("long");
  // bcrypt uses at most 72 bytes of a password. A check that merely cut its input would accept the
  // 77-byte one below, so longer input must be refused, while exactly 72 bytes still pass.
  std::string seventy_two(72, 'p');
  ASSERT_GT(CreateUser(user, seventy_two), 0);
  EXPECT_EQ(Login(client_, user, seventy_two + "extra").msg(), "密码错误");
  EXPECT_EQ(Login(client_, user, seventy_two).code(), 200);
}

TEST_F(SignIn, StoredTextThatIsNoBcryptHashNeverSignsIn) {
  std::string user = UniqueName("bang");
  int64_t id = CreateUser(user, kPassword);
  ASSERT_GT(id, 0);
  for (const char* stored : {"!", "", "pass-1234"}) {
    SCOPED_TRACE(stored);
    // Each round fails twice. Without this reset the third round would make failures five and six,
    // and the sixth would get the lock message instead.
    ASSERT_TRUE(dal::RedisDb()->Del({types::LoginPasswordErrorKey() + user}).ok());
    // Written straight to the column, so the text is stored as it stands and not hashed.
    ASSERT_TRUE(dal::UpdateColumns<model::SysUser>(*dal::GormDb(),
                                                   {{"password", record::SqlValue(stored)}},
                                                   "user_id = ?", dal::MakeArgs(id))
                    .ok());
    // Sending the stored text itself must fail, or the column would be compared as plain text. In
    // the last round both attempts send the same password.
    EXPECT_EQ(Login(client_, user, stored).msg(), "密码错误");
    EXPECT_EQ(Login(client_, user, kPassword).msg(), "密码错误");
  }
}

// ---- success ----

TEST_F(SignIn, SuccessGivesATokenThatOpensSignedInRoutes) {
  std::string user = UniqueName("ok");
  int64_t id = CreateUser(user, kPassword);
  ASSERT_GT(id, 0);
  // Of the two forwarded addresses, the first is the one expected in the record and in the user
  // row.
  ApiAnswer answer =
      Login(client_, user, kPassword, {{"X-Forwarded-For", "203.0.113.9, 10.0.0.1"}});
  ASSERT_EQ(answer.code(), 200);
  EXPECT_EQ(answer.msg(), "成功");
  std::string token = answer.json["token"];
  client_.SetToken(token);
  EXPECT_EQ(client_.Get("/getInfo").code(), 200);

  // The sign-in record: the user part without the hash, and a 30-minute life.
  auto stored = dal::RedisDb()->Get(RecordKey(token));
  ASSERT_TRUE(stored.ok());
  // ordered_json keeps the fields in the order they were written, where plain json would sort them
  // by name and spoil the comparison of keys.
  nlohmann::ordered_json record = nlohmann::ordered_json::parse(*stored);
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  // The list is exact, so an added, dropped or moved field fails the test.
  EXPECT_EQ(keys, (std::vector<std::string>{"userId", "userName", "nickName", "status", "ipaddr",
                                            "os", "browser", "expireTime"}));
  EXPECT_EQ(record["userId"], id);
  EXPECT_EQ(record["userName"], user);
  EXPECT_EQ(record["status"], "0");
  EXPECT_EQ(record["ipaddr"], "203.0.113.9");
  // bcrypt hashes can begin with this prefix; the whole text is searched, whatever field it might
  // sit in.
  EXPECT_EQ(stored->find("$2a$"), std::string::npos);
  auto expires = datetime::Datetime::Parse(record["expireTime"].get<std::string>());
  ASSERT_TRUE(expires.ok());
  // Measured after the sign-in, so at most 30 minutes are left; the minute below that allows for a
  // slow run.
  auto left = expires->Sub(datetime::Datetime::Now());
  EXPECT_GT(left, std::chrono::minutes(29));
  EXPECT_LE(left, std::chrono::minutes(30));
  // The Redis key must expire in step with the time written inside the record.
  auto ttl = dal::RedisDb()->Ttl(RecordKey(token));
  ASSERT_TRUE(ttl.ok());
  EXPECT_GT(*ttl, 29 * 60);
  EXPECT_LE(*ttl, 30 * 60);

  // The user row notes the sign-in.
  auto row = dal::FindByKey<model::SysUser>(*dal::GormDb(), id);
  ASSERT_TRUE(row.ok());
  EXPECT_EQ(row->login_ip, "203.0.113.9");
  EXPECT_FALSE(row->login_date.IsZero());
}

TEST_F(SignIn, RecordNamesTheClientFromItsUserAgent) {
  std::string user = UniqueName("ua");
  ASSERT_GT(CreateUser(user, kPassword), 0);
  struct Case {
    const char* agent;
    const char* os;
    const char* browser;
  };
  // These agents name several browsers at once, so the order of matching matters: Edge's also
  // holds Chrome and Safari, and Chrome's also holds Safari. The iPhone counts as Mac OS and the
  // OPR agent as Chrome. An agent with no known name gives 未知 for both.
  const Case cases[] = {
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0 Safari/537.36",
       "Windows", "Chrome"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
       "Gecko) Version/17.1 Mobile/15E148 Safari/604.1",
       "Mac OS", "Safari"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 "
       "Safari/537.36 OPR/106.0",
       "Linux", "Chrome"},
      {"Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/120.0 Safari/537.36 Edg/120.0",
       "Windows", "Edge"},
      {"Mozilla/5.0 (Android 13; Mobile; rv:121.0) Gecko/121.0 Firefox/121.0", "Android",
       "Firefox"},
      {"curl/8.0", "未知", "未知"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agent);
    ApiAnswer answer = Login(client_, user, kPassword, {{"User-Agent", c.agent}});
    ASSERT_EQ(answer.code(), 200);
    auto stored = dal::RedisDb()->Get(RecordKey(answer.json["token"]));
    ASSERT_TRUE(stored.ok());
    auto record = nlohmann::json::parse(*stored);
    EXPECT_EQ(record["os"], c.os);
    EXPECT_EQ(record["browser"], c.browser);
  }
}

TEST_F(SignIn, SuccessGrantsTheInboxAndWithdrawsMenu102) {
  // Looked up by name, taking the lowest id if several menus share it.
  auto inbox = dal::SelectInt(*dal::GormDb(),
                              "SELECT menu_id FROM sys_menu WHERE menu_name = ? ORDER BY menu_id "
                              "LIMIT 1",
                              dal::MakeArgs(std::string("我的消息")));
  ASSERT_TRUE(inbox.ok());
  ASSERT_GT(*inbox, 0);
  // Three roles start with menu 102: one enabled and one disabled, both given to the user, and one
  // the user does not have.
  int64_t with_102 = CreateRole(UniqueName("r102"), {102});
  int64_t disabled = CreateRole(UniqueName("roff"), {102}, "1");
  int64_t unrelated = CreateRole(UniqueName("rother"), {102});
  std::string user = UniqueName("grant");
  ASSERT_GT(CreateUser(user, kPassword, {with_102, disabled}), 0);

  ASSERT_EQ(Login(client_, user, kPassword).code(), 200);
  // The disabled role is changed as well, so its status plays no part.
  for (int64_t role : {with_102, disabled}) {
    SCOPED_TRACE(role);
    EXPECT_TRUE(HasGrant(role, *inbox));
    EXPECT_FALSE(HasGrant(role, 102));
  }
  // Roles the user does not hold must stay as they were.
  EXPECT_TRUE(HasGrant(unrelated, 102));
  EXPECT_FALSE(HasGrant(unrelated, *inbox));

  // A second sign-in adds no second grant.
  ASSERT_EQ(Login(client_, user, kPassword).code(), 200);
  // Counts the rows because HasGrant would also be true for two.
  auto grants = dal::SelectInt(
      *dal::GormDb(), "SELECT COUNT(*) FROM sys_role_menu WHERE role_id = ? AND menu_id = ?",
      dal::MakeArgs(with_102, *inbox));
  ASSERT_TRUE(grants.ok());
  EXPECT_EQ(*grants, 1);
}

// ---- sign-out ----

TEST_F(SignIn, LogoutEndsTheSignIn) {
  std::string user = UniqueName("out");
  ASSERT_GT(CreateUser(user, kPassword), 0);
  ASSERT_FALSE(client_.Login(user, kPassword).empty());
  // Taken while signed in, so the same record can be looked for after sign-out.
  std::string key = RecordKey(client_.token());
  ASSERT_TRUE(dal::RedisDb()->Get(key).ok());

  ApiAnswer out = client_.PostJson("/logout", nlohmann::json::object());
  EXPECT_EQ(out.code(), 200);
  EXPECT_EQ(out.msg(), "成功");
  // Sign-out removes the record itself, and the client that held the token is then refused.
  EXPECT_FALSE(dal::RedisDb()->Get(key).ok());
  ApiAnswer after = client_.Get("/getInfo");
  EXPECT_EQ(after.code(), 401);
  EXPECT_EQ(after.msg(), "未登录");
  // Signing out again is refused by the sign-in check.
  EXPECT_EQ(client_.PostJson("/logout", nlohmann::json::object()).code(), 401);
}

TEST_F(SignIn, EverySignInHasItsOwnRecord) {
  std::string user = UniqueName("twice");
  ASSERT_GT(CreateUser(user, kPassword), 0);
  // Two clients hold separate tokens for one user, so ending the first sign-in must leave the
  // second working.
  ApiClient first;
  ApiClient second;
  ASSERT_FALSE(first.Login(user, kPassword).empty());
  ASSERT_FALSE(second.Login(user, kPassword).empty());
  EXPECT_NE(TokenUuid(first.token()), TokenUuid(second.token()));
  EXPECT_EQ(first.PostJson("/logout", nlohmann::json::object()).code(), 200);
  EXPECT_EQ(first.Get("/getInfo").code(), 401);
  EXPECT_EQ(second.Get("/getInfo").code(), 200);
}

}  // namespace
