#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

#include "reports/period_csv.h"
#include "reports/period_figures.h"
#include "reports/report_period.h"

namespace velastra {

// One branch of a chain ("Filial") and its figures of a period.
struct BranchFigures {
    QString code;
    QString name;
    qint64 salesCents = 0;
    qint64 saleCount = 0;
    qint64 expensesCents = 0;
};

// The figures of a period over every branch of a chain or one of them, summed by the chain's
// server: the period's figures (without cost and margin, which are each branch's own), and
// each branch's totals.
struct ChainFigures {
    PeriodFigures figures;
    std::vector<BranchFigures> branches;
};

// The chain's figures could not be had; `message` is the user's sentence.
class ChainUnavailable : public std::runtime_error {
public:
    explicit ChainUnavailable(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

inline constexpr const char* kNoServerLink = "Sem ligação ao servidor";

// Where the reports ask for a chain's figures: the till's server, through an owner's login
// that reads every branch. The login is asked for once and kept in memory only.
class ChainFiguresSource {
public:
    virtual ~ChainFiguresSource() = default;

    // Whether this till belongs to a branch of a chain.
    virtual bool isChainTill() const = 0;
    // This till's branch: its code and name.
    virtual BranchFigures ownBranch() const = 0;
    // Whether an owner's login is held.
    virtual bool isSignedIn() const = 0;
    // Checks and keeps the owner's login; throws ChainUnavailable with the sentence to show.
    virtual void signIn(const QString& account, const QString& password) = 0;
    // The chain's branches, by code; throws ChainUnavailable.
    virtual std::vector<BranchFigures> branches() = 0;
    // The period's figures of one branch, or of all without one; throws ChainUnavailable
    // (kNoServerLink when the server cannot be reached).
    virtual ChainFigures figures(const std::optional<QString>& branch,
                                 const ReportPeriod& period) = 0;
};

// The chain's figures as files for the accountant (csv_text.h), each named after `scope`
// ("todas_as_filiais", "filial_2") and the period:
// - "resumo_": "Filial", "Nome", "Vendas", "Talões", "Despesas", "Vendas − Despesas", a line
//   per branch, then "Total";
// - "pagamentos_": "Pagamento" (its label), "Valor";
// - "vendas_por_dia_": "Data", "Vendas";
// - "mais_vendidos_": "Produto", "Unidades", "Valor".
std::vector<CsvExport> chainCsv(const ChainFigures& chain, const QString& scope);

}  // namespace velastra
