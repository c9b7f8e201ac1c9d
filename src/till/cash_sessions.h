#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "common/record_access.h"

namespace velastra {

class Shop;

// The fields of the records of the box "cash_sessions". An opening is written when a cashier
// starts the day with the float in the drawer; the closing that ends it is a record of its
// own. Both are written once and never changed.
namespace cashfield {
inline constexpr const char* kId = "id";
inline constexpr const char* kKind = "kind";
inline constexpr const char* kUserId = "userId";
inline constexpr const char* kDate = "date";    // when opened, or closed
inline constexpr const char* kFloat = "float";  // the cash in the drawer at the opening
// Of a closing only:
inline constexpr const char* kOpeningId = "openingId";
inline constexpr const char* kOpenedAt = "openedAt";
inline constexpr const char* kSalesCount = "salesCount";      // not voided
inline constexpr const char* kByPayment = "byPayment";        // totals not voided, by method
inline constexpr const char* kCashReceived = "cashReceived";  // of every cash sale
inline constexpr const char* kChangeGiven = "changeGiven";    // of every cash sale
inline constexpr const char* kVoidedCash = "voidedCash";      // totals of voided cash sales
inline constexpr const char* kExpected = "expected";
inline constexpr const char* kCounted = "counted";
inline constexpr const char* kDifference = "difference";  // counted - expected

inline constexpr const char* kOpening = "abertura";
inline constexpr const char* kClosing = "fecho";
}  // namespace cashfield

// What a cashier's sales since the opening put in the drawer. Amounts in cents.
struct DrawerFigures {
    qint64 floatCents = 0;
    qint64 salesCount = 0;
    std::map<QString, qint64> byPayment;  // payment code to the total of the sales not voided
    qint64 cashReceived = 0;
    qint64 changeGiven = 0;
    qint64 voidedCash = 0;

    // Float + cash sales - change - voided cash sales: what the drawer should hold.
    qint64 expectedCents() const { return floatCents + cashReceived - changeGiven - voidedCash; }
};

// The cash drawer of each cashier at this till: "Abertura de caixa" and "Fecho de caixa".
// Refusals are RepoErrors with the sentence for the user; store failures pass as they are.
class CashSessions final {
public:
    CashSessions() = delete;

    // The user's opening at this till that no closing has ended yet, the latest when several.
    static std::optional<Record> openSession(Shop& shop, const QString& userId);
    // Whether any user's drawer at this till is open (openSession of some user).
    static bool anyOpen(Shop& shop);
    // Opens the drawer with the float typed ("500", "500,50"); the opening stored.
    static Record open(Shop& shop, const QString& userId, const QString& floatText);
    // What the user's sales at this till since `opening` put in the drawer: each sale made at
    // or after its moment, as the sale stands now (a sale voided since counts as voided).
    static DrawerFigures figures(Shop& shop, const Record& opening);
    // Closes `opening` with the cash counted; the closing stored, with the figures as they
    // are now.
    static Record close(Shop& shop, const Record& opening, const QString& countedText);
    // The closings, newest first: everybody's when `everybody` (administrators), else only
    // those of `userId`.
    static std::vector<Record> closings(Shop& shop, const QString& userId, bool everybody);
};

}  // namespace velastra
