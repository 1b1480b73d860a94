#include "journal/RowColumns.h"

#include <array>
#include <limits>
#include <type_traits>
#include <utility>

namespace kx {
namespace {

constexpr int64_t kMaxI64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
// Year 9999: a clock gone wild, not a journal.
constexpr int64_t kMaxUtcMillis = 253402300799999;
// UTC offsets run from -12 h to +14 h; the margin takes what a zone table may yet add.
constexpr int64_t kMaxOffsetSeconds = 18 * 3600;
// Settings, card serials and a link's reason are short; a longer text is a fault, not a name.
constexpr int64_t kMaxText = 1024;

int64_t IntegerOf(const ColumnValue& value) {
    const auto* integer = std::get_if<int64_t>(&value);
    return integer ? *integer : 0;
}

std::string TakeText(ColumnValue& value) {
    auto* text = std::get_if<std::string>(&value);
    return text ? std::move(*text) : std::string();
}

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A column of the member `Member`: text, an optional integer (nothing is NULL), or an integer,
// which is NULL when 0 in a column of Absence::Zero.
template <auto Member, Absence A = Absence::Never>
RowColumn Column(std::string_view name, Encoding encoding, int64_t min, int64_t max) {
    using T = std::remove_cvref_t<decltype(std::declval<JournalRow&>().*Member)>;
    ColumnView (*get)(const JournalRow&);
    void (*set)(JournalRow&, ColumnValue);
    if constexpr (std::is_same_v<T, std::string>) {
        get = [](const JournalRow& r) { return ColumnView(std::string_view(r.*Member)); };
        set = [](JournalRow& r, ColumnValue v) { r.*Member = TakeText(v); };
    } else if constexpr (IsOptional<T>::value) {
        get = [](const JournalRow& r) {
            return r.*Member ? ColumnView(static_cast<int64_t>(*(r.*Member))) : ColumnView();
        };
        set = [](JournalRow& r, ColumnValue v) {
            const auto* integer = std::get_if<int64_t>(&v);
            r.*Member = integer ? T(static_cast<typename T::value_type>(*integer)) : T();
        };
    } else {
        get = [](const JournalRow& r) {
            const auto value = static_cast<int64_t>(r.*Member);
            return A == Absence::Zero && value == 0 ? ColumnView() : ColumnView(value);
        };
        set = [](JournalRow& r, ColumnValue v) { r.*Member = static_cast<T>(IntegerOf(v)); };
    }
    return {name, encoding, A, min, max, get, set};
}

using enum Encoding;
using enum Absence;
using R = JournalRow;

const std::array<RowColumn, 18> kColumns{{
    Column<&R::seq>("seq", I64, 1, kMaxI64),
    Column<&R::kind>("kind", U8, 1, 6),
    Column<&R::utcMillis>("utc_ms", I64, 0, kMaxUtcMillis),
    Column<&R::utcOffsetSeconds>("utc_offset_s", I32, -kMaxOffsetSeconds, kMaxOffsetSeconds),
    Column<&R::shop>("shop", Text, 0, kMaxText),
    Column<&R::counter>("counter", Text, 0, kMaxText),
    Column<&R::program>("program", Text, 0, kMaxText),
    // Links: the sealed journal's head, as HeadText; bindings: the machine's id.
    Column<&R::serial>("serial", Text, 0, kMaxText),
    // Observations: the check result; links: the reason; bindings: the installation's folder.
    Column<&R::check>("card_check", Text, 0, kMaxText),
    Column<&R::balance, Flag>("balance", U32, 0, kMaxU32),
    Column<&R::points, Flag>("points", U32, 0, kMaxU32),
    Column<&R::amount>("amount", U32, 0, kMaxU32),
    Column<&R::direction, Zero>("direction", U8, 1, 2),
    // Only outcomes and confirmations point at an intent.
    Column<&R::intentSeq, Zero>("intent_seq", I64, 1, kMaxI64),
    Column<&R::outcome, Zero>("outcome", U8, 1, 4),
    Column<&R::refusal>("refusal", U8, 0, 4),
    // Unsettled is never written.
    Column<&R::settlement, Zero>("settlement", U8, 1, 2),
    // Added with secured cards; an older journal's table gets it with the first such row.
    Column<&R::purseCounter, Trailing>("purse_counter", U32, 0, kMaxU32),
}};

}  // namespace

std::span<const RowColumn> RowColumns() {
    return kColumns;
}

std::optional<std::string> OutOfRange(const JournalRow& row) {
    for (const RowColumn& column : kColumns) {
        if (auto problem = OutOfRange(column, column.get(row))) {
            return problem;
        }
    }
    return std::nullopt;
}

ColumnView ViewOf(const ColumnValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return std::string_view(*text);
    }
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        return *integer;
    }
    return {};
}

std::optional<std::string> OutOfRange(const RowColumn& column, const ColumnView& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return column.absence == Never ? std::optional(std::string(column.name) + " is missing")
                                       : std::nullopt;
    }
    const auto* text = std::get_if<std::string_view>(&value);
    const int64_t measure = text ? static_cast<int64_t>(text->size()) : std::get<int64_t>(value);
    if (measure < column.min || measure > column.max) {
        return std::string(column.name) +
               (text ? " has " + std::to_string(measure) + " bytes, not "
                     : " " + std::to_string(measure) + " is outside ") +
               std::to_string(column.min) + " to " + std::to_string(column.max);
    }
    return std::nullopt;
}

}  // namespace kx
