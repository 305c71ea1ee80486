#pragma once
// The parts of a document that a record's decoder reads, derived from its
// field table, for parse_strict: members of nested records by key and by
// position, plain scalars as scalars, and everything else (lists, values read
// by their own readers, hand-written records) whole.
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/record.hpp"
#include "json/strict.hpp"

namespace tavrin_core::json {

template <class T>
const Shape& shape_of();

namespace detail {

template <class T>
struct plain_inner {
  using type = T;
};
template <class T>
struct plain_inner<std::optional<T>> {
  using type = T;
};

template <class F>
const Shape* field_shape() {
  using Value = typename F::value_type;
  using Inner = typename plain_inner<Value>::type;
  static const Shape whole{};
  static const Shape scalar{.kind = Shape::Kind::Scalar};
  if constexpr (!std::is_same_v<decltype(std::declval<F>().reader), PlainReader<Value>>) {
    return &whole;  // a reader of its own may look at anything
  } else if constexpr (std::is_same_v<Inner, std::string> || std::is_arithmetic_v<Inner>) {
    return &scalar;
  } else if constexpr (FieldRecord<Inner>) {
    return &shape_of<Inner>();
  } else {
    return &whole;
  }
}

template <class T, std::size_t... I>
Shape record_shape(std::index_sequence<I...> /*indices*/) {
  Shape shape{.kind = Shape::Kind::Record};
  const auto add = [&shape](const auto& f) {
    using F = std::decay_t<decltype(f)>;
    const Shape* inner = field_shape<F>();
    shape.elements.push_back(inner);
    shape.members.emplace_back(f.key, inner);
    for (const auto alias : f.aliases) {
      if (!alias.empty()) shape.members.emplace_back(alias, inner);
    }
  };
  (add(std::get<I>(Record<T>::fields)), ...);
  return shape;
}

}  // namespace detail

template <class T>
const Shape& shape_of() {
  if constexpr (FieldRecord<T>) {
    using Indices =
        std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(Record<T>::fields)>>>;
    static const Shape shape = detail::record_shape<T>(Indices{});
    return shape;
  } else {
    static const Shape whole{};
    return whole;
  }
}

}  // namespace tavrin_core::json
