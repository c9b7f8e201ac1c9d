#include "value_json.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

namespace velastra::tools {
namespace {

using nlohmann::json;
using store::Value;

void writeString(std::ostream& out, std::string_view text) {
    out << json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

void writeReal(std::ostream& out, double d) {
    if (std::isnan(d)) {
        out << "\"NaN\"";
    } else if (std::isinf(d)) {
        out << (d > 0 ? "\"Infinity\"" : "\"-Infinity\"");
    } else {
        // nlohmann keeps ".0" on integral doubles, so a real never reads back as a whole number.
        // Its number writer is used directly: this is the form json(d).dump() gives, without
        // building a document and a string for each number of a long list.
        char digits[64];
        const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, d);
        out.write(digits, end - digits);
    }
}

template <typename Items, typename WriteItem>
void writeArray(std::ostream& out, const Items& items, WriteItem writeItem) {
    out << '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            out << ", ";
        }
        first = false;
        writeItem(item);
    }
    out << ']';
}

// JSON object keys are strings only; any other map key is named by its own JSON text.
void writeMapKey(std::ostream& out, const Value& key) {
    if (key.isText()) {
        writeString(out, key.text());
        return;
    }
    std::ostringstream text;
    writeJson(text, key);
    writeString(out, text.str());
}

}  // namespace

void writeJson(std::ostream& out, const store::Key& key) {
    if (key.isNumber()) {
        out << key.number();
    } else {
        writeString(out, key.text());
    }
}

void writeJson(std::ostream& out, const Value& value) {
    using T = Value::Type;
    switch (value.type()) {
        case T::Null:
            out << "null";
            return;
        case T::Whole:
            out << value.whole();
            return;
        case T::Real:
            writeReal(out, value.real());
            return;
        case T::Bool:
            out << (value.boolean() ? "true" : "false");
            return;
        case T::Text:
            writeString(out, value.text());
            return;
        case T::ByteList:
            writeArray(out, value.as<store::ByteList>().items,
                       [&](std::uint8_t b) { out << static_cast<unsigned>(b); });
            return;
        case T::WholeList:
            writeArray(out, value.as<store::WholeList>().items, [&](std::int64_t n) { out << n; });
            return;
        case T::RealList:
            writeArray(out, value.as<store::RealList>().items,
                       [&](double d) { writeReal(out, d); });
            return;
        case T::BoolList:
            writeArray(out, value.as<store::BoolList>().items,
                       [&](bool b) { out << (b ? "true" : "false"); });
            return;
        case T::TextList:
            writeArray(out, value.as<store::TextList>().items,
                       [&](const std::string& s) { writeString(out, s); });
            return;
        case T::List:
            writeArray(out, value.list(), [&](const Value& item) { writeJson(out, item); });
            return;
        case T::Map: {
            out << '{';
            bool first = true;
            // Written by hand rather than through a JSON object, so that a stored map with a
            // key twice shows both entries, in their stored order.
            for (const auto& [key, item] : value.map()) {
                if (!first) {
                    out << ", ";
                }
                first = false;
                writeMapKey(out, key);
                out << ": ";
                writeJson(out, item);
            }
            out << '}';
            return;
        }
        case T::RefList: {
            const auto& refs = value.as<store::RefList>();
            out << "{\"$refs\": ";
            writeString(out, refs.box);
            out << ", \"keys\": ";
            writeArray(out, refs.keys, [&](const store::Key& key) { writeJson(out, key); });
            out << '}';
            return;
        }
        case T::DateTime: {
            const auto& dt = value.as<store::DateTime>();
            // A date-time stored without a zone is read back as local time.
            const bool utc = dt.utc && !dt.zoneless;
            out << "{\"$date\": " << dt.millis << ", \"utc\": " << (utc ? "true" : "false") << '}';
            return;
        }
        case T::BigInt:
            out << "{\"$bigint\": ";
            writeString(out, value.as<store::BigInt>().decimal);
            out << '}';
            return;
    }
}

}  // namespace velastra::tools
