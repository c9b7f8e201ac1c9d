#pragma once

#include <QString>

#include <array>

#include "store/value.h"

namespace velastra {

struct CodeLabel {
    const char* code;
    const char* label;
};

// Payment methods in the order that screens, receipts and reports show them. Cash is the
// only one that asks for the amount received and gives change.
inline constexpr const char* kPaymentCash = "dinheiro";
inline constexpr std::array<CodeLabel, 4> kPaymentMethods = {{
    {"dinheiro", "Dinheiro"},
    {"cartao", "Cartão"},
    {"mpesa", "M-Pesa"},
    {"emola", "E-Mola"},
}};

inline constexpr const char* kRoleAdmin = "admin";
inline constexpr const char* kRolePharmacist = "farmaceutico";
inline constexpr const char* kRoleCashier = "caixa";
inline constexpr std::array<CodeLabel, 3> kRoles = {{
    {"admin", "Administrador"},
    {"farmaceutico", "Farmacêutico"},
    {"caixa", "Caixa"},
}};

// The receipt number as receipts, screens and reports show it: "123", or "A-123" for a sale
// of a till linked to a shop's server, whose numbers are its own.
QString receiptLabel(const store::Map& sale);

// A till as the reports name it: "Caixa A", or "Sem código de caixa" for the sales made
// before the till was linked.
QString tillLabel(const QString& code);

// The label of a code, or the code itself when it is none of the table's.
QString paymentLabel(const QString& code);
QString roleLabel(const QString& code);

}  // namespace velastra
