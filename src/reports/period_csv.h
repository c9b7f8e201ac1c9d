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

// One file for the accountant: its proposed name and its bytes (csv_text.h).
struct CsvExport {
    QString fileName;
    QByteArray bytes;
};

// The sales of the period, voided ones included, one line per item: "Data" (YYYY-MM-DD),
// "Recibo", "Produto", "Quantidade", "Preço unitário", "Total da linha", "Pagamento"
// (its label), "Utilizador" (its name, "N/A" when unknown), "Anulada" ("Sim" or "Não").
// Named "vendas_<first>_<last>.csv".
CsvExport salesCsv(const ReportFigures& figures, const ReportPeriod& period,
                   const UserNames& userNames);
// The expenses of the period, oldest first: "Data", "Descrição", "Valor", "Utilizador".
// Named "despesas_<first>_<last>.csv".
CsvExport expensesCsv(const std::vector<Record>& expenses, const ReportPeriod& period,
                      const UserNames& userNames);
// The products as loaded: "Produto", "Código de barras" (empty when none), "Stock",
// "Preço unitário", "Valor em stock" (stock × unit price), "Validade" (YYYY-MM-DD or empty).
// Named "stock_<date>.csv" after `today`.
CsvExport stockCsv(const std::vector<Record>& products, const QDate& today);

// "Exportar CSV": offers the three files in turn. Gives "Falha ao exportar: " and the
// failure's text when an offer fails (the files after it are not offered), else nothing.
std::optional<QString> exportPeriodCsv(const std::vector<CsvExport>& files,
                                       ShareService& shareService);

}  // namespace velastra
