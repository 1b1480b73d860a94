#pragma once
// What a program reading a tool's JSON answer would get: whether the text is one well-formed JSON
// object, and the kind of each of its members.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kx::test {

enum class JsonKind { Object, Array, String, Number, Bool, Null };

// The members of the object, or nothing when the text (bar white space) is not one JSON object.
std::optional<std::map<std::string, JsonKind>> JsonObjectShape(std::string_view text);

// Whether the text is one JSON object with these members; "totals", when named, an object.
::testing::AssertionResult IsJsonObjectWith(std::string_view text,
                                            std::initializer_list<std::string_view> members);

}  // namespace kx::test
