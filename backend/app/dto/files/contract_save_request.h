#pragma once
// Bodies of the contract writes: create (also as a copy), update and the batch update of one
// field.

#include <string>
#include <vector>

#include "app/model/files/contract.h"
#include "framework/record/record.h"

namespace dto {

// Every key of the contract plus the number the form started from. The stored row, not
// "oldHtbh", decides where linked records follow a changed number.
struct SaveContract : model::Contract {
  std::string old_htbh;
};
BOOST_DESCRIBE_STRUCT(SaveContract, (model::Contract), (old_htbh))

// A file uploaded for this contract and not yet stored: the "url" the upload answered.
struct FileListItem {
  std::string url;
};
BOOST_DESCRIBE_STRUCT(FileListItem, (), (url))

struct CreateContractRequest : SaveContract {
  std::vector<FileListItem> file_list;
  // Stored paths of the contract being copied; update ignores them.
  std::vector<std::string> existing_attachments;
};
BOOST_DESCRIBE_STRUCT(CreateContractRequest, (SaveContract), (file_list, existing_attachments))

// Only "id", "htbh" and "htmc" of each item are used.
struct BatchUpdateContractRequest {
  std::vector<model::Contract> data;
  std::string field;
  std::string value;
};
BOOST_DESCRIBE_STRUCT(BatchUpdateContractRequest, (), (data, field, value))

}  // namespace dto
