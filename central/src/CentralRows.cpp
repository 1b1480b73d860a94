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

// The canonical encodings in SQL: integers little-endian in 1, 4 or 8 bytes (two's complement),
// a text as a u32 byte count and its UTF-8. The database is UTF8 (central init checks it), so
// octet_length is the UTF-8 length, and the text's bytes are its escape-format decoding with each
// backslash doubled. Every function here is IMMUTABLE and made of IMMUTABLE ones (convert_to, only
// STABLE, is not), so the planner puts their bodies, and kx_row_bytes around them, into the query
// instead of calling a function per value of each row.
constexpr const char* kEncoders = R"(
CREATE OR REPLACE FUNCTION kx_le1(v integer) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE AS $$
    SELECT set_byte('\x00'::bytea, 0, v)
$$;
CREATE OR REPLACE FUNCTION kx_le4(v bigint) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE AS $$
    SELECT substring(int8send(((v & 255) << 56) | ((v & 65280) << 40) | ((v & 16711680) << 24) |
        ((v & 4278190080) << 8)) FROM 1 FOR 4)
$$;
CREATE OR REPLACE FUNCTION kx_le8(v bigint) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE AS $$
    SELECT int8send(((v & 255) << 56) | ((v & 65280) << 40) | ((v & 16711680) << 24) |
        ((v & 4278190080) << 8) | ((v >> 8) & 4278190080) | ((v >> 24) & 16711680) |
        ((v >> 40) & 65280) | ((v >> 56) & 255))
$$;
CREATE OR REPLACE FUNCTION kx_text(t text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE AS $$
    SELECT kx_le4(octet_length(t)) || decode(replace(t, '\', '\\'), 'escape')
$$;
)";

// The column's part of the canonical bytes of the row r, through the encoder of its width: each
// byte costs the server an operation or two per row, so a byte is not swapped where none is.
std::string CanonicalSql(const RowColumn& column) {
    const std::string value = "r." + std::string(column.name);
    if (column.encoding == Encoding::Text) {
        return "kx_text(" + value + ")";
    }
    const int width = IntegerWidth(column.encoding);
    const std::string encoded = "kx_le" + std::to_string(width) + "(" + value + ")";
    // The encoders are STRICT: a NULL gives NULL, replaced by the bytes that stand for nothing.
    switch (column.absence) {
        case Absence::Never:
            return encoded;
        case Absence::Flag:
            return "coalesce('\\x01'::bytea || " + encoded + ", '\\x" +
                   std::string(2 * (1 + width), '0') + "'::bytea)";
        case Absence::Trailing:
            return "coalesce('\\x01'::bytea || " + encoded + ", ''::bytea)";
        case Absence::Zero:
            break;
    }
    return "coalesce(" + encoded + ", '\\x" + std::string(2 * width, '0') + "'::bytea)";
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
    // journal_no has no foreign key: rows arrive only through kx_ship_staged, which takes it from
    // the journal's row it holds locked, and a key checked row by row cost as much as the insert.
    std::string sql = "CREATE TABLE kx_rows (\n    journal_no integer NOT NULL,\n";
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
    return std::string(kEncoders) + R"(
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
