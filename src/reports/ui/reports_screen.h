#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "common/record_access.h"
#include "reports/chain_figures.h"
#include "reports/period_figures.h"
#include "reports/report_figures.h"
#include "reports/report_period.h"
#include "reports/report_settings.h"
#include "reports/server_contact.h"
#include "reports/ui/period_sales_list.h"
#include "till/ui/sale_details_dialog.h"
#include "ui/screen.h"

class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QWidget;
class QAbstractButton;
class QComboBox;
class QLabel;

namespace velastra {

class Shop;

class PrintService;
class ShareService;

// Today's sales and their split by payment, and three tabs: the period's sales, a page at a
// time, newest first, found by receipt number (each can be opened and its receipt printed
// again, or voided by administrators and pharmacists), the
// products with low stock and those expired or expiring soon. The title bar chooses the
// period and, once the shop has several tills, one till's figures (in a row above the figures);
// reloads the figures (F5), edits the alert thresholds and the shop details, exports the daily
// report and the period's CSV files and opens "Fechos de caixa", the drawers' closings.
// With a period other than "Hoje" the summary shows that period's sales, expenses and a chart by
// day, and a fourth tab its best-selling products. User names are read once, when the screen opens.
// On a till of a chain, administrators choose in the title bar "Esta filial" (the figures above),
// "Todas as filiais" or one branch: the period's figures then come from the chain's server,
// asked through an owner's login, with each branch's totals and the best sellers; offline, the
// screen says "Sem ligação ao servidor". On a linked till out of touch with its server, the
// screen says that the other tills' sales since the last contact are not in its figures.
class ReportsScreen final : public ui::Screen {
    Q_OBJECT
public:
    // `chain`: where a chain's figures are asked for; none on a till of no chain. `contact`:
    // how current the other tills' records are; none on a till that is never linked.
    ReportsScreen(Shop& shop, std::shared_ptr<PrintService> printService,
                  std::shared_ptr<ShareService> shareService, ChainFiguresSource* chain = nullptr,
                  const ServerContact* contact = nullptr, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    const ReportFigures& figures() const { return _figures; }
    QTabBar* tabBar() const { return _tabs; }
    // The content of the selected tab.
    QWidget* tabContent() const;
    QComboBox* periodChoice() const { return _periodChoice; }
    // "Todas as caixas" and each till that made sales; shown once a till is linked.
    QComboBox* tillChoice() const { return _tillChoice; }
    // "Esta filial", "Todas as filiais" and each branch; shown to administrators of a chain.
    QComboBox* branchChoice() const { return _branchChoice; }
    // The chain's figures shown now, while "Todas as filiais" or a branch is chosen and the
    // server answered.
    const std::optional<ChainFigures>& chainFigures() const { return _chainFigures; }
    // The days shown now, and their figures when the period is not "Hoje".
    const ReportPeriod& period() const { return _period; }
    const std::optional<PeriodFigures>& periodFigures() const { return _periodFigures; }
    // The period's sales once their tab has been shown; null before.
    PeriodSalesList* salesList() const { return _salesList; }
    // The sentence saying which sales the figures lack; hidden while the till is in touch
    // with its server, or never linked.
    QLabel* reachNotice() const { return _reachNotice; }

    // The payment label of a code; any other code unchanged.
    static QString _payLabel(const QString& code);
    static void _addPaymentChips(QVBoxLayout* column, const PaymentTotals& byPay);

private:
    Shop& _shop;
    void _refresh();
    void _draw();
    QWidget* _summary();
    QWidget* _buildSalesTab();
    QWidget* _buildLowStockTab();
    QWidget* _buildExpiryTab();
    QWidget* _periodSummary();
    QWidget* _buildTopProductsTab();
    void _choosePeriod(int index);
    // The figures of the period or till just chosen, from their first page of sales.
    void _showNewChoice();
    void _fillTillChoice();
    void _fillBranchChoice();
    void _chooseBranch(int index);
    // Asks for the owner's login until it is accepted; false when declined.
    bool _signInToChain();
    QWidget* _chainSummary();
    // What a file of the chain's figures adds to its name.
    QString _chainScope() const;
    void _chooseTill(int index);
    void _computePeriod();
    void _exportCsv();
    void _showTab(int index);
    void _showSaleDetails(const Record& sale);
    SaleDetails _saleDetails(const Record& sale) const;
    void _exportPdf();
    void _editThresholds();
    // Says so and answers true when the signed-in user may not change the shop's settings.
    bool _refusedTheShop();
    void _editShopInfo();
    void _openClosings();
    // Reads whether the other tills' sales are all here, as the figures are read.
    void _noteServerContact();

    std::shared_ptr<PrintService> _printService;
    std::shared_ptr<ShareService> _shareService;
    ReportFigures _figures;
    UserNames _userNames;
    std::vector<Record> _expenses;
    PeriodChoice _choice = PeriodChoice::Today;
    int _choiceIndex = 0;
    ReportPeriod _period;
    std::optional<PeriodFigures> _periodFigures;
    QWidget* _filters = nullptr;  // the period, till and branch choices
    QComboBox* _periodChoice = nullptr;
    QComboBox* _tillChoice = nullptr;
    QAbstractButton* _pdf = nullptr;
    std::vector<QString> _tillCodes;  // as the till choice lists them, after "Todas as caixas"
    ChainFiguresSource* _chain = nullptr;
    const ServerContact* _contact = nullptr;
    QLabel* _reachNotice = nullptr;
    QComboBox* _branchChoice = nullptr;
    std::vector<BranchFigures> _branches;  // as the branch choice lists them, after the two
    int _branchIndex = 0;
    // The chain's figures chosen: of every branch (nullopt inside) or of one; none for this
    // branch's own.
    std::optional<std::optional<QString>> _chainBranch;
    std::optional<ChainFigures> _chainFigures;
    QString _chainFailure;
    bool _loading = true;
    bool _loadedOnce = false;
    QList<QAbstractButton*> _actions;
    QList<QAbstractButton*> _shopSettings;  // "Alertas" and "Loja": administrators only
    bool _mayChangeTheShop = false;
    QStackedWidget* _pages;
    QWidget* _loaded = nullptr;
    QTabBar* _tabs = nullptr;
    QStackedWidget* _tabPages = nullptr;
    std::vector<bool> _tabBuilt;  // per tab: its rows have been made
    // The sales list, and the search and page it showed: a redraw (after a void, say) keeps
    // the sale found in sight.
    QPointer<PeriodSalesList> _salesList;
    QString _salesSearch;
    std::size_t _salesPage = 0;
};

}  // namespace velastra
