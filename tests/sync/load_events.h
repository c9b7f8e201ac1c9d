#pragma once

#include <chrono>
#include <cstdint>

// What a till of the chain's load test tells its parent, one event a line on standard output:
// the event's word, the moment in milliseconds (monotonicMs), then the event's own fields.
//   status MS TEXT              the till's status line changed (SyncController)
//   sold MS KEY RECEIPT         a sale was finished here
//   held MS KEY TILL            a sale of another till was stored here
//   expense MS KEY              an expense was recorded here
//   entry MS PRODUCT UNITS      a stock entry was made here
//   failed MS TEXT              something the till did was refused or threw
//   state MS SALES MOVEMENTS EXPENSES UNSENT   where its boxes stand, after "stop"
// And what the parent tells the till on standard input: "stop" ends the selling, "quit"
// closes the boxes and ends the program.
namespace velastra::test::load {

inline constexpr const char* kStatus = "status";
inline constexpr const char* kSold = "sold";
inline constexpr const char* kHeld = "held";
inline constexpr const char* kExpense = "expense";
inline constexpr const char* kEntry = "entry";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kState = "state";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kQuit = "quit";

// The status line of a till whose exchange with the server goes on.
inline constexpr const char* kConnected = "Servidor: ligado";

// Milliseconds on the clock that every process of this machine shares (CLOCK_MONOTONIC), so
// that a moment at one till and a moment at another can be subtracted.
inline std::int64_t monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace velastra::test::load
