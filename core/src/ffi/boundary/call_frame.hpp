#pragma once
// What every exported entry does around its operation: the debug record, the
// catch of every failure, lifting arguments, lowering results and typed errors.
// The generated entries are thin calls of these helpers.
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "ffi/boundary/buffers.hpp"
#include "ffi/boundary/codec.hpp"
#include "result.hpp"
#include "xbind_abi.h"

namespace tavrin_core::ffi {

// An argument that could not be read; never a typed error.
class LiftFailure : public std::exception {
 public:
  LiftFailure(std::string_view argument, std::string_view reason)
      : text_("Failed to convert arg '" + std::string(argument) + "': " + std::string(reason)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// The debug record with the operation's name; one comparison while logging is off.
void debug_record(std::string_view operation);

// Sets code 2 with the text (and logs the caught failure at error level).
void report_internal_failure(KoreCallStatus* status, std::string_view text, bool log);

template <class E>
void report_typed_error(KoreCallStatus* status, const E& error) {
  status->code = XBIND_CALL_ERROR;
  status->error_buf = write_whole(error);
}

// Runs one entry's work; any failure becomes status code 2 and the zero result.
template <class R, class Work>
R run_entry(KoreCallStatus* status, Work&& work) noexcept {
  try {
    if constexpr (std::is_void_v<R>) {
      work();
      return;
    } else {
      return work();
    }
  } catch (const LiftFailure& failure) {
    report_internal_failure(status, failure.what(), false);
  } catch (const std::exception& failure) {
    report_internal_failure(status, failure.what(), true);
  } catch (...) {
    report_internal_failure(status, "Unknown panic!", true);
  }
  if constexpr (!std::is_void_v<R>) return R{};
}

// Argument lifting. The entry takes every buffer over before the first lift,
// so that each is released whatever happens to the arguments before it; a
// lift releases its buffer as soon as the value is read.
inline bool lift_bool(std::int8_t value, std::string_view argument) {
  if (value != 0 && value != 1) throw LiftFailure(argument, "unexpected byte for Boolean");
  return value == 1;
}

// A top-level text takes the bytes unchecked.
inline std::string lift_text(TakenBuffer& buffer) {
  const auto bytes = buffer.bytes();
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  buffer.release();
  return text;
}

template <class T>
T lift_value(TakenBuffer& buffer, std::string_view argument) {
  T value{};
  std::string reason;
  const bool read = read_whole(buffer.bytes(), value, reason);
  buffer.release();
  if (!read) throw LiftFailure(argument, reason);
  return value;
}

// A top-level byte string is not copied out: the operation reads it in place,
// and the buffer is released when the entry returns.
std::span<const std::uint8_t> lift_bytes_view(const TakenBuffer& buffer, std::string_view argument);

// Result lowering.
inline KoreBuffer lower_text(const std::string& text) { return buffer_copy_of(text); }
inline std::int8_t lower_bool(bool value) { return value ? 1 : 0; }

template <class T>
KoreBuffer lower_value(const T& value) {
  return write_whole(value);
}

// Unwraps an operation's outcome: a typed error goes to the status and the
// entry returns the zero result.
template <class R, class T, class E, class Lower>
R lower_outcome(KoreCallStatus* status, Result<T, E>&& outcome, Lower&& lower) {
  if (!outcome) {
    report_typed_error(status, outcome.error());
    return R{};
  }
  return lower(std::move(outcome).value());
}

}  // namespace tavrin_core::ffi
