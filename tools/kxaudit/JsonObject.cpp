/*
 * Builds JSON text by appending "key": value pairs to one string, with ", " between them. Text,
 * Number and Bool each write their value as JSON and hand it to Json, and every call returns the
 * object so calls chain until Written wraps the members in braces.
 */
#include "JsonObject.h"

#include "OutputTable.h"

namespace kx::audit {

JsonObject& JsonObject::Json(std::string_view key, std::string_view json) {
    members_ += (members_.empty() ? "" : ", ") + JsonString(key) + ": " + std::string(json);
    return *this;
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value) {
    return Json(key, JsonString(value));
}

JsonObject& JsonObject::Number(std::string_view key, int64_t value) {
    return Json(key, std::to_string(value));
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
    return Json(key, value ? "true" : "false");
}

// text.size() is 1 only while nothing but "[" is written, so the first value gets no comma before
// it; an empty vector gives "[]".
std::string JsonArray(const std::vector<std::string>& values) {
    std::string text = "[";
    for (const std::string& value : values) {
        text += (text.size() == 1 ? "" : ", ") + value;
    }
    return text + "]";
}

}  // namespace kx::audit
