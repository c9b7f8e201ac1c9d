#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "common/record_access.h"
#include "reports/report_figures.h"
#include "reports/report_period.h"
#include "reports/report_settings.h"
#include "reports/share_service.h"

namespace velastra {

// One file for the accountant: its name and its bytes (csv_text.h).
using CsvExport = SharedFile;

// The sales of the period, voided ones included, one line per item: "Data" (YYYY-MM-DD),
// "Recibo", "Produto", "Quantidade", "Preço unitário", "Total da linha", "Pagamento"
// (its label), "Utilizador" (its name, "N/A" when unknown), "Anulada" ("Sim" or "Não"),
// "Referência" (of the payment, empty when none), "Custo" (of the item's units, from their
// lots; empty when not known).
// Of the till chosen in the figures; named "vendas_<first>_<last>.csv", with the till's part
// of the name (tillNamePart) after "vendas_" when one is chosen.
CsvExport salesCsv(const ReportFigures& figures, const ReportPeriod& period,
                   const UserNames& userNames);
// The expenses of the period, oldest first: "Data", "Descrição", "Valor", "Utilizador".
// Only those recorded at `till` when one is given; named "despesas_<first>_<last>.csv", with
// the till's part of the name as for the sales.
CsvExport expensesCsv(const std::vector<Record>& expenses, const ReportPeriod& period,
                      const UserNames& userNames, const std::optional<QString>& till = {});
// The products as loaded, one line per lot (lots.h): "Produto", "Código de barras" (empty when
// none), "Stock" (the lot's units), "Preço unitário", "Valor em stock" (units × unit price),
// "Validade" (the lot's, YYYY-MM-DD or empty), "Lote" (empty for the unnamed lot), "Custo
// unitário" and "Valor ao custo" (units × unit cost; both empty when the cost is not known).
// Named "stock_<date>.csv" after `today`.
CsvExport stockCsv(const std::vector<Record>& products, const QDate& today);

// "Exportar CSV": one folder chosen, the files written there under their names. Gives the
// message to show: "Ficheiros guardados em <folder>: " and their names, or
// "Falha ao exportar: " and the failure's text (the files after it are not written); nothing
// when the user declined the folder.
std::optional<QString> exportPeriodCsv(const std::vector<CsvExport>& files,
                                       ShareService& shareService);

}  // namespace velastra
