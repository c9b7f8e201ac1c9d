/*
 * Draws the reports screen: figures for a chosen period, till or branch above tabs of sales, low
 * stock, expiry dates and best sellers, with PDF and CSV export. _refresh reads the records and
 * recomputes the period, while the drop-down handlers skip the reading and go through
 * _showNewChoice; both routes end in _draw, which throws the old page away and builds a new one
 * from the members. The choice members must therefore be up to date before _computePeriod, and the
 * computed figures before _draw. _chainBranch decides between the shop's own figures and those
 * asked of the server, and _periodFigures between the plain view of today and the fuller view of a
 * period. Tabs are filled one at a time by _showTab when first opened.
 */
#include "reports_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "accounts/rights.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/money.h"
#include "common/payment_ref.h"
#include "common/shop.h"
#include "common/utils.h"
#include "common/voided_sale.h"
#include "documents/ui/shop_details_dialog.h"
#include "expenses/expenses_repo.h"
#include "period_dialog.h"
#include "report_widgets.h"
#include "reports/period_csv.h"
#include "reports/report_export.h"
#include "sales_chart.h"
#include "thresholds_dialog.h"
#include "till/ui/closings_screen.h"
#include "till/ui/sale_details_dialog.h"
#include "ui/choice_box.h"
#include "ui/flow_layout.h"
#include "ui/form_dialog.h"
#include "ui/row_delegate.h"
#include "ui/row_list_model.h"
#include "ui/screen_fit.h"
#include "ui/screen_stack.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {

namespace {

constexpr QRgb kOrange = 0xFFFF9800;
constexpr QRgb kDarkRed = 0xFFB71C1C;
constexpr QRgb kDarkOrange = 0xFFE65100;
const QString kBullet = QStringLiteral("  •  ");
// The index that "Mais Vendidos" gets in _draw when it is added after the three fixed tabs.
// _showTab compares against it, so a tab added or moved before it must change this number too.
constexpr int kTopProductsTab = 3;
// What a tab keeps for its rows when the figures above it would take the whole screen: the
// sales search, three sales and the pages' buttons.
constexpr int kFewestTabPixels = 300;

QString voidedMark() {
    return QString::fromUtf8(kVoidedMark);
}

// Gives an empty string when the sale has no moment that can be read, so callers can join the
// result into a title without a check.
QString momentText(const Record& sale) {
    const std::optional<QDateTime> moment = saleMoment(sale);
    return moment ? Utils::dateYmd(*moment) + " " + Utils::timeHm(*moment) : QString();
}

// QListView takes ownership of neither its model nor its delegate. The model is therefore handed
// to `owner` and the delegate to the list itself, while the list gets its parent from the layout
// the caller puts it in. `owner` has to live at least as long as the list is shown.
QListView* rowList(std::vector<ui::ListRow> rows, QWidget* owner) {
    auto* model = new ui::RowListModel(owner);
    model->setRows(std::move(rows));
    auto* list = new QListView;
    ui::configureListView(list);
    list->setModel(model);
    list->setItemDelegate(new ui::RowDelegate(list));
    return list;
}

// Returns a plain label when there is nothing to list and a QListView otherwise, so callers may
// rely only on QWidget. The rows keep the order of `products`; nothing is sorted here.
QWidget* topProductsList(const std::vector<ProductSales>& products, QWidget* owner) {
    if (products.empty()) {
        return emptyText(QStringLiteral("Nenhuma venda neste período."));
    }
    std::vector<ui::ListRow> rows;
    for (const ProductSales& product : products) {
        ui::ListRow row;
        row.icon = ui::Icon::Medication;
        row.iconColor = ui::colors().primary;
        row.title = product.name;
        row.subtitle = QStringLiteral("Unidades: ") + QString::number(product.units);
        row.trailing = Utils::money(money::fromCents(product.cents));
        rows.push_back(std::move(row));
    }
    QListView* list = rowList(std::move(rows), owner);
    list->setObjectName(QStringLiteral("topProducts"));
    return list;
}

// Leaves the subtitle and the trailing colour unset; the tabs that need them fill them in on the
// returned row.
ui::ListRow productRow(const Record& product, ui::Icon icon, QRgb color, const QString& end) {
    ui::ListRow row;
    row.icon = icon;
    row.iconColor = QColor::fromRgba(color);
    row.title = reportText(product, "name");
    row.trailing = end;
    return row;
}

QLabel* heading(const QString& text, QRgb color) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("sectionHeading"));
    label->setContentsMargins(16, 10, 16, 4);
    // name() writes the colour as #rrggbb, without its alpha: 0xFFB71C1C becomes #b71c1c.
    label->setStyleSheet(
        QStringLiteral("font-weight: bold; color: %1;").arg(QColor::fromRgba(color).name()));
    return label;
}

QPushButton* titleAction(ui::Icon icon, const QString& text) {
    auto* button = new QPushButton(ui::makeIcon(icon, ui::colors().primary, 20), text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A summary's block: its heading, then a row of metric cards for the caller to fill.
struct Summary {
    // The root widget, which has no parent until the caller places it; the two layouts below live
    // inside it and go with it.
    QWidget* block;
    // Holds the heading and the cards; callers append chips, a chart or lists to it, and these
    // appear under the cards in the order added.
    QVBoxLayout* column;
    ui::FlowLayout* cards;
};

Summary summaryBlock(const QString& heading) {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(12);
    auto* title = new QLabel(heading);
    title->setObjectName(QStringLiteral("summaryHeading"));
    // A branch's long name and the period's days take two lines on a narrow screen.
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 22px;"));
    column->addWidget(title);

    auto* cards = new QWidget;
    auto* cardFlow = new ui::FlowLayout(cards, 12);
    cardFlow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(cards);
    return {block, column, cardFlow};
}

// A period's four figures as metric cards.
void addPeriodCards(const Summary& summary, const PeriodFigures& figures) {
    // Shared by the shop's own period and the chain's summary, so both show the same four cards.
    // Amounts stay in whole cents up to this point and are converted only for display.
    summary.cards->addWidget(metricCard(QStringLiteral("Total de Vendas"),
                                        Utils::money(money::fromCents(figures.salesCents)),
                                        ui::Icon::Payments));
    summary.cards->addWidget(metricCard(QStringLiteral("Talões"),
                                        QString::number(figures.saleCount), ui::Icon::Receipt));
    summary.cards->addWidget(metricCard(QStringLiteral("Despesas"),
                                        Utils::money(money::fromCents(figures.expensesCents)),
                                        ui::Icon::MoneyOff));
    summary.cards->addWidget(metricCard(QStringLiteral("Vendas − Despesas"),
                                        Utils::money(money::fromCents(figures.netCents())),
                                        ui::Icon::Wallet));
}

}  // namespace

// `chain` and `contact` may be null: without the first no branch can be chosen, without the second
// the notice about lost contact stays empty. Both are kept as plain pointers and used long after
// construction, so they must outlive the screen.
ReportsScreen::ReportsScreen(Shop& shop, std::shared_ptr<PrintService> printService,
                             std::shared_ptr<ShareService> shareService, ChainFiguresSource* chain,
                             const ServerContact* contact, QWidget* parent)
    : ui::Screen(QStringLiteral("Relatórios"), parent),
      _shop(shop),
      _printService(std::move(printService)),
      _shareService(std::move(shareService)),
      _chain(chain),
      _contact(contact),
      _reachNotice(new QLabel),
      _pages(new QStackedWidget) {
    auto* refresh = new QToolButton;
    refresh->setIcon(ui::makeIcon(ui::Icon::Refresh, ui::colors().primary, 22));
    refresh->setIconSize(QSize(22, 22));
    refresh->setToolTip(QStringLiteral("Actualizar (F5)"));
    refresh->setAccessibleName(QStringLiteral("Actualizar"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setAutoRaise(true);
    QPushButton* alerts = titleAction(ui::Icon::Settings, QStringLiteral("Alertas"));
    QPushButton* shopInfo = titleAction(ui::Icon::Storefront, QStringLiteral("Loja"));
    QPushButton* pdf = titleAction(ui::Icon::Download, QStringLiteral("PDF"));
    QPushButton* csv = titleAction(ui::Icon::Download, QStringLiteral("Exportar CSV"));
    // The closings are also at the till, where the drawers are opened and closed.
    QPushButton* closings = titleAction(ui::Icon::Receipt, QStringLiteral("Fechos de caixa"));
    closings->setObjectName(QStringLiteral("closings"));
    _periodChoice = new ui::ChoiceBox;
    _periodChoice->setObjectName(QStringLiteral("periodChoice"));
    // Filled in the order of kPeriodOptions, because _choosePeriod uses the chosen row directly as
    // an index into that table.
    for (const PeriodOption& option : kPeriodOptions) {
        _periodChoice->addItem(QString::fromUtf8(option.label));
    }
    _tillChoice = new ui::ChoiceBox;
    _tillChoice->setObjectName(QStringLiteral("tillChoice"));
    _tillChoice->setAccessibleName(QStringLiteral("Caixa"));
    _branchChoice = new ui::ChoiceBox;
    _branchChoice->setObjectName(QStringLiteral("branchChoice"));
    _branchChoice->setAccessibleName(QStringLiteral("Filial"));
    // What the figures are of, in a row of its own above them: beside the title bar's actions
    // they made the window wider than a 1024-pixel screen. A long till or branch name is cut
    // in its drop-down and shown whole in its list.
    _filters = new QWidget;
    _filters->setObjectName(QStringLiteral("reportFilters"));
    auto* filterFlow = new ui::FlowLayout(_filters, 8);
    filterFlow->setContentsMargins(16, 8, 16, 0);
    for (QComboBox* choice : {_periodChoice, _tillChoice, _branchChoice}) {
        choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The width follows this number of characters, not the longest entry. Branch entries carry
        // a code and a name, so they get 28 where the others get 16.
        choice->setMinimumContentsLength(choice == _branchChoice ? 28 : 16);
        filterFlow->addWidget(choice);
    }
    // Kept apart from the other actions because _draw also hides it while the chain's figures are
    // shown.
    _pdf = pdf;
    _actions = {refresh, alerts, shopInfo, pdf, csv, closings};
    // The shop's settings are the administrators'; the others do not see them.
    _shopSettings = {alerts, shopInfo};
    // Must be known before _fillBranchChoice and _draw below, which use it to decide what this
    // user sees. It only governs what is visible; the actions themselves ask again through
    // _refusedTheShop.
    _mayChangeTheShop = mayChangeTheShop(Auth::currentUser(_shop));
    for (QAbstractButton* action : _actions) {
        titleBar()->addAction(action);
    }
    _period = periodOf(PeriodChoice::Today, clock::now().date());
    // `activated` is sent only when the user picks an entry, unlike currentIndexChanged. The code
    // can therefore refill a drop-down or put its old entry back without calling these handlers,
    // which would otherwise recompute and redraw in the middle of a refresh.
    connect(_periodChoice, &QComboBox::activated, this, &ReportsScreen::_choosePeriod);
    connect(_tillChoice, &QComboBox::activated, this, &ReportsScreen::_chooseTill);
    connect(_branchChoice, &QComboBox::activated, this, &ReportsScreen::_chooseBranch);
    connect(csv, &QPushButton::clicked, this, &ReportsScreen::_exportCsv);
    connect(refresh, &QToolButton::clicked, this, &ReportsScreen::_refresh);
    connect(alerts, &QPushButton::clicked, this, &ReportsScreen::_editThresholds);
    connect(shopInfo, &QPushButton::clicked, this, &ReportsScreen::_editShopInfo);
    connect(pdf, &QPushButton::clicked, this, &ReportsScreen::_exportPdf);
    connect(closings, &QPushButton::clicked, this, &ReportsScreen::_openClosings);

    _reachNotice->setObjectName(QStringLiteral("reachNotice"));
    _reachNotice->setWordWrap(true);
    _reachNotice->setContentsMargins(16, 8, 16, 8);
    _reachNotice->setStyleSheet(
        QStringLiteral("color: %1; background: %2; font-weight: 600;")
            .arg(QColor::fromRgba(kDarkOrange).name(),
                 ui::tintOf(QColor::fromRgba(kOrange)).name(QColor::HexArgb)));
    _reachNotice->hide();
    body()->addWidget(_filters);
    body()->addWidget(_reachNotice);

    auto* busy = new QWidget;
    auto* busyColumn = new QVBoxLayout(busy);
    auto* progress = new QProgressBar;
    // A range of 0 to 0 makes the bar a moving busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    busyColumn->addWidget(progress, 0, Qt::AlignCenter);
    // Added first so that it is page 0, the number _draw switches to while loading. Drawn pages
    // are added after it and removed again; this one stays.
    _pages->addWidget(busy);
    body()->addWidget(_pages, 1);

    _userNames = readUserNames(_shop);
    // Has to run before the first _draw, which shows the branch drop-down only when it has
    // entries.
    _fillBranchChoice();
    _draw();
    // Drawn once in its loading state before the figures are read.
    QTimer::singleShot(0, this, &ReportsScreen::_refresh);
}

// Null while the screen is loading and while the chain's figures are shown, since neither has
// tabs.
QWidget* ReportsScreen::tabContent() const {
    return _tabPages == nullptr ? nullptr : _tabPages->currentWidget();
}

QString ReportsScreen::_payLabel(const QString& code) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("dinheiro"), QStringLiteral("Dinheiro")},
        {QStringLiteral("cartao"), QStringLiteral("Cartão")},
        {QStringLiteral("mpesa"), QStringLiteral("M-Pesa")},
        {QStringLiteral("emola"), QStringLiteral("E-Mola")},
    };
    // A code outside the table is shown as stored: "mpesa" gives "M-Pesa", while an unlisted code
    // comes back unchanged.
    return labels.value(code, code);
}

// Draws the loading state, reads everything again, then draws the result. The order inside
// matters: the till list is taken from the figures just read, and the period is computed last
// because it needs both the figures and the expenses.
void ReportsScreen::_refresh() {
    _loading = true;
    _draw();
    try {
        // load() is given only the shop, whereas reload() works on the object that chooseTill and
        // setThresholds have already been applied to. That is why only the first pass creates a
        // new one.
        if (_loadedOnce) {
            _figures.reload();
        } else {
            _figures = ReportFigures::load(_shop);
            _loadedOnce = true;
        }
        _expenses = ExpensesRepo::list(_shop);
        _noteServerContact();
        _fillTillChoice();
        _computePeriod();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return;
    }
    _loading = false;
    _draw();
}

// Rebuilds the visible page from the members; it reads no records itself. It sets what is visible,
// saves the state of the old page, removes that page, and then builds the loading, chain or tabbed
// view. Pointers into the old page (_tabs, _tabPages, _salesList) are cleared here, and a null one
// means that view does not exist at the moment.
void ReportsScreen::_draw() {
    for (QAbstractButton* action : _actions) {
        const bool shopSetting =
            std::find(_shopSettings.begin(), _shopSettings.end(), action) != _shopSettings.end();
        // This loop touches the PDF button as well, so the stricter rule for that button has to
        // follow it.
        action->setVisible(!_loading && (!shopSetting || _mayChangeTheShop));
    }
    // The daily report is this branch's own.
    _pdf->setVisible(!_loading && !_chainBranch);
    _periodChoice->setVisible(!_loading);
    _filters->setVisible(!_loading);
    // Sales made before a till was linked carry no code: one code alone is the unlinked shop.
    _tillChoice->setVisible(!_loading && !_chainBranch && !_tillCodes.empty() &&
                            !(_tillCodes.size() == 1 && _tillCodes.front().isEmpty()));
    _branchChoice->setVisible(!_loading && _branchChoice->count() > 0);
    // The chain's figures are summed by the server itself: none of its sales are missing.
    _reachNotice->setVisible(!_loading && !_chainBranch && !_reachNotice->text().isEmpty());
    // Read before the old tab bar is dropped below. Without a tab bar the first tab is taken.
    const int selected = _tabs == nullptr ? 0 : _tabs->currentIndex();
    // The list goes with the old page, so its search text and page are copied out first for
    // _buildSalesTab to hand to the next list. If the sales tab had no list, the values saved
    // earlier stay as they are.
    if (_salesList != nullptr) {
        _salesSearch = _salesList->search();
        _salesPage = _salesList->page();
        _salesList = nullptr;
    }
    if (_loaded != nullptr) {
        // Out of the widget tree at once; deleted later, since a click inside it may be
        // what redraws.
        _pages->removeWidget(_loaded);
        // removeWidget only takes the page out of the stack; it would remain a child of _pages
        // without this.
        _loaded->setParent(nullptr);
        _loaded->deleteLater();
        _loaded = nullptr;
        _tabs = nullptr;
        _tabPages = nullptr;
    }
    if (_loading) {
        _pages->setCurrentIndex(0);
        return;
    }
    _loaded = new QWidget;
    auto* column = new QVBoxLayout(_loaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The chain view has no tabs, so _tabs and _tabPages stay null after this branch.
    if (_chainBranch) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(_chainSummary());
        column->addWidget(scroll, 1);
        _pages->addWidget(_loaded);
        _pages->setCurrentWidget(_loaded);
        return;
    }
    // On a short screen the figures above scroll, and the tabs keep room for a few rows.
    auto* summary = new ui::FittedScrollArea(_periodFigures ? _periodSummary() : _summary());
    // With Maximum the summary may shrink but never grow past its size hint, so spare height goes
    // to the tabs, which have the stretch.
    summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(summary);
    column->addWidget(divider());
    _tabs = new QTabBar;
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    // The order is a contract with _showTab, which picks the builder by index: 0 sales, 1 low
    // stock, 2 expiry.
    for (const char* name : {"Vendas", "Stock Baixo", "Validade"}) {
        _tabs->addTab(QString::fromUtf8(name));
    }
    // _computePeriod leaves _periodFigures empty for today, so today has three tabs and other
    // periods have four.
    if (_periodFigures) {
        _tabs->addTab(QStringLiteral("Mais Vendidos"));
    }
    column->addWidget(_tabs);
    _tabPages = new QStackedWidget;
    _tabPages->setMinimumHeight(kFewestTabPixels);
    column->addWidget(_tabPages, 1);
    // A tab's rows are made when it is first shown: the expiry list of a large catalogue
    // holds hundreds of products that the opening screen does not show.
    for (int i = 0; i < _tabs->count(); ++i) {
        // An empty placeholder for each tab keeps the page numbers equal to the tab numbers until
        // _showTab swaps the real content in.
        _tabPages->addWidget(new QWidget);
    }
    _tabBuilt.assign(static_cast<std::size_t>(_tabs->count()), false);
    // The tab stays the same across a redraw if it still exists. Going from a period with tab 3
    // open to today leaves three tabs, 3 < 3 fails, and tab 0 opens.
    const int shown = selected < _tabs->count() ? selected : 0;
    _tabs->setCurrentIndex(shown);
    _showTab(shown);
    // Connected only once the opening tab is set, and _showTab is called directly above. The first
    // tab added to a QTabBar is already current, so setCurrentIndex(0) would send no signal and
    // its content would never be built.
    connect(_tabs, &QTabBar::currentChanged, this, &ReportsScreen::_showTab);
    _pages->addWidget(_loaded);
    _pages->setCurrentWidget(_loaded);
}

// Builds the tab's content on its first visit and afterwards only switches to it. The built
// content lasts until the next _draw, which starts again with placeholders.
void ReportsScreen::_showTab(int index) {
    if (_tabPages == nullptr || index < 0 || index >= _tabPages->count()) {
        return;
    }
    if (!_tabBuilt[static_cast<std::size_t>(index)]) {
        QWidget* built = nullptr;
        try {
            built = index == 0                 ? _buildSalesTab()
                    : index == 1               ? _buildLowStockTab()
                    : index == kTopProductsTab ? _buildTopProductsTab()
                                               : _buildExpiryTab();
        } catch (const std::exception& error) {
            // A record the list cannot read, such as a stock stored as text.
            _showFailure(error);
            // The message takes the tab's place and counts as built, so the failure is shown once
            // and not on each visit; the next redraw tries again.
            built = emptyText(QStringLiteral("Não foi possível mostrar esta lista."));
        }
        QWidget* placeholder = _tabPages->widget(index);
        // Inserting before removing keeps the other numbers right. For index 1 the new page
        // becomes 1 and pushes the placeholder to 2; removing the placeholder moves the later
        // pages back to where they were.
        _tabPages->insertWidget(index, built);
        _tabPages->removeWidget(placeholder);
        placeholder->deleteLater();
        _tabBuilt[static_cast<std::size_t>(index)] = true;
    }
    _tabPages->setCurrentIndex(index);
}

QWidget* ReportsScreen::_summary() {
    // One reading of the clock serves the heading and all the figures, so they speak of the same
    // day even when midnight passes while this runs.
    const QDateTime now = clock::now();
    const Summary summary = summaryBlock("Vendas de Hoje (" + Utils::dateYmd(now.date()) + ")");
    summary.cards->addWidget(metricCard(QStringLiteral("Total do Dia"),
                                        Utils::money(_figures._todayTotal(now)),
                                        ui::Icon::Payments));
    summary.cards->addWidget(metricCard(QStringLiteral("Talões"),
                                        QString::number(_figures._todaySales(now).size()),
                                        ui::Icon::Receipt));
    _addPaymentChips(summary.column, _figures._todayByPay(now));
    return summary.block;
}

// Adds nothing at all for an empty total, so no blank strip is left under the cards.
void ReportsScreen::_addPaymentChips(QVBoxLayout* column, const PaymentTotals& byPay) {
    if (byPay.empty()) {
        return;
    }
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("chips"));
    auto* chipFlow = new ui::FlowLayout(chips, 8);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [code, total] : byPay) {
        chipFlow->addWidget(paymentChip(_payLabel(code) + ": " + Utils::money(total)));
    }
    column->addWidget(chips);
}

QWidget* ReportsScreen::_buildSalesTab() {
    if (_figures.positionsBetween(dayNumber(_period.first), dayNumber(_period.last), true)
            .empty()) {
        return emptyText(QStringLiteral("Nenhuma venda neste período."));
    }
    // The pointer is kept so that _draw can read the search and page back before the list is
    // destroyed. It stays null when the period has no sales. The callback opens the details of the
    // sale the user picked.
    _salesList = new PeriodSalesList(
        _figures, _period, _userNames, [this](const Record& sale) { _showSaleDetails(sale); },
        _salesSearch, _salesPage);
    return _salesList;
}

QWidget* ReportsScreen::_buildLowStockTab() {
    const std::vector<const Record*> low = _figures._lowStock();
    if (low.empty()) {
        return emptyText("Tudo OK. Nenhum produto com stock baixo (≤ " +
                         QString::number(_figures.lowStockThreshold()) + ").");
    }
    std::vector<ui::ListRow> rows;
    rows.reserve(low.size());
    for (const Record* product : low) {
        QString stock = "Stock: " + ReportFigures::stockText(*product);
        // Products that need a count get the darker red and an extra note after the stock figure,
        // so they stand out from those that are merely low, which stay orange.
        if (ReportFigures::needsCount(*product)) {
            ui::ListRow row = productRow(*product, ui::Icon::Warning, kDarkRed,
                                         stock + kBullet + QString::fromUtf8(kNeedsCount));
            row.trailingColor = QColor::fromRgba(kDarkRed);
            rows.push_back(std::move(row));
            continue;
        }
        rows.push_back(productRow(*product, ui::Icon::Warning, kOrange, stock));
    }
    return rowList(std::move(rows), this);
}

QWidget* ReportsScreen::_buildExpiryTab() {
    const std::vector<ExpiringLot> expired = _figures._expired();
    const std::vector<ExpiringLot> soon = _figures._expiringSoon();
    if (expired.empty() && soon.empty()) {
        return emptyText(QStringLiteral("Nenhum produto expirado ou a expirar em breve."));
    }
    // One scrolling list of both sections: each section's rows take their whole height inside
    // it and never scroll on their own.
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Builds one section's rows and appends its list to `column`, so the calls must come in the
    // order the sections are to appear, each after its own heading.
    const auto section = [&](const std::vector<ExpiringLot>& lots, ui::Icon icon, QRgb color) {
        std::vector<ui::ListRow> rows;
        rows.reserve(lots.size());
        for (const ExpiringLot& lot : lots) {
            ui::ListRow row =
                productRow(*lot.product, icon, color,
                           QStringLiteral("Validade: ") + Utils::dateYmd(*lot.lot.expiry));
            row.subtitle = lotUnitsText(lot.lot);
            rows.push_back(std::move(row));
        }
        QListView* list = rowList(std::move(rows), this);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The first row's height stands for all of them, so the rows must be equally tall: 5 rows
        // of 56 pixels give a list of 280. Both calls below pass a list that is not empty, so row
        // 0 exists.
        list->setFixedHeight(list->sizeHintForRow(0) * static_cast<int>(lots.size()));
        column->addWidget(list);
    };
    if (!expired.empty()) {
        column->addWidget(heading(QStringLiteral("Expirados"), kDarkRed));
        section(expired, ui::Icon::Error, ui::kRed);
        column->addWidget(divider());
    }
    if (!soon.empty()) {
        column->addWidget(heading(
            "A expirar (em " + QString::number(_figures.expiryWarnDays()) + " dias)", kDarkOrange));
        section(soon, ui::Icon::Schedule, kOrange);
    }
    // Takes up the spare height, so that a short list stays at the top of the tab.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(tab);
    return scroll;
}

// Called from inside the sales list. When the sale was voided it ends in _refresh, which removes
// that same list, so nothing may use `sale` after that call.
void ReportsScreen::_showSaleDetails(const Record& sale) {
    SaleVoidOutcome outcome;
    try {
        outcome = showSaleDetails(_shop, sale, _saleDetails(sale), _printService.get(), this);
    } catch (const std::exception& error) {
        _showFailure(error);
        return;
    }
    // An empty message means there is nothing to tell the user, and the figures are left as they
    // are.
    if (outcome.message.isEmpty()) {
        return;
    }
    // A message without a void leaves the records unchanged as far as this screen is concerned, so
    // it is only shown and nothing is read again.
    if (!outcome.voided) {
        _toast(outcome.message);
        return;
    }
    // The screen may have been left while the details were open; then it must neither show a
    // message nor reload.
    if (isGone()) {
        return;
    }
    _toast(outcome.message);
    _refresh();
}

// Turns the stored record into ready-made texts for the dialog and changes nothing. Optional
// parts, the payment reference and the voided line, are set only when the sale has them.
SaleDetails ReportsScreen::_saleDetails(const Record& sale) const {
    SaleDetails details;
    details.saleId = reportText(sale, "id");
    details.receiptNo = receiptLabel(sale);
    details.title = "Venda #" + details.receiptNo + " — " + momentText(sale);
    const Value* items = sale.get("items");
    // A sale whose items are absent or not a list still opens, just without item lines; single
    // entries that are not maps are skipped in the same way.
    if (items != nullptr && items->isList()) {
        for (const Value& element : items->list()) {
            if (!element.isMap()) {
                continue;
            }
            const Record& item = element.map();
            // The line total is read from the record and not worked out from price and quantity,
            // so the text shows what was stored: price 50, quantity 2 and lineTotal 100 read as
            // "50 × 2 = 100", each amount in money format.
            details.items.emplace_back(reportText(item, "name"),
                                       Utils::money(fieldReal(item, "price")) + " × " +
                                           reportText(item, "qty") + " = " +
                                           Utils::money(fieldReal(item, "lineTotal")));
        }
    }
    details.payment = "Pagamento: " + _payLabel(reportText(sale, "paymentMethod"));
    details.total = "Total: " + Utils::money(ReportFigures::saleTotal(sale));
    if (const QString reference = paymentRefOf(sale); !reference.isEmpty()) {
        details.reference = QString::fromUtf8(kPaymentRefCaption) + ": " + reference;
    }
    if (isVoided(sale)) {
        details.voidedLine =
            voidedMark() + " — Motivo: " + reportText(sale, voidfield::kVoidReason) + kBullet +
            "Por: " + saleUserName(_userNames, reportText(sale, voidfield::kVoidedBy));
    }
    return details;
}

void ReportsScreen::_exportPdf() {
    if (_shareService == nullptr) {
        return;
    }
    try {
        // A returned text is a message for the user; no value means there is nothing to report.
        const std::optional<QString> failure =
            exportDailyReport(_shop, _figures, _userNames, *_shareService);
        if (failure && !isGone()) {
            _toast(*failure);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
}

// True means refused, and the user has already been told, so callers simply return.
bool ReportsScreen::_refusedTheShop() {
    // Checked again: the user signed in may have changed since the screen was drawn.
    if (mayChangeTheShop(Auth::currentUser(_shop))) {
        return false;
    }
    _toast(QStringLiteral("Sem permissão para alterar a loja."));
    return true;
}

void ReportsScreen::_editThresholds() {
    if (_refusedTheShop()) {
        return;
    }
    // Only administrators reach here; the lock time guards every account at this till.
    const AlertSettings current{_figures.thresholds(), readLockMinutes(_shop)};
    const std::optional<AlertSettings> answer = askAlertSettings(current, this);
    // No answer means the dialog was given up, and neither the thresholds nor the lock time is
    // touched.
    if (!answer) {
        return;
    }
    const ReportThresholds& thresholds = answer->thresholds;
    // Applied and drawn before anything is written, so the new limits show even if the writing
    // below fails.
    _figures.setThresholds(thresholds);
    _draw();
    try {
        writeReportThresholds(_shop, thresholds);
        // The lock time is optional in the answer and is written only when present; the thresholds
        // are always written first.
        if (answer->lockMinutes) {
            writeLockMinutes(_shop, *answer->lockMinutes);
        }
    } catch (const std::exception& error) {
        // A full or read-only disk: the thresholds hold for this screen only.
        _showFailure(error);
    }
    _refresh();
}

void ReportsScreen::_editShopInfo() {
    if (_refusedTheShop()) {
        return;
    }
    try {
        if (!editShopDetails(_shop, this)) {
            return;
        }
    } catch (const std::exception& error) {
        _showFailure(error);
        return;
    }
    if (isGone()) {
        return;
    }
    _toast(QStringLiteral("Definições guardadas."));
    // A redraw is enough here: the shop's details are not part of the sales figures, so no records
    // are read again.
    _draw();
}

void ReportsScreen::_openClosings() {
    // The closings screen shows each user what they may see, as at the till.
    if (ui::ScreenStack* screens = stack(); screens != nullptr) {
        screens->push(std::make_unique<ClosingsScreen>(_shop, _printService));
    }
}

// The text doubles as the state: empty means there is nothing to warn about, and _draw hides the
// notice by testing for that. It must run before the redraw.
void ReportsScreen::_noteServerContact() {
    const std::optional<QDateTime> since =
        _contact != nullptr ? _contact->outOfTouchSince() : std::nullopt;
    _reachNotice->setText(since ? outOfTouchNotice(*since) : QString());
}

void ReportsScreen::_choosePeriod(int index) {
    if (index < 0 || index >= static_cast<int>(kPeriodOptions.size())) {
        return;
    }
    const PeriodChoice choice = kPeriodOptions[static_cast<std::size_t>(index)].choice;
    // Only this choice asks for dates. The dialog starts from the period now shown, and a range of
    // a single day is accepted because only a first day later than the last is turned down.
    if (choice == PeriodChoice::Other) {
        const std::optional<ReportPeriod> asked = askPeriod(_period, this);
        if (!asked || asked->first > asked->last) {
            // The choice shown goes back to the period still shown.
            _periodChoice->setCurrentIndex(_choiceIndex);
            if (asked) {
                _toast(QStringLiteral("A data inicial é posterior à data final."));
            }
            return;
        }
        // Stored here because _computePeriod leaves _period alone for this choice and derives it
        // from the clock for the others.
        _period = *asked;
    }
    // Both change only after the dates are accepted, so a cancelled dialog leaves the old choice
    // whole.
    _choice = choice;
    _choiceIndex = index;
    _showNewChoice();
}

// The common end of the period, till and branch handlers. It recomputes from the records already
// in memory, asking the server only when the chain's figures are chosen. If that fails the user is
// told and the screen is still redrawn.
void ReportsScreen::_showNewChoice() {
    _salesPage = 0;
    try {
        _computePeriod();
    } catch (const std::exception& error) {
        _showFailure(error);
    }
    _draw();
}

// Entry 0 is all tills, and entry i stands for _tillCodes[i - 1]; _chooseTill depends on that
// shift. Codes and entries must therefore be rebuilt together.
void ReportsScreen::_fillTillChoice() {
    _tillCodes = _figures.tillCodes();
    const std::optional<QString> chosen = _figures.chosenTill();
    if (chosen && std::find(_tillCodes.begin(), _tillCodes.end(), *chosen) == _tillCodes.end()) {
        _tillCodes.push_back(*chosen);  // still chosen, though its sales are gone from sight
    }
    _tillChoice->clear();
    _tillChoice->addItem(QStringLiteral("Todas as caixas"));
    for (const QString& code : _tillCodes) {
        _tillChoice->addItem(tillLabel(code));
        if (chosen && code == *chosen) {
            // count() - 1 is the entry just added. If no till is chosen, entry 0 remains selected.
            _tillChoice->setCurrentIndex(_tillChoice->count() - 1);
        }
    }
}

void ReportsScreen::_chooseTill(int index) {
    // An index equal to the number of codes is still valid because of the extra first entry: with
    // 3 codes the rows run from 0 to 3, and row 3 is _tillCodes[2].
    if (index < 0 || index > static_cast<int>(_tillCodes.size())) {
        return;
    }
    _figures.chooseTill(
        index == 0 ? std::nullopt
                   : std::optional<QString>(_tillCodes[static_cast<std::size_t>(index - 1)]));
    _showNewChoice();
}

// Brings _period, the chain's figures and the shop's own period figures into line with the current
// choices. An unreachable chain is handled here; other exceptions go up to the caller.
void ReportsScreen::_computePeriod() {
    // Fixed choices are worked out afresh from the clock, so a screen left open overnight moves on
    // to the new day at its next refresh. Dates the user typed stay as they are.
    if (_choice != PeriodChoice::Other) {
        _period = periodOf(_choice, clock::now().date());
    }
    if (_chainBranch) {
        try {
            _chainFigures = _chain->figures(*_chainBranch, _period);
            _chainFailure.clear();
        } catch (const ChainUnavailable& failure) {
            // The old figures must go, or _chainSummary would show them under the newly chosen
            // branch or period. With none present it shows the stored message instead.
            _chainFigures.reset();
            _chainFailure = failure.message();
        }
    }
    if (_choice == PeriodChoice::Today) {
        // Being empty is a signal: _draw then shows _summary and leaves out the best sellers tab.
        _periodFigures.reset();
        return;
    }
    _periodFigures = velastra::periodFigures(_figures, _period, _expenses);
}

QWidget* ReportsScreen::_periodSummary() {
    // Needs _periodFigures to be set; _draw calls this only when it is.
    const PeriodFigures& figures = *_periodFigures;
    const Summary summary = summaryBlock(_periodChoice->itemText(_choiceIndex) + " (" +
                                         periodText(figures.period) + ")");
    addPeriodCards(summary, figures);
    _addPaymentChips(summary.column, figures.byPay);
    auto* margin = new QLabel(marginText(figures));
    margin->setObjectName(QStringLiteral("periodMargin"));
    margin->setWordWrap(true);
    margin->setContentsMargins(4, 2, 4, 2);
    summary.column->addWidget(margin);
    summary.column->addWidget(new SalesChart(figures.period.first, figures.centsByDay));
    return summary.block;
}

QWidget* ReportsScreen::_buildTopProductsTab() {
    return topProductsList(
        _periodFigures ? _periodFigures->topProducts : std::vector<ProductSales>{}, this);
}

// The entries are 0 for this branch, 1 for all branches, and from 2 on the items of _branches. The
// drop-down stays empty, and so hidden, without a chain source, for a user who may not change the
// shop, or on a till that is not part of a chain.
void ReportsScreen::_fillBranchChoice() {
    _branchChoice->clear();
    if (_chain == nullptr || !_mayChangeTheShop || !_chain->isChainTill()) {
        return;
    }
    const BranchFigures own = _chain->ownBranch();
    _branchChoice->addItem(QStringLiteral("Esta filial (%1)").arg(own.name));
    _branchChoice->addItem(QStringLiteral("Todas as filiais"));
    for (const BranchFigures& branch : _branches) {
        _branchChoice->addItem(QStringLiteral("Filial %1 — %2").arg(branch.code, branch.name));
    }
    _branchChoice->setCurrentIndex(_branchIndex);
}

bool ReportsScreen::_signInToChain() {
    ui::FormDialog dialog(QStringLiteral("Conta do proprietário"), QStringLiteral("Entrar"), this);
    dialog.addText(QStringLiteral(
        "Os números de todas as filiais são lidos no servidor com a conta do proprietário."));
    ui::TextField* account = dialog.addTextField(QStringLiteral("Conta"));
    ui::TextField* password = dialog.addTextField(QStringLiteral("Palavra-passe"), true);
    // The check does the sign-in itself, so a refusal comes back as the text to show, and an empty
    // string means success. Capturing by reference is sound because the dialog runs and ends
    // within this function.
    dialog.setCheck([&]() -> QString {
        if (account->text().trimmed().isEmpty()) {
            return QStringLiteral("Indique a conta.");
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The account name loses the spaces around it, but the password is passed exactly as
            // typed, since a space may belong to it.
            _chain->signIn(account->text().trimmed(), password->text());
            QApplication::restoreOverrideCursor();
        } catch (const ChainUnavailable& failure) {
            QApplication::restoreOverrideCursor();
            return failure.message();
        }
        return {};
    });
    return dialog.exec() == QDialog::Accepted;
}

void ReportsScreen::_chooseBranch(int index) {
    if (index < 0 || index >= _branchChoice->count()) {
        return;
    }
    // This branch's own figures need no sign-in; anything else does. The branch list is read after
    // signing in, so before that only the entry for all branches is on offer besides this one.
    if (index > 0 && !_chain->isSignedIn()) {
        if (!_signInToChain()) {
            // Giving up the sign-in puts the drop-down back on the branch still shown.
            _branchChoice->setCurrentIndex(_branchIndex);
            return;
        }
        try {
            _branches = _chain->branches();
        } catch (const ChainUnavailable& failure) {
            // The sign-in still stands when the list of branches cannot be read, so the choice
            // goes on with whatever _branches holds.
            _toast(failure.message());
        }
        // Set before the refill, because _fillBranchChoice clears the drop-down and selects this
        // index again.
        _branchIndex = index;
        _fillBranchChoice();
    }
    _branchIndex = index;
    if (index == 0) {
        _chainBranch.reset();
        _chainFigures.reset();
    } else if (index == 1) {
        // _chainBranch is an optional inside an optional. Empty means this shop's own figures, set
        // with an empty inner value means the whole chain, and set with a code means one branch.
        // emplace fills the outer one; assigning std::nullopt would clear it and fall back to this
        // shop.
        _chainBranch.emplace(std::nullopt);
    } else {
        // The two fixed entries come first, so row 2 is _branches[0].
        _chainBranch.emplace(_branches[static_cast<std::size_t>(index - 2)].code);
    }
    _showNewChoice();
}

QString ReportsScreen::_chainScope() const {
    // Tests the outer and then the inner optional before the double dereference. A branch with
    // code "02" gives "filial_02"; the whole chain gives the fixed name.
    return _chainBranch && *_chainBranch ? QStringLiteral("filial_") + **_chainBranch
                                         : QStringLiteral("todas_as_filiais");
}

QWidget* ReportsScreen::_chainSummary() {
    const QString scope = _branchChoice->itemText(_branchIndex);
    const Summary summary =
        summaryBlock(scope + QStringLiteral(" — ") + _periodChoice->itemText(_choiceIndex) + " (" +
                     periodText(_period) + ")");
    // No figures means the server could not be used; the heading stays, so the user still sees
    // which branch and period the message is about.
    if (!_chainFigures) {
        auto* failure = emptyText(_chainFailure);
        failure->setObjectName(QStringLiteral("chainFailure"));
        summary.column->addWidget(failure);
        summary.column->addStretch();
        return summary.block;
    }
    const PeriodFigures& figures = _chainFigures->figures;
    addPeriodCards(summary, figures);
    _addPaymentChips(summary.column, figures.byPay);
    summary.column->addWidget(new SalesChart(figures.period.first, figures.centsByDay));
    // With a single branch this table would only repeat the cards above.
    if (_chainFigures->branches.size() > 1) {
        summary.column->addWidget(
            heading(QStringLiteral("Por filial"), ui::colors().primary.rgba()));
        std::vector<ui::ListRow> rows;
        for (const BranchFigures& branch : _chainFigures->branches) {
            ui::ListRow row;
            row.icon = ui::Icon::Storefront;
            row.iconColor = ui::colors().primary;
            row.title = QStringLiteral("Filial %1 — %2").arg(branch.code, branch.name);
            row.subtitle = QStringLiteral("Talões: %1 • Despesas: %2")
                               .arg(QString::number(branch.saleCount),
                                    Utils::money(money::fromCents(branch.expensesCents)));
            row.trailing = Utils::money(money::fromCents(branch.salesCents));
            rows.push_back(std::move(row));
        }
        QListView* list = rowList(std::move(rows), summary.block);
        list->setObjectName(QStringLiteral("branchFigures"));
        // Reserves 56 pixels a row, so that 3 branches ask for 168. The list sits inside the
        // page's own scroll area and would otherwise be squeezed to its small default height.
        list->setMinimumHeight(static_cast<int>(_chainFigures->branches.size()) * 56);
        summary.column->addWidget(list);
    }
    summary.column->addWidget(
        heading(QStringLiteral("Mais Vendidos"), ui::colors().primary.rgba()));
    QWidget* top = topProductsList(figures.topProducts, summary.block);
    // At most 8 rows are reserved: 3 products give 208 pixels, 20 give 488 and the rest scroll
    // inside the list. With no products the 40 pixels leave room for the message.
    top->setMinimumHeight(std::min<int>(static_cast<int>(figures.topProducts.size()), 8) * 56 + 40);
    summary.column->addWidget(top);
    return summary.block;
}

void ReportsScreen::_exportCsv() {
    if (_shareService == nullptr) {
        return;
    }
    try {
        // Without the chain's figures there is nothing to write, so the user gets the same message
        // as on the screen and no files are made.
        if (_chainBranch && !_chainFigures) {
            _toast(_chainFailure);
            return;
        }
        // The chain's export is made from the figures the server sent. The shop's own consists of
        // three files: sales and expenses follow the chosen period, while the stock is that of
        // today whatever the period.
        const std::vector<CsvExport> files =
            _chainBranch ? chainCsv(*_chainFigures, _chainScope())
                         : std::vector<CsvExport>{
                               salesCsv(_figures, _period, _userNames),
                               expensesCsv(_expenses, _period, _userNames, _figures.chosenTill()),
                               stockCsv(_figures.products(), clock::now().date()),
                           };
        const std::optional<QString> message = exportPeriodCsv(files, *_shareService);
        if (message && !isGone()) {
            _toast(*message);
        }
    } catch (const std::exception& error) {
        _showFailure(error);
    }
}

}  // namespace velastra
