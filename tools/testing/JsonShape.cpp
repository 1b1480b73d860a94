/*
 * Checks that a tool's text output is exactly one JSON object, and reports the kind of each
 * top-level member. Reader walks the text with one cursor and throws std::runtime_error at the
 * first thing it rejects. JsonObjectShape turns any such throw into an empty optional.
 * IsJsonObjectWith then checks the map for the required member names.
 */
#include "JsonShape.h"

#include <cctype>
#include <stdexcept>

namespace kx::test {
namespace {

// A strict reader of RFC 8259 text that keeps only the kinds of the outer object's members.
class Reader {
  public:
    // The cursor starts at 0 and only moves forward. Each Reader is used once, for Object()
    // followed by End().
    explicit Reader(std::string_view text) : text_(text) {}

    // Nested objects come through here as well, via Value(), which throws their maps away. Only
    // the outermost call's map reaches the caller. If a key appears twice, the later value's kind
    // overwrites the earlier one.
    std::map<std::string, JsonKind> Object() {
        std::map<std::string, JsonKind> members;
        Expect('{');
        // "{}" skips the loop and gives an empty map. A trailing comma, as in {"a":1,}, is
        // rejected: String() then finds '}' where it expects '"'.
        if (Skip() != '}') {
            do {
                Skip();
                const std::string key = String();
                Skip();
                Expect(':');
                members[key] = Value();
            } while (Take(','));
        }
        Expect('}');
        return members;
    }

    // After the object only white space may follow. "{} x" throws, while "{}\n" passes.
    void End() {
        if (Skip() != '\0') {
            throw std::runtime_error("text after the value");
        }
    }

  private:
    // Returns '\0' once the text is used up, so callers test for the end and for the next
    // character with a single comparison.
    char Skip() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    // Skips white space before the comparison, so "a" , 1 and "a",1 are read alike.
    bool Take(char c) {
        if (Skip() != c) {
            return false;
        }
        ++at_;
        return true;
    }
    void Expect(char c) {
        if (!Take(c)) {
            throw std::runtime_error(std::string("expected ") + c);
        }
    }
    // Value() calls this only after Skip() has found a character at the cursor. A shorter
    // remaining text, such as "tru" at the end, compares unequal and throws.
    void Word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            throw std::runtime_error("bad literal");
        }
        at_ += word.size();
    }
    // Returns the raw characters between the quotes, with escapes left unresolved. The kind checks
    // only need them as map keys.
    std::string String() {
        Expect('"');
        std::string text;
        while (at_ < text_.size() && text_[at_] != '"') {
            const char c = text_[at_++];
            if (static_cast<unsigned char>(c) < 0x20) {
                throw std::runtime_error("control character in a string");
            }
            if (c == '\\') {
                const char escaped = at_ < text_.size() ? text_[at_++] : '\0';
                // Only the escapes JSON allows after a backslash pass. For example, \x throws.
                if (std::string_view("\"\\/bfnrtu").find(escaped) == std::string_view::npos) {
                    throw std::runtime_error("bad escape");
                }
                if (escaped == 'u') {
                    for (int i = 0; i < 4; ++i, ++at_) {
                        if (at_ >= text_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
                            throw std::runtime_error("bad \\u escape");
                        }
                    }
                }
            }
            text += c;
        }
        Expect('"');
        return text;
    }
    // Any run of digits and the characters .eE+- counts as a number; the exact syntax is not
    // checked. A lone "-" or an empty run throws. Because Value() sends every character it does
    // not recognise here, {"a":} fails at this point.
    void Number() {
        Take('-');
        const std::size_t digits = at_;
        while (at_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[at_])) ||
                std::string_view(".eE+-").find(text_[at_]) != std::string_view::npos)) {
            ++at_;
        }
        if (at_ == digits) {
            throw std::runtime_error("bad number");
        }
    }
    void Array() {
        Expect('[');
        if (Skip() != ']') {
            do {
                Value();
            } while (Take(','));
        }
        Expect(']');
    }
    // The first non-space character picks the kind. Object, array, string and literal parsing each
    // consume the whole value, so the caller's next Take(',') sees what follows it.
    JsonKind Value() {
        switch (Skip()) {
            case '{':
                Object();
                return JsonKind::Object;
            case '[':
                Array();
                return JsonKind::Array;
            case '"':
                String();
                return JsonKind::String;
            case 't':
                Word("true");
                return JsonKind::Bool;
            case 'f':
                Word("false");
                return JsonKind::Bool;
            case 'n':
                Word("null");
                return JsonKind::Null;
            default:
                Number();
                return JsonKind::Number;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// Only std::runtime_error is caught; those are the errors Reader throws on bad input.
std::optional<std::map<std::string, JsonKind>> JsonObjectShape(std::string_view text) {
    try {
        Reader reader(text);
        auto members = reader.Object();
        reader.End();
        return members;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

::testing::AssertionResult IsJsonObjectWith(std::string_view text,
                                            std::initializer_list<std::string_view> members) {
    // A failure message quotes the whole text, so a failing test shows what the tool printed.
    const auto shape = JsonObjectShape(text);
    if (!shape) {
        return ::testing::AssertionFailure() << "not one JSON object: " << text;
    }
    for (const std::string_view member : members) {
        const auto found = shape->find(std::string(member));
        if (found == shape->end()) {
            return ::testing::AssertionFailure() << "no \"" << member << "\" in " << text;
        }
        // "totals" is the only name whose kind is checked. For example, {"totals":[]} passes the
        // presence check and fails here.
        if (member == "totals" && found->second != JsonKind::Object) {
            return ::testing::AssertionFailure() << "\"totals\" is no object in " << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kx::test
