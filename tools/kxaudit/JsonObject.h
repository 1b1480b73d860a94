#pragma once
// A JSON object written member by member, for the answers of kxaudit that are no table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::audit {

class JsonObject {
  public:
    JsonObject& Text(std::string_view key, std::string_view value);
    JsonObject& Number(std::string_view key, int64_t value);
    JsonObject& Bool(std::string_view key, bool value);
    // A value already written as JSON: an object or an array.
    JsonObject& Json(std::string_view key, std::string_view json);

    // "{...}".
    std::string Written() const { return "{" + members_ + "}"; }

  private:
    std::string members_;
};

// "[a, b]" of values already written as JSON.
std::string JsonArray(const std::vector<std::string>& values);

}  // namespace kx::audit
