#pragma once
// One attachment row: a stored file of a contract, found by the contract's id. A copied
// contract records rows of its own that name the source's stored files.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/record/record.h"

namespace model {

struct ContractAttachment {
  int64_t id = 0;
  int64_t contract_id = 0;
  std::string file_path;  // "/upFiles/Contract/" and the file name

  static constexpr std::string_view TableName() { return "contract_attachments"; }
  static constexpr std::string_view PrimaryKey() { return "id"; }
  static constexpr record::FieldTag kFieldTags[] = {
      {.member = "id", .json = "ID"},
      {.member = "contract_id", .json = "ContractId"},
      {.member = "file_path", .json = "FilePath"},
  };
};
BOOST_DESCRIBE_STRUCT(ContractAttachment, (), (id, contract_id, file_path))

}  // namespace model
