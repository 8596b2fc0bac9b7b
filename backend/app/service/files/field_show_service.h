#pragma once
// The column display settings: the rows of a list, one row, and the three change bodies
// (update with retitle, restore of a title, move by one place), each meant to run inside one
// transaction that the handler opens.
//
//   auto status = dal::WithTransaction(*dal::GormDb(), [&](dal::Transaction& tx) {
//     return service::FieldShowService(tx).UpdateFieldIndex(body);
//   });

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dto/files/field_show_struct.h"
#include "framework/dal/executor.h"
#include "platform/result.h"

namespace service {

class FieldShowService {
 public:
  explicit FieldShowService(dal::Executor& db) : db_(db) {}

  // The rows of one list ordered by place; an empty name gives the rows of every list.
  common::Result<std::vector<dto::FieldShowStruct>> GetFieldShowList(std::string_view t_name);

  // The row with this id, or a zero row when there is none.
  common::Result<dto::FieldShowStruct> GetCustomFiledById(int64_t id);

  // Writes is_show, align, f_width and index_id of the row as sent, and with a new_name its
  // title; with new_name and field_name also the title of every other row of that field name,
  // in every list. An id that names no row changes nothing.
  common::Status UpdateCustomFiled(const dto::FieldShowStruct& row);

  // Sets the title of the row back to its field name; "record not found" when there is no such
  // row. An id of 0 or below changes nothing.
  common::Status RestoreCustomFieldById(int64_t id);

  // Moves a column one place: {"upType": "up"|"down", "currentColumn": {...}, and
  // "previousColumn" (up) or "nextColumn" (down)}; each row object is found by its "id" and
  // "tName". The current row shifts by one, its neighbour by one the other way.
  common::Status UpdateFieldIndex(const nlohmann::json& body);

 private:
  // index_id += change for the row of the object's "tName" and "id".
  common::Status ShiftFieldIndex(int change, const nlohmann::json& column);

  dal::Executor& db_;
};

}  // namespace service
