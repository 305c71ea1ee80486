#pragma once
// Lists of wire records become lists of boundary records of the same length
// and order: nothing filtered, merged or re-sorted.
#include <utility>
#include <vector>

#include "ffi/cloud_records.hpp"
#include "ffi/conversation_records.hpp"
#include "ffi/message_records.hpp"
#include "ffi/scheduled_records.hpp"

namespace tavrin_core::ffi {

template <class Wire>
auto to_ffi_list(std::vector<Wire> wire) {
  std::vector<decltype(to_ffi(std::move(wire.front())))> records;
  records.reserve(wire.size());
  for (auto& element : wire) records.push_back(to_ffi(std::move(element)));
  return records;
}

}  // namespace tavrin_core::ffi
