#pragma once
// Failures as values, for every layer: a Result holds either a value or the error (its kind and
// the text that the handler answers with).

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace common {

// What failed, set once where the failure is first seen (the drivers, the readers of input), so
// that callers decide by the kind and never by the text.
enum class ErrorKind {
  kOther,
  kNotFound,      // no such row or key
  kDuplicateKey,  // a unique key already holds the value
  kUnavailable,   // the store could not be reached or stopped answering
  kBadInput,      // a value the request gave cannot be taken
};

// Which store an unavailable error is about (the answer names it).
enum class Store { kNone, kDatabase, kCache };

// The error side of a Result; its text is what reaches the client when the handler passes it on.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::kOther;
  Store store = Store::kNone;
};

inline Error MakeError(std::string message) { return Error{std::move(message)}; }
inline Error MakeError(ErrorKind kind, std::string message, Store store = Store::kNone) {
  return Error{std::move(message), kind, store};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(state_).message; }
  ErrorKind kind() const { return std::get<1>(state_).kind; }
  const Error& error_value() const { return std::get<1>(state_); }
  Error TakeError() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

// Result of an operation that yields nothing but success or an error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_->message; }
  ErrorKind kind() const { return error_->kind; }
  const Error& error_value() const { return *error_; }
  Error TakeError() && { return std::move(*error_); }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status Ok() { return Status(); }

}  // namespace common

// Propagates the error of an expression yielding a Result, from a function that returns a Result.
#define RETURN_IF_ERROR(expr)                                 \
  do {                                                        \
    auto _status = (expr);                                    \
    if (!_status.ok()) return std::move(_status).TakeError(); \
  } while (0)

// ASSIGN_OR_RETURN(auto rows, Select(...)); declares (or assigns) the value of a Result, or
// returns its error from a function that returns a Result. Expands to several statements, so it
// cannot be the body of an unbraced if.
#define ASSIGN_OR_RETURN(lhs, expr) \
  ASSIGN_OR_RETURN_IMPL_(RESULT_CONCAT_(_result_, __LINE__), lhs, expr)
#define ASSIGN_OR_RETURN_IMPL_(result, lhs, expr)         \
  auto result = (expr);                                   \
  if (!result.ok()) return std::move(result).TakeError(); \
  lhs = std::move(result).value()
#define RESULT_CONCAT_(a, b) RESULT_CONCAT_INNER_(a, b)
#define RESULT_CONCAT_INNER_(a, b) a##b
