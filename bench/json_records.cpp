/*
 * Converts box values to JSON text and back by two different routes. Writing builds an ordered
 * JSON tree recursively and dumps it; reading lets the parser's events drive ValueBuilder, which
 * keeps the containers still being filled on a stack and hands over the finished value at the end.
 */
#include "json_records.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velastra::bench {
namespace {

using nlohmann::ordered_json;
using store::Map;
using store::Value;
using store::ValueList;

ordered_json toJson(const Value& value) {
    switch (value.type()) {
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Whole:
            return value.whole();
        case Value::Type::Real:
            return value.real();
        case Value::Type::Bool:
            return value.boolean();
        case Value::Type::Text:
            return value.text();
        case Value::Type::List: {
            ordered_json list = ordered_json::array();
            for (const Value& item : value.list()) {
                list.push_back(toJson(item));
            }
            return list;
        }
        case Value::Type::Map: {
            ordered_json object = ordered_json::object();
            for (const auto& [key, item] : value.map()) {
                // ordered_json keeps fields in insertion order. If a key came twice, the later
                // value would replace the earlier one in its first position.
                object[key.text()] = toJson(item);
            }
            return object;
        }
        default:
            throw std::invalid_argument(std::string("no JSON form for ") + value.typeName());
    }
}

// Builds the value while the parser walks the text, without a JSON tree in between: the
// fastest way nlohmann/json offers to reach the box's own value type.
class ValueBuilder {
public:
    using json = nlohmann::json;

    bool null() { return add(Value()); }
    bool boolean(bool b) { return add(Value(b)); }
    // The parser reports integers without a minus sign here and negative ones through
    // number_integer: 7 arrives here, -7 there.
    bool number_integer(json::number_integer_t n) { return add(Value(n)); }
    bool number_unsigned(json::number_unsigned_t n) { return add(Value(n)); }
    bool number_float(json::number_float_t d, const json::string_t&) { return add(Value(d)); }
    bool string(json::string_t& s) { return add(Value(std::move(s))); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Value(Map{})); }
    bool key(json::string_t& s) {
        _keys.back() = std::move(s);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value(ValueList{})); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        // Throwing here is why fromJsonText can ignore the result of sax_parse.
        throw std::runtime_error("not JSON at byte " + std::to_string(position));
    }

    // Moves the result out, so it is to be called once, after parsing has ended.
    Value take() { return std::move(_result); }

private:
    // Lists get a key slot too, though they never use it, so that both stacks keep the same depth
    // and back() on each refers to the same container.
    bool open(Value container) {
        _open.push_back(std::move(container));
        _keys.emplace_back();
        return true;
    }
    // The container is popped before add runs, so that add sees its parent. For {"a":[1]}, the end
    // of the list puts [1] into the map under "a"; the end of the map leaves the stack empty, and
    // the map becomes the result.
    bool close() {
        Value done = std::move(_open.back());
        _open.pop_back();
        _keys.pop_back();
        return add(std::move(done));
    }
    bool add(Value value) {
        if (_open.empty()) {
            _result = std::move(value);
        } else if (_open.back().isMap()) {
            _open.back().map().append(Value(std::move(_keys.back())), std::move(value));
        } else {
            _open.back().list().push_back(std::move(value));
        }
        return true;
    }

    std::vector<Value> _open;
    std::vector<std::string> _keys;  // the pending field name of each open object
    Value _result;
};

}  // namespace

std::string toJsonText(const Value& value) {
    // Gives compact text without line breaks. dump() writes a non-finite real as null and throws
    // on text that is not valid UTF-8.
    return toJson(value).dump();
}

Value fromJsonText(std::string_view text) {
    ValueBuilder builder;
    nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    return builder.take();
}

}  // namespace velastra::bench
