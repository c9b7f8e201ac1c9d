#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "key.h"

namespace velastra::store {

class Value;

// A map that keeps its entries in the order in which their keys were first set. A record is
// a map whose keys are texts; a record read back from a box keeps the order it was written in.
class Map {
public:
    using Entry = std::pair<Value, Value>;

    Map() = default;
    Map(std::initializer_list<Entry> entries);

    // The value under a text key, or nullptr.
    const Value* get(std::string_view field) const;
    Value* get(std::string_view field);
    // Replaces the value in place when the key exists, else appends it at the end.
    void set(std::string_view field, Value value);
    void set(Value key, Value value);
    // A literal or std::string converts equally well to string_view and to Value; these pick
    // the field overload.
    void set(const char* field, Value value);
    void set(const std::string& field, Value value);
    // Takes the key out; later keys keep their order.
    bool remove(std::string_view field);

    // Defined below Value: they need its size, and clang compiles in-class bodies at once.
    std::size_t size() const;
    bool empty() const;
    void reserve(std::size_t n);
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    // Appends without looking for an existing key: for readers that rebuild a stored map.
    void append(Value key, Value value);

    bool operator==(const Map& other) const;

private:
    std::vector<Entry> _entries;
};

using Record = Map;

// A moment as milliseconds since 1970-01-01T00:00:00Z. `zoneless` marks a value that was
// stored without a zone (type 16) so that it is written back the same way.
struct DateTime {
    std::int64_t millis = 0;
    bool utc = false;
    bool zoneless = false;
    bool operator==(const DateTime&) const = default;
};

// A whole number too large for 64 bits, kept as its decimal text ("-" for negative numbers).
struct BigInt {
    std::string decimal;
    bool operator==(const BigInt&) const = default;
};

// Keys of records held in another box.
struct RefList {
    std::string box;
    std::vector<Key> keys;
    bool operator==(const RefList&) const = default;
};

// Typed lists keep their declared element kind, so they are written back with the same type.
struct ByteList {
    std::vector<std::uint8_t> items;
    bool operator==(const ByteList&) const = default;
};
struct WholeList {
    std::vector<std::int64_t> items;
    bool operator==(const WholeList&) const = default;
};
struct RealList {
    std::vector<double> items;
    bool operator==(const RealList&) const = default;
};
struct BoolList {
    std::vector<bool> items;
    bool operator==(const BoolList&) const = default;
};
struct TextList {
    std::vector<std::string> items;
    bool operator==(const TextList&) const = default;
};

using ValueList = std::vector<Value>;

// Any value a box can hold: null, whole number, real, boolean, text, the typed lists, a list
// of any values, a map, a list of references, a date-time or a big integer.
class Value {
public:
    enum class Type {
        Null,
        Whole,
        Real,
        Bool,
        Text,
        ByteList,
        WholeList,
        RealList,
        BoolList,
        TextList,
        List,
        Map,
        RefList,
        DateTime,
        BigInt,
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : _v(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T n)
        : _v(static_cast<std::int64_t>(n)) {}
    Value(double d) : _v(d) {}
    Value(std::string s) : _v(std::move(s)) {}
    Value(std::string_view s) : _v(std::string(s)) {}
    Value(const char* s) : _v(std::string(s)) {}
    Value(Map m) : _v(std::move(m)) {}
    Value(ValueList l) : _v(std::move(l)) {}
    Value(DateTime d) : _v(d) {}
    Value(BigInt b) : _v(std::move(b)) {}
    Value(RefList r) : _v(std::move(r)) {}
    Value(ByteList l) : _v(std::move(l)) {}
    Value(WholeList l) : _v(std::move(l)) {}
    Value(RealList l) : _v(std::move(l)) {}
    Value(BoolList l) : _v(std::move(l)) {}
    Value(TextList l) : _v(std::move(l)) {}

    Type type() const { return static_cast<Type>(_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isWhole() const { return type() == Type::Whole; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isWhole() || isReal(); }
    bool isBool() const { return type() == Type::Bool; }
    bool isText() const { return type() == Type::Text; }
    bool isMap() const { return type() == Type::Map; }
    bool isList() const { return type() == Type::List; }

    // Accessors of the exact kind; they throw std::bad_variant_access on another kind.
    std::int64_t whole() const { return std::get<std::int64_t>(_v); }
    double real() const { return std::get<double>(_v); }
    bool boolean() const { return std::get<bool>(_v); }
    const std::string& text() const { return std::get<std::string>(_v); }
    const Map& map() const { return std::get<Map>(_v); }
    Map& map() { return std::get<Map>(_v); }
    const ValueList& list() const { return std::get<ValueList>(_v); }
    ValueList& list() { return std::get<ValueList>(_v); }

    template <typename T>
    const T& as() const {
        return std::get<T>(_v);
    }
    template <typename T>
    const T* getIf() const {
        return std::get_if<T>(&_v);
    }

    // A whole or real number as a double; 0 for anything else.
    double toDouble() const;
    // A whole number, or a real truncated toward zero; 0 for anything else.
    std::int64_t toWhole() const;
    // The value turned to text the way a reader that shows it would: texts as they are,
    // numbers in their shortest form, null as "null".
    std::string toText() const;

    // A short English name of the kind, for messages.
    const char* typeName() const;

    bool operator==(const Value& other) const { return _v == other._v; }

private:
    std::variant<std::monostate, std::int64_t, double, bool, std::string, ByteList, WholeList,
                 RealList, BoolList, TextList, ValueList, Map, RefList, DateTime, BigInt>
        _v;
};

inline std::size_t Map::size() const {
    return _entries.size();
}
inline bool Map::empty() const {
    return _entries.empty();
}
inline void Map::reserve(std::size_t n) {
    _entries.reserve(n);
}

}  // namespace velastra::store
