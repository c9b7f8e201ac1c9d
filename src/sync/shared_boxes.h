#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/entry_codec.h"

namespace velastra::sync {

// How the records of a box reach the other tills.
enum class Sharing {
    // Written once (sales, movements, expenses, cash drawer openings and closings): every entry
    // written here since the last
    // acknowledged push is sent; a sale's later void is its entry written again.
    Appended,
    // Converging by the latest change (products, users, shop settings): the keys noted as
    // edited here are sent with their current record.
    LatestChange,
};

struct SharedBox {
    const char* name;
    Sharing sharing;
};

// The order in which changes are sent and applied: the catalogue before the movements that
// change its stock.
const std::array<SharedBox, 7>& sharedBoxes();

bool isSharedBox(std::string_view name);
Sharing sharingOf(std::string_view name);  // of a shared box

// The settings that are the shop's and not one till's own.
bool isSharedSetting(std::string_view key);

// What tells two records written under one key apart as two different records rather than
// two versions of one: for a sale, its till, number and date (a void keeps them); for a
// movement, an expense or a drawer's opening or closing, all of it. Nothing for boxes that
// converge by the latest change.
std::optional<std::string> recordIdentity(std::string_view box, store::ByteView value);

// How far a record has gone: 1 for a voided sale, 0 for every other. The server never goes
// back a stage, and keeps the first change that reaches a later one: a sale is voided once.
int recordStage(std::string_view box, store::ByteView value);

}  // namespace velastra::sync
