#pragma once

#include <QDateTime>

#include <functional>

namespace velastra::clock {

// The current local time. Tests replace the source with a fixed clock; nothing else does.
QDateTime now();

// Replaces the source of now(); an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

}  // namespace velastra::clock
