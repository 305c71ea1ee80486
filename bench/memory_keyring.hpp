#pragma once
// The secure chat's secret store as a map in memory, for benchmarks: the
// desktop's store is a D-Bus daemon whose latency belongs to the machine,
// not to this code.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "secure/e2e_ablage.hpp"

namespace tavrin_bench {

inline std::shared_ptr<tavrin_app::e2e::Schluesselbund> speicherBund() {
  namespace keychain = tavrin_app::keychain;
  auto werte = std::make_shared<std::map<std::string, std::string, std::less<>>>();
  auto b = std::make_shared<tavrin_app::e2e::Schluesselbund>();
  b->lies = [werte](std::string_view key) -> keychain::Lesung {
    const auto it = werte->find(key);
    if (it == werte->end()) return keychain::Fehlt{};
    return keychain::Wert{it->second};
  };
  b->set = [werte](std::string_view value, std::string_view key) {
    (*werte)[std::string(key)] = std::string(value);
    return true;
  };
  b->auskunft = [werte](std::string_view key) {
    return werte->contains(key) ? keychain::Auskunft::vorhanden : keychain::Auskunft::fehlt;
  };
  b->legeAnWennFrei = [werte](std::string_view value, std::string_view key) {
    return werte->emplace(std::string(key), std::string(value)).second;
  };
  b->kontenMitPraefix = [werte](std::string_view prefix) {
    std::vector<std::string> konten;
    for (const auto& [key, value] : *werte)
      if (key.starts_with(prefix)) konten.push_back(key);
    return std::optional(konten);
  };
  return b;
}

}  // namespace tavrin_bench
