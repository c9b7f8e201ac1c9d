#pragma once

#include <QString>

#include <optional>

#include "store/value.h"

namespace velastra {

using store::Record;
using store::Value;

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }
inline Value textValue(const QString& s) { return Value(s.toStdString()); }

// A field turned to text: texts as they are, other values in their text form, the empty
// text when the field is missing.
QString fieldText(const Record& record, const char* field);
// A number field as a real; `fallback` when missing or not a number.
double fieldReal(const Record& record, const char* field, double fallback = 0.0);
// A number field as a whole number (a real is truncated); `fallback` when missing.
qint64 fieldWhole(const Record& record, const char* field, qint64 fallback = 0);
// Whether the field holds exactly the boolean true.
bool fieldIsTrue(const Record& record, const char* field);

// A copy of the value when it is a record.
std::optional<Record> asRecord(const std::optional<Value>& value);

}  // namespace velastra
