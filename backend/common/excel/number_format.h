#pragma once
// How the numbers of a workbook cell read as text: plain numbers as a spreadsheet shows them,
// and date serials, when the cell's number format is a date or time format, as dates.

#include <string>
#include <string_view>

namespace excel {

enum class DateKind {
  kNone,      // a plain number
  kDate,      // year, month and day
  kDateTime,  // date and time of day
  kTime,      // time of day only
};

// The date kind of a built-in number format id (14 to 22, 45 to 47 and the East Asian ids).
DateKind DateKindOfBuiltinFormat(int num_fmt_id);

// The date kind of a format code such as "yyyy-mm-dd" or "h:mm:ss": literal text, colours,
// locale tags and padding are ignored; y, d (or m without h and s) make a date, h and s a time.
DateKind DateKindOfFormatCode(std::string_view code);

// A number as its shortest text that reads back as the same value; whole numbers without a
// fraction or exponent ("100000", not "100000.0" or "1e+05").
std::string NumberText(double value);

// A date serial of the workbook (days since 1899-12-30, or since 1904-01-01 in the 1904 date
// system) as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"; seconds are rounded.
// Serials outside the years 1 to 9999 give the plain number text.
std::string SerialToText(double serial, DateKind kind, bool date1904);

// The text of an ISO 8601 date cell (t="d"): "YYYY-MM-DD" at midnight, else with the time.
std::string IsoDateCellText(std::string_view value);

}  // namespace excel
