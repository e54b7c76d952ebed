#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

// Cases of a parameterised test that carry their names, so that each test's
// name is the same in every run and says what its case is, and a failing
// case is printed by that name rather than as bytes. A case is named by a
// `name_of` function beside its struct when there is one, or else by its
// `name` member.
//
// Where the cases' structs are declared, `using named_cases::PrintTo;` lets
// GoogleTest find the printer; the suite passes `named_cases::by_name` to
// INSTANTIATE_TEST_SUITE_P.
namespace named_cases {

template <typename Case>
concept named_by_function = requires(const Case& named) {
  { name_of(named) } -> std::convertible_to<std::string>;
};

template <typename Case>
concept named_case = named_by_function<Case> || requires(const Case& named) {
  std::string(named.name);
};

template <named_case Case> std::string name_of_case(const Case& named) {
  if constexpr (named_by_function<Case>) {
    return name_of(named);
  } else {
    return std::string(named.name);
  }
}

template <named_case Case> void PrintTo(const Case& named, std::ostream* out) { *out << name_of_case(named); }

struct case_name {
  template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return name_of_case(info.param);
  }
};

inline constexpr case_name by_name{};

} // namespace named_cases
