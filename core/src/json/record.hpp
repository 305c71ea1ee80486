#pragma once
// Declarative decoding of wire records. Each record is declared once as a field
// table; one algorithm reads it from an object (members by key, aliases
// included) or from an array (elements by field order), fills defaults and
// reports the first failure as a DecodeError.
//
//   template <> struct Record<Mention> {
//     static constexpr std::string_view name = "Mention";
//     static constexpr auto fields = std::make_tuple(
//         field("user_id", &Mention::user_id, de_flexible_i64),
//         field("username", &Mention::username).or_default(),
//         field("offset", &Mention::offset).alias("pos"));
//   };
//
// A record that needs hand-written reading specialises Record<T> with
//   static Result<T, DecodeError> decode(const Json&);
// instead of `fields`.
#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/decode_error.hpp"
#include "result.hpp"

namespace tavrin_core::json {

using Json = nlohmann::json;

template <class T>
using Decoded = Result<T, DecodeError>;

template <class T>
struct Record;  // specialised per wire record

template <class T>
concept FieldRecord = requires {
  Record<T>::fields;
};
template <class T>
concept CustomRecord = requires(const Json& value) {
  { Record<T>::decode(value) } -> std::same_as<Decoded<T>>;
};
template <class T>
concept WireRecord = FieldRecord<T> || CustomRecord<T>;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

// A document the caller keeps (const Json&) is only read; one it gives up
// (Json&&) gives its texts to the records instead of having them copied.
template <class T>
Decoded<T> decode_value(const Json& value);
template <class T>
Decoded<T> decode_value(Json&& value);

namespace detail {
// J is Json (the texts may be taken) or const Json.
template <class T, class J>
Decoded<T> read_value(J& value);
template <class T, class J>
Decoded<T> read_record(J& value);
template <class T, class J>
std::optional<DecodeError> read_record_into(T& record, J& value);
}  // namespace detail

// ---- plain readers: the value must already have the field's type ----

template <std::integral T>
requires(!std::same_as<T, bool>) constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<T>) {
    switch (sizeof(T)) {
      case 1: return "i8";
      case 2: return "i16";
      case 4: return "i32";
      default: return "i64";
    }
  } else {
    switch (sizeof(T)) {
      case 1: return "u8";
      case 2: return "u16";
      case 4: return "u32";
      default: return "u64";
    }
  }
}

template <std::integral T>
requires(!std::same_as<T, bool>) Decoded<T> decode_integer(const Json& value) {
  constexpr auto expected = integer_name<T>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return fail(invalid_value(value, expected));
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (!std::in_range<T>(number)) return fail(invalid_value(value, expected));
    return static_cast<T>(number);
  }
  return fail(invalid_type(value, expected));
}

template <class T>
Decoded<T> decode_record(const Json& value);

template <class T, class J>
Decoded<T> detail::read_value(J& value) {
  constexpr bool taken = !std::is_const_v<J>;
  if constexpr (std::same_as<T, Json>) {
    if constexpr (taken)
      return std::move(value);
    else
      return value;
  } else if constexpr (std::same_as<T, std::string>) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    if constexpr (taken)
      return std::move(value.template get_ref<std::string&>());
    else
      return value.template get<std::string>();
  } else if constexpr (std::same_as<T, bool>) {
    if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
    return value.template get<bool>();
  } else if constexpr (std::integral<T>) {
    return decode_integer<T>(value);
  } else if constexpr (std::floating_point<T>) {
    if (!value.is_number()) return fail(invalid_type(value, "f64"));
    return value.template get<double>();
  } else if constexpr (is_optional<T>::value) {
    if (value.is_null()) return T{};
    auto inner = read_value<typename T::value_type>(value);
    if (!inner) return fail(std::move(inner).error());
    return T{std::move(inner).value()};
  } else if constexpr (is_vector<T>::value) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    using Item = typename T::value_type;
    T items;
    items.reserve(value.size());
    for (auto& element : value) {
      if constexpr (FieldRecord<Item>) {
        // Read in place: a large record is not moved through a result first.
        if (auto error = read_record_into(items.emplace_back(), element))
          return fail(std::move(*error));
      } else {
        auto item = read_value<Item>(element);
        if (!item) return fail(std::move(item).error());
        items.push_back(std::move(item).value());
      }
    }
    return items;
  } else {
    static_assert(WireRecord<T>, "no plain reader and no Record<T> for this type");
    return read_record<T>(value);
  }
}

template <class T>
Decoded<T> decode_value(const Json& value) {
  return detail::read_value<T>(value);
}

template <class T>
Decoded<T> decode_value(Json&& value) {
  return detail::read_value<T>(value);
}

// ---- generic lenient readers over records ----

// Null gives the empty list; one element that fails fails the field.
template <class T>
Decoded<std::vector<T>> de_vec_or_default(const Json& value) {
  if (value.is_null()) return std::vector<T>{};
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  return decode_value<std::vector<T>>(value);
}

// Any failure gives none, so a bad nested record never fails its container.
template <class T>
std::optional<T> de_lenient_opt(const Json& value) {
  if (value.is_null()) return std::nullopt;
  auto decoded = decode_record<T>(value);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

// ---- field tables ----

enum class WhenAbsent {
  Fail,     // required
  Default,  // the field's default value
  None,     // a plain optional field: stays empty
};

template <class T>
struct PlainReader;

template <class R, class T, class Reader>
struct Field {
  using record_type = R;
  using value_type = T;

  std::string_view key;
  T R::*member;
  Reader reader;
  WhenAbsent when_absent;
  std::array<std::string_view, 2> aliases{};
  T (*make_default)() = nullptr;

  // Absent (map form) or missing at the end of an array: the type's empty value.
  constexpr Field or_default() const {
    Field copy = *this;
    copy.when_absent = WhenAbsent::Default;
    return copy;
  }
  // Absent: the value `make` returns (a captureless lambda).
  constexpr Field or_default(T (*make)()) const {
    Field copy = or_default();
    copy.make_default = make;
    return copy;
  }
  // A further key that selects this field; the field given twice fails.
  constexpr Field alias(std::string_view other) const {
    Field copy = *this;
    for (auto& slot : copy.aliases) {
      if (slot.empty()) {
        slot = other;
        break;
      }
    }
    return copy;
  }

  Decoded<T> read(const Json& value) const {
    using Out = std::invoke_result_t<const Reader&, const Json&>;
    if constexpr (std::same_as<Out, Decoded<T>>) {
      return reader(value);
    } else {
      return T(reader(value));
    }
  }
  // From a document given up: a plain field takes the value's texts, and so
  // does a reader that offers `take`.
  Decoded<T> read(Json& value) const {
    if constexpr (std::same_as<Reader, PlainReader<T>>) {
      return detail::read_value<T>(value);
    } else if constexpr (requires {
                           { reader.take(value) } -> std::convertible_to<T>;
                         }) {
      return T(reader.take(value));
    } else {
      return read(std::as_const(value));
    }
  }

  T absent_value() const { return make_default ? make_default() : T{}; }
};

template <class T>
struct PlainReader {
  Decoded<T> operator()(const Json& value) const { return decode_value<T>(value); }
};

// A field read with the plain reader of its type. A plain optional field is
// none when absent; any other plain field is required.
template <class R, class T>
constexpr auto field(std::string_view key, T R::*member) {
  constexpr auto absent = is_optional<T>::value ? WhenAbsent::None : WhenAbsent::Fail;
  return Field<R, T, PlainReader<T>>{key, member, PlainReader<T>{}, absent};
}

// A field read with a lenient reader. Required unless or_default() is given,
// even when its type is optional.
template <class R, class T, class Reader>
requires std::invocable<const Reader&, const Json&>
constexpr auto field(std::string_view key, T R::*member, Reader reader) {
  return Field<R, T, Reader>{key, member, reader, WhenAbsent::Fail};
}

// ---- the decoding algorithm ----

namespace detail {

inline std::string struct_name(std::string_view name) {
  std::string text = "struct ";
  text += name;
  return text;
}

template <std::size_t I>
using Index = std::integral_constant<std::size_t, I>;

constexpr std::uint32_t key_hash(std::string_view key) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

inline constexpr std::size_t kNoField = std::numeric_limits<std::size_t>::max();

// The field each key and alias of a record selects, as an open hash table
// built at compile time: a member's key costs one hash and one comparison
// instead of a comparison with every field.
template <std::size_t Capacity>
struct KeyTable {
  static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");
  std::array<std::string_view, Capacity> keys{};
  std::array<std::size_t, Capacity> fields{};

  constexpr void insert(std::string_view key, std::size_t field) {
    if (key.empty()) throw "an empty key would read as a free slot";
    std::size_t slot = key_hash(key) & (Capacity - 1);
    while (!keys[slot].empty()) slot = (slot + 1) & (Capacity - 1);
    keys[slot] = key;
    fields[slot] = field;
  }
  // At least half the slots stay free, so the probe ends at a free one.
  constexpr std::size_t find(std::string_view key) const {
    for (std::size_t slot = key_hash(key) & (Capacity - 1);; slot = (slot + 1) & (Capacity - 1)) {
      if (keys[slot].empty()) return kNoField;
      if (keys[slot] == key) return fields[slot];
    }
  }
};

template <class F>
constexpr std::size_t key_count(const F& f) {
  std::size_t count = 1;
  for (std::size_t i = 0; i < f.aliases.size(); ++i) count += f.aliases[i].empty() ? 0 : 1;
  return count;
}

template <class R>
inline constexpr std::size_t key_entries = std::apply(
    [](const auto&... f) { return (key_count(f) + ... + std::size_t{0}); }, Record<R>::fields);

template <class R>
inline constexpr auto key_table = [] {
  KeyTable<std::bit_ceil(2 * key_entries<R>)> table;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              table.insert(f.key, index);
              for (std::size_t i = 0; i < f.aliases.size(); ++i)
                if (!f.aliases[i].empty()) table.insert(f.aliases[i], index);
              ++index;
            }(),
            ...);
      },
      Record<R>::fields);
  return table;
}();

// Calls visit(Index<I>) for each I until one returns true.
template <std::size_t... I, class Visit>
void visit_until(std::index_sequence<I...>, Visit&& visit) {
  (void)(visit(Index<I>{}) || ...);
}

// Each reads into a record of default values and gives the first failure.
template <class R, class J, class Fields, std::size_t... I>
std::optional<DecodeError> decode_map(R& record, J& object, const Fields& fields,
                                      std::index_sequence<I...> indices) {
  constexpr std::size_t count = sizeof...(I);
  std::array<bool, count> seen{};
  std::optional<DecodeError> error;

  // The members straight from the object's map: the document's own iterator
  // checks the value's type at every step.
  using Members = std::conditional_t<std::is_const_v<J>, const Json::object_t, Json::object_t>;
  auto& members = object.template get_ref<Members&>();
  for (auto it = members.begin(); it != members.end() && !error; ++it) {
    // The one field the key selects; unknown keys are ignored.
    const std::size_t selected = key_table<R>.find(it->first);
    if (selected == kNoField) continue;
    visit_until(indices, [&](auto index) {
      if (index.value != selected) return false;
      const auto& f = std::get<index.value>(fields);
      if (seen[index.value]) {
        error = duplicate_field(f.key);
        return true;
      }
      auto value = f.read(it->second);
      if (!value) {
        error = std::move(value).error();
      } else {
        record.*(f.member) = std::move(value).value();
        seen[index.value] = true;
      }
      return true;
    });
  }
  if (error) return error;

  visit_until(indices, [&](auto index) {
    const auto& f = std::get<index.value>(fields);
    if (seen[index.value]) return false;
    switch (f.when_absent) {
      case WhenAbsent::Default: record.*(f.member) = f.absent_value(); return false;
      case WhenAbsent::None: return false;
      case WhenAbsent::Fail: error = missing_field(f.key); return true;
    }
    return false;
  });
  return error;
}

template <class R, class J, class Fields, std::size_t... I>
std::optional<DecodeError> decode_array(R& record, J& array, const Fields& fields,
                                        std::string_view name, std::index_sequence<I...> indices) {
  constexpr std::size_t count = sizeof...(I);
  std::optional<DecodeError> error;
  visit_until(indices, [&](auto index) {
    const auto& f = std::get<index.value>(fields);
    if (index.value < array.size()) {
      auto value = f.read(array[index.value]);
      if (!value) {
        error = std::move(value).error();
        return true;
      }
      record.*(f.member) = std::move(value).value();
    } else if (f.when_absent == WhenAbsent::Default) {
      record.*(f.member) = f.absent_value();
    } else {
      error = array_too_short(index.value, name, count);
      return true;
    }
    return false;
  });
  if (error) return error;
  // Judged only after the fields: a bad element is reported first.
  if (array.size() > count) return array_too_long(array.size());
  return std::nullopt;
}

}  // namespace detail

template <class T, class J>
std::optional<DecodeError> detail::read_record_into(T& record, J& value) {
  static_assert(FieldRecord<T>, "Record<T> needs `fields` or `decode`");
  constexpr auto& fields = Record<T>::fields;
  using Indices = std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(fields)>>>;
  if (value.is_object()) return detail::decode_map(record, value, fields, Indices{});
  if (value.is_array())
    return detail::decode_array(record, value, fields, Record<T>::name, Indices{});
  return invalid_type(value, detail::struct_name(Record<T>::name));
}

template <class T, class J>
Decoded<T> detail::read_record(J& value) {
  if constexpr (CustomRecord<T>) {
    return Record<T>::decode(std::as_const(value));
  } else {
    T record{};
    if (auto error = read_record_into(record, value)) return fail(std::move(*error));
    return record;
  }
}

template <class T>
Decoded<T> decode_record(const Json& value) {
  return detail::read_record<T>(value);
}

// Reads a field record from a document given up (its texts are taken) into
// `record`, which holds the record's initial values; the first failure, if any.
template <FieldRecord T>
std::optional<DecodeError> decode_into(T& record, Json& value) {
  return detail::read_record_into(record, value);
}

// A kind enumeration as the server writes it: its name as a string, or a map
// with that name as its single key and null as value. Unknown names are
// `from_name`'s choice.
template <class E>
Decoded<E> decode_unit_variant(const Json& value, E (*from_name)(std::string_view)) {
  if (value.is_string()) return from_name(value.get_ref<const std::string&>());
  if (value.is_object()) {
    if (value.size() != 1) return fail(invalid_value(value, "map with a single key"));
    const auto only = value.begin();
    if (!only.value().is_null()) return fail(invalid_type(only.value(), "unit"));
    return from_name(only.key());
  }
  return fail(invalid_type(value, "string or map"));
}

// Whole-text entry: parse then decode (tests and tools; the REST path decodes
// already parsed values).
template <class T>
Decoded<T> decode_text(std::string_view text) {
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return fail(DecodeError{"invalid JSON"});
  return decode_value<T>(std::move(value));
}

}  // namespace tavrin_core::json
