#pragma once
// A database fault for tests: a table renamed for the life of the value, so that every statement
// on it fails as a broken read or write would.

#include <string>

namespace testing_support {

class TableAway {
 public:
  explicit TableAway(std::string table);
  TableAway(const TableAway&) = delete;
  TableAway& operator=(const TableAway&) = delete;
  ~TableAway();

 private:
  std::string table_;
};

}  // namespace testing_support
