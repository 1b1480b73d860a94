#include "central/CentralRows.h"

#include "central/CentralDatabase.h"
#include "journal/RowColumns.h"

namespace kx {
namespace {

std::string SqlType(const RowColumn& column) {
    switch (column.encoding) {
        case Encoding::U8:
            return "smallint";
        case Encoding::I32:
            return "integer";
        case Encoding::U32:
        case Encoding::I64:
            return "bigint";
        case Encoding::Text:
            break;
    }
    return "text";
}

std::string RangeCheck(const RowColumn& column) {
    const std::string name(column.name);
    const std::string measured =
        column.encoding == Encoding::Text ? "octet_length(" + name + ")" : name;
    return "CONSTRAINT kx_rows_" + name + "_range CHECK (" + measured + " BETWEEN " +
           std::to_string(column.min) + " AND " + std::to_string(column.max) + ")";
}

// The column's part of the canonical bytes of the row r.
std::string CanonicalSql(const RowColumn& column) {
    const std::string value = "r." + std::string(column.name);
    if (column.encoding == Encoding::Text) {
        return "kx_text(" + value + ")";
    }
    const std::string width = std::to_string(IntegerWidth(column.encoding));
    switch (column.absence) {
        case Absence::Never:
            return "kx_le(" + value + ", " + width + ")";
        case Absence::Flag:
            return "kx_le((" + value + " IS NOT NULL)::integer, 1) || kx_le(coalesce(" + value +
                   ", 0), " + width + ")";
        case Absence::Trailing:  // kx_le of NULL is NULL: nothing at all
            return "coalesce('\\x01'::bytea || kx_le(" + value + ", " + width + "), ''::bytea)";
        case Absence::Zero:
            break;
    }
    return "kx_le(coalesce(" + value + ", 0), " + width + ")";
}

// COPY's text format: tab between fields, \N for NULL, backslash escapes.
class CopyLines {
  public:
    void Value(const ColumnView& value) {
        if (const auto* integer = std::get_if<int64_t>(&value)) {
            Field(std::to_string(*integer));
        } else if (const auto* text = std::get_if<std::string_view>(&value)) {
            Text(*text);
        } else {
            Field("\\N");
        }
    }
    void Bytes(std::span<const uint8_t> bytes) { Field("\\\\x" + HexText(bytes)); }
    void EndLine() {
        data_ += '\n';
        first_ = true;
    }
    std::string Take() { return std::move(data_); }

  private:
    void Text(std::string_view text) {
        std::string escaped;
        for (const char c : text) {
            switch (c) {
                case '\\':
                    escaped += "\\\\";
                    break;
                case '\t':
                    escaped += "\\t";
                    break;
                case '\n':
                    escaped += "\\n";
                    break;
                case '\r':
                    escaped += "\\r";
                    break;
                default:
                    escaped += c;
            }
        }
        Field(escaped);
    }
    void Field(const std::string& field) {
        if (!first_) {
            data_ += '\t';
        }
        data_ += field;
        first_ = false;
    }

    std::string data_;
    bool first_ = true;
};

}  // namespace

std::string CentralRowsTableSql() {
    std::string sql =
        "CREATE TABLE kx_rows (\n    journal_no integer NOT NULL REFERENCES kx_journals,\n";
    for (const RowColumn& column : RowColumns()) {
        sql += "    " + std::string(column.name) + " " + SqlType(column) +
               (column.absence == Absence::Never ? " NOT NULL " : " ") + RangeCheck(column) + ",\n";
    }
    return sql +
           "    hash bytea NOT NULL CHECK (length(hash) = 32),\n    PRIMARY KEY (journal_no, "
           "seq)\n);\n";
}

std::span<const RowColumn> ColumnsBeforePurseCounter() {
    return RowColumns().first(RowColumns().size() - 1);
}

std::string CentralRangeChecksSql() {
    std::string sql = "ALTER TABLE kx_rows";
    for (const RowColumn& column : ColumnsBeforePurseCounter()) {
        sql += (&column == RowColumns().data() ? " ADD " : ", ADD ") + RangeCheck(column);
    }
    return sql + ", ADD CONSTRAINT kx_rows_hash_range CHECK (length(hash) = 32);\n";
}

std::string CentralRangeCheckAgainSql(std::string_view column) {
    for (const RowColumn& known : RowColumns()) {
        if (known.name == column) {
            return "ALTER TABLE kx_rows DROP CONSTRAINT kx_rows_" + std::string(column) +
                   "_range, ADD " + RangeCheck(known) + ";\n";
        }
    }
    return {};
}

std::string CentralPurseCounterSql() {
    const RowColumn& column = RowColumns().back();
    return "ALTER TABLE kx_rows ADD COLUMN " + std::string(column.name) + " " + SqlType(column) +
           " " + RangeCheck(column) + ";\n" + CentralRowHashSql(RowColumns());
}

std::string CentralRowHashSql(std::span<const RowColumn> columns) {
    std::string bytes;
    for (const RowColumn& column : columns) {
        bytes += " ||\n        " + CanonicalSql(column);
    }
    return R"(
CREATE OR REPLACE FUNCTION kx_row_bytes(journal_id bytea, r kx_rows) RETURNS bytea
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT '\x01'::bytea || journal_id)" +
           bytes + R"(
$$;
CREATE OR REPLACE FUNCTION kx_row_hash(previous bytea, journal_id bytea, r kx_rows) RETURNS bytea
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sha256(previous || kx_row_bytes(journal_id, r))
$$;
)";
}

std::string CopyColumnList() {
    return "journal_no, " + CentralRowColumns("") + ", hash";
}

std::string CopyRowsData(int64_t journalNo, const std::vector<JournalRow>& rows) {
    CopyLines out;
    for (const JournalRow& row : rows) {
        out.Value(journalNo);
        for (const RowColumn& column : RowColumns()) {
            out.Value(column.get(row));
        }
        out.Bytes(row.hash);
        out.EndLine();
    }
    return out.Take();
}

std::string CentralRowColumns(const std::string& prefix) {
    std::string columns;
    for (const RowColumn& column : RowColumns()) {
        columns += (columns.empty() ? "" : ", ") + (prefix.empty() ? "" : prefix + ".") +
                   std::string(column.name);
    }
    return columns;
}

JournalRow CentralRowFrom(const std::vector<std::optional<std::string>>& fields, size_t first) {
    JournalRow row;
    size_t index = first;
    for (const RowColumn& column : RowColumns()) {
        const std::optional<std::string>& field = fields.at(index++);
        column.set(row, !field                              ? ColumnValue()
                        : column.encoding == Encoding::Text ? ColumnValue(*field)
                                                            : ColumnValue(FieldAs<int64_t>(field)));
    }
    return row;
}

}  // namespace kx
