/*
 * Gives the local time from a replaceable function held in one static, or from the system clock
 * while none is set.
 */
#include "clock.h"

namespace velastra::clock {
namespace {

std::function<QDateTime()>& source() {
    static std::function<QDateTime()> fn;
    return fn;
}

}  // namespace

QDateTime now() {
    if (source()) {
        return source()();
    }
    return QDateTime::currentDateTime();
}

void setSource(std::function<QDateTime()> fn) { source() = std::move(fn); }

}  // namespace velastra::clock
