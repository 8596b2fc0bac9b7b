/*
 * Fills one user record of each type, with a hash wherever the type has a password field, and
 * checks that the JSON text starts with the shared fields and carries no trace of the hash.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/dto/system/user_detail_response.h"
#include "app/dto/system/user_list_response.h"
#include "app/model/system/sys_user.h"
#include "framework/record/write_json.h"

namespace {

template <class T>
std::string WithHash() {
  T user;
  user.user_id = 7;
  user.user_name = "zhang";
  // The requires test drops this assignment for a T without a password member, so one template
  // serves both kinds of record.
  if constexpr (requires { user.password; }) user.password = "$2a$10$hash";
  return record::JsonText(user);
}

// The shared name fields lead every user answer; the hash never follows them out.
TEST(UserRecords, NoAnswerWritesThePasswordHash) {
  for (const std::string& json : {WithHash<model::SysUser>(), WithHash<dto::UserDetailResponse>(),
                                  WithHash<dto::UserListResponse>()}) {
    SCOPED_TRACE(json);
    EXPECT_EQ(json.rfind(R"({"userId":7,"userName":"zhang","nickName":"",)", 0), 0u);
    EXPECT_EQ(json.find("password"), std::string::npos);
    EXPECT_EQ(json.find("$2a$"), std::string::npos);
  }
}

}  // namespace
