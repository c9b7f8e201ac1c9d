/*
 * Reads single fields of records whose values may be missing or of another type, giving empty
 * text, the fallback or false instead of failing.
 */
#include "record_access.h"

namespace velastra {

QString fieldText(const Record& record, const char* field) {
    const Value* value = record.get(field);
    return value == nullptr ? QString() : qs(value->toText());
}

double fieldReal(const Record& record, const char* field, double fallback) {
    const Value* value = record.get(field);
    // The type is checked before converting: a text such as "12" is not parsed but gives the
    // fallback.
    return value != nullptr && value->isNumber() ? value->toDouble() : fallback;
}

qint64 fieldWhole(const Record& record, const char* field, qint64 fallback) {
    const Value* value = record.get(field);
    return value != nullptr && value->isNumber() ? value->toWhole() : fallback;
}

bool fieldIsTrue(const Record& record, const char* field) {
    const Value* value = record.get(field);
    // The number 1 or the text "true" counts as false.
    return value != nullptr && value->isBool() && value->boolean();
}

std::optional<Record> asRecord(const std::optional<Value>& value) {
    if (value && value->isMap()) {
        return value->map();
    }
    return std::nullopt;
}

}  // namespace velastra
