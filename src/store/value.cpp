/*
 * Implements the ordered map and the conversions of a stored value to numbers and text. Map
 * lookups scan the entries in order, so their cost grows with the size of the map, and the order
 * itself is part of a map's identity. The conversions branch on the kind held and give a fallback
 * instead of throwing when the kind does not fit.
 */
#include "value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velastra::store {

// Goes through set, so a repeated key keeps its first position and takes its last value.
Map::Map(std::initializer_list<Entry> entries) {
    _entries.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        set(key, value);
    }
}

// The pointer leads into the entry vector: adding or removing entries can invalidate it. Keys that
// are not texts are passed over.
const Value* Map::get(std::string_view field) const {
    for (const auto& [key, value] : _entries) {
        if (key.isText() && key.text() == field) {
            return &value;
        }
    }
    return nullptr;
}

Value* Map::get(std::string_view field) {
    return const_cast<Value*>(static_cast<const Map*>(this)->get(field));
}

void Map::set(std::string_view field, Value value) {
    if (Value* existing = get(field)) {
        *existing = std::move(value);
        return;
    }
    _entries.emplace_back(Value(field), std::move(value));
}

void Map::set(const char* field, Value value) {
    set(std::string_view(field), std::move(value));
}

void Map::set(const std::string& field, Value value) {
    set(std::string_view(field), std::move(value));
}

void Map::set(Value key, Value value) {
    for (auto& entry : _entries) {
        // Keys match only within one kind: the whole number 1 and the real 1.0 are two keys.
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.emplace_back(std::move(key), std::move(value));
}

bool Map::remove(std::string_view field) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->first.isText() && it->first.text() == field) {
            _entries.erase(it);
            return true;
        }
    }
    return false;
}

// The caller answers for unique keys: with a duplicate, get finds the first entry only.
void Map::append(Value key, Value value) {
    _entries.emplace_back(std::move(key), std::move(value));
}

// Order counts: the same entries in another order make an unequal map.
bool Map::operator==(const Map& other) const {
    return _entries == other._entries;
}

double Value::toDouble() const {
    if (isWhole()) {
        return static_cast<double>(whole());
    }
    if (isReal()) {
        return real();
    }
    return 0.0;
}

std::int64_t Value::toWhole() const {
    if (isWhole()) {
        return whole();
    }
    if (isReal()) {
        const double d = std::trunc(real());
        // NaN fails both range checks below, and casting it to an integer is undefined, so it is
        // caught first.
        if (std::isnan(d)) {
            return 0;
        }
        // As a double this literal rounds up to 2^63, one past the largest whole number, so >=
        // also catches the first value the cast could not hold.
        if (d >= 9223372036854775807.0) {
            return std::numeric_limits<std::int64_t>::max();
        }
        if (d <= -9223372036854775808.0) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(d);
    }
    return 0;
}

namespace {

std::string realToText(double d) {
    if (std::isnan(d)) {
        return "NaN";
    }
    if (std::isinf(d)) {
        return d > 0 ? "Infinity" : "-Infinity";
    }
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string text(buf, end);
    // A real keeps a visible fraction so that 25.0 never reads as the whole number 25.
    if (text.find_first_of(".e") == std::string::npos) {
        // 25.0 comes out as "25" and gets ".0"; 1e22 comes out as "1e+22" and stays, since its
        // exponent already marks it as a real.
        text += ".0";
    }
    return text;
}

}  // namespace

std::string Value::toText() const {
    switch (type()) {
        case Type::Null:
            return "null";
        case Type::Whole:
            return std::to_string(whole());
        case Type::Real:
            return realToText(real());
        case Type::Bool:
            return boolean() ? "true" : "false";
        case Type::Text:
            return text();
        case Type::BigInt:
            return as<BigInt>().decimal;
        // Lists, maps, references and date-times show only the name of their kind, not their
        // contents.
        default:
            return typeName();
    }
}

const char* Value::typeName() const {
    switch (type()) {
        case Type::Null:
            return "Null";
        case Type::Whole:
            return "int";
        case Type::Real:
            return "double";
        case Type::Bool:
            return "bool";
        case Type::Text:
            return "String";
        case Type::ByteList:
            return "List<byte>";
        case Type::WholeList:
            return "List<int>";
        case Type::RealList:
            return "List<double>";
        case Type::BoolList:
            return "List<bool>";
        case Type::TextList:
            return "List<String>";
        case Type::List:
            return "List";
        case Type::Map:
            return "Map";
        case Type::RefList:
            return "RefList";
        case Type::DateTime:
            return "DateTime";
        case Type::BigInt:
            return "BigInt";
    }
    return "unknown";
}

}  // namespace velastra::store
