#include "lots_between_tills.h"

#include <cstdlib>

#include "products/products_repo.h"

namespace velastra {

Record withLocalLots(Record pulled, const std::optional<Record>& local, qint64 stock) {
    pulled.set("stock", Value(stock));
    if (local && keepsLots(*local)) {
        // The unnamed lot's expiry is the catalogue's, edited at any till; its units and the
        // numbered lots are what the movements made here.
        std::optional<QDate> catalogueExpiry = ProductsRepo::parseDate(fieldText(pulled, "expiry"));
        if (keepsLots(pulled)) {
            catalogueExpiry = std::nullopt;
            for (const Lot& lot : lotsOf(pulled)) {
                if (lot.code.isEmpty()) {
                    catalogueExpiry = lot.expiry;
                }
            }
        }
        std::vector<Lot> lots = lotsOf(*local);
        for (Lot& lot : lots) {
            if (lot.code.isEmpty() && catalogueExpiry) {
                lot.expiry = catalogueExpiry;
            }
        }
        if (local->get("expiry") != nullptr) {
            pulled.set("expiry", *local->get("expiry"));
        }
        setProductLots(pulled, std::move(lots));
    } else if (local) {
        if (keepsLots(pulled)) {
            pulled.set("expiry", local->get("expiry") != nullptr ? *local->get("expiry") : Value());
        }
        pulled.remove(kLotsField);
    } else if (keepsLots(pulled)) {
        // The unnamed lot as the product has it everywhere, holding what is held here.
        std::vector<Lot> lots;
        for (Lot& lot : lotsOf(pulled)) {
            if (lot.code.isEmpty()) {
                lot.units = stock;
                lots.push_back(std::move(lot));
            }
        }
        if (lots.empty() && stock != 0) {
            lots.push_back(Lot{QString(), ProductsRepo::parseDate(fieldText(pulled, "expiry")),
                               stock, std::nullopt});
        }
        pulled.set(kLotsField, lotsValue(lots));
    }
    return pulled;
}

void applyLotMoves(Record& product, const std::vector<LotMove>& moves, const QDate& today) {
    bool named = false;
    for (const LotMove& move : moves) {
        named = named || !move.parts.empty();
    }
    if (!keepsLots(product) && !named) {
        return;
    }
    // A movement that names no lot was made where the product had none of its own: its units
    // are the unnamed lot's, wherever the movement is applied, so that every till moves the
    // same lot.
    std::vector<Lot> lots = lotsOf(product);
    const std::optional<QDate> expiry = ProductsRepo::parseDate(fieldText(product, "expiry"));
    for (const auto& [change, parts] : moves) {
        if (!parts.empty()) {
            moveLotUnits(lots, parts);
            continue;
        }
        if (change == 0) {
            continue;
        }
        LotUnits unnamed = lotPartsOf(lots, std::abs(change), today, expiry).front();
        unnamed.units = change;
        moveLotUnits(lots, {unnamed});
    }
    setProductLots(product, std::move(lots));
}

}  // namespace velastra
