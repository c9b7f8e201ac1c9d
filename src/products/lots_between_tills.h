#pragma once

#include <QDate>

#include <optional>
#include <vector>

#include "common/record_access.h"
#include "lots.h"

namespace velastra {

// The lots of a product that travels between tills: the catalogue's fields come from any
// till, while its stock, its lots and the expiry they make are this till's, moved only by the
// movements it holds.

// A product pulled from another till with what is this till's own: its stock, and its lots
// and the expiry they make. A product new here starts without lots of its own, or with `stock`
// in its unnamed lot, and gains the lots its movements bring.
Record withLocalLots(Record pulled, const std::optional<Record>& local, qint64 stock);

// One movement pulled from another till: its change of units, and the lots it names.
struct LotMove {
    qint64 change = 0;
    std::vector<LotUnits> parts;
};

// Moves the product's lots by movements pulled for it, one after another. A movement that
// names no lot was made where the product had none of its own: its units are the unnamed
// lot's, wherever the movement is applied, so that every till moves the same lot.
void applyLotMoves(Record& product, const std::vector<LotMove>& moves, const QDate& today);

}  // namespace velastra
