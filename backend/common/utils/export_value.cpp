/*
 * Turns an ExportValue into a workbook cell by visiting it with one overload for each alternative;
 * the optional form only adds the empty text for a missing value. A new alternative in ExportValue
 * needs its own overload in the visitor.
 */
#include "common/utils/export_value.h"

namespace utils {

CellValue FormatExportValue(const ExportValue& value) {
  struct Visitor {
    CellValue operator()(std::monostate) const { return std::string(); }
    CellValue operator()(bool b) const { return std::string(b ? "是" : ""); }
    CellValue operator()(int64_t i) const { return i; }
    // NaN is not 0, so it is kept as it is.
    CellValue operator()(double d) const {
      // Negative zero compares equal to 0 as well, so it also gives the empty text.
      if (d == 0) return std::string();
      return d;
    }
    CellValue operator()(const std::string& s) const { return s; }
    CellValue operator()(const datetime::Date& d) const {
      if (d.IsZero()) return std::string();
      return d.FormatDate();
    }
    CellValue operator()(const datetime::Datetime& d) const {
      if (d.IsZero()) return std::string();
      return d.FormatDatetime();
    }
    CellValue operator()(const decimal::Decimal& d) const {
      if (d.IsZero()) return std::string();
      return d.ToDouble();
    }
  };
  return std::visit(Visitor{}, value);
}

CellValue FormatExportValue(const std::optional<ExportValue>& value) {
  return value ? FormatExportValue(*value) : CellValue(std::string());
}

}  // namespace utils
