/*
 * Shows a period's sales page by page, with a receipt search above and a pager below. A search
 * asks periodSales for the positions of the matching sales, and drawing a page reads whole just
 * the sales at that page's positions. The constructor, setSearch and showPage settle `_page`, and
 * the first two also `_positions`, before they call drawPage, which rebuilds the rows and the
 * pager from both.
 */
#include "period_sales_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "common/labels.h"
#include "common/utils.h"
#include "common/voided_sale.h"
#include "report_widgets.h"
#include "reports/period_sales.h"
#include "reports/sale_moment.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace velastra {
namespace {

const QString kBullet = QStringLiteral("  •  ");

// Empty when the sale has no readable moment; the row is still shown, with nothing between its
// bullets.
QString momentText(const Record& sale) {
    const std::optional<QDateTime> moment = saleMoment(sale);
    return moment ? Utils::dateYmd(*moment) + " " + Utils::timeHm(*moment) : QString();
}

}  // namespace

// The field, the buttons and the page text are created without a parent. They get one, and with it
// an owner, when the layouts below take them in.
PeriodSalesList::PeriodSalesList(const ReportFigures& figures, const ReportPeriod& period,
                                 const UserNames& userNames, OpenSale openSale,
                                 const QString& search, std::size_t page, QWidget* parent)
    : QWidget(parent),
      _figures(figures),
      _period(period),
      _userNames(userNames),
      _openSale(std::move(openSale)),
      _searchField(new QLineEdit),
      _rows(new QVBoxLayout),
      _newer(new QPushButton(QStringLiteral("‹ Mais recentes"))),
      _older(new QPushButton(QStringLiteral("Mais antigas ›"))),
      _pageText(new QLabel) {
    setObjectName(QStringLiteral("periodSales"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _searchField->setObjectName(QStringLiteral("receiptSearch"));
    _searchField->setPlaceholderText(QStringLiteral("Procurar pelo número do recibo"));
    _searchField->setText(search);
    auto* searchLine = new QHBoxLayout;
    searchLine->setContentsMargins(16, 8, 16, 8);
    searchLine->addWidget(_searchField);
    column->addLayout(searchLine);
    column->addWidget(divider());

    auto* rowsHolder = new QWidget;
    rowsHolder->setLayout(_rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The holder has its layout before it is handed over, as QScrollArea requires. It then stays
    // for the life of the list, while drawPage swaps the page inside `_rows`.
    scroll->setWidget(rowsHolder);
    column->addWidget(scroll, 1);

    _newer->setObjectName(QStringLiteral("newerSales"));
    _older->setObjectName(QStringLiteral("olderSales"));
    _pageText->setObjectName(QStringLiteral("salesPage"));
    _pageText->setAlignment(Qt::AlignCenter);
    for (QPushButton* button : {_newer, _older}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    auto* pager = new QHBoxLayout;
    pager->setContentsMargins(16, 6, 16, 6);
    pager->addWidget(_newer);
    pager->addWidget(_pageText, 1);
    pager->addWidget(_older);
    column->addWidget(divider());
    column->addLayout(pager);

    // Connected after the field was filled above, so that the opening text does not run setSearch,
    // which would go back to page 0 and draw too early.
    connect(_searchField, &QLineEdit::textChanged, this, &PeriodSalesList::setSearch);
    connect(_newer, &QPushButton::clicked, this, [this] { showPage(_page - 1); });
    connect(_older, &QPushButton::clicked, this, [this] { showPage(_page + 1); });

    _search = search;
    _positions = periodSales(_figures, _period, _search);
    // pageCount() is at least 1, so the subtraction cannot wrap. Pages count from 0: with 45 sales
    // there are 3, and a request for page 9 opens page 2.
    _page = std::min(page, pageCount() - 1);
    drawPage();
}

std::size_t PeriodSalesList::pageCount() const {
    // Rounds up: 41 sales give (41 + 19) / 20 = 3 pages, 40 give 2. An empty result still counts
    // as one page, which carries the message that nothing was found.
    return std::max<std::size_t>(1, (_positions.size() + kPageSize - 1) / kPageSize);
}

// Runs on each change of the field's text. A call from elsewhere changes the list but leaves the
// field's text as it was.
void PeriodSalesList::setSearch(const QString& search) {
    _search = search;
    // Only the facts the figures noted are read: a search of years answers as the user types.
    _positions = periodSales(_figures, _period, _search);
    // The new result may have fewer pages, so the old page number could lie past its end.
    _page = 0;
    drawPage();
}

void PeriodSalesList::showPage(std::size_t page) {
    // A page out of range is ignored, not clamped. This also stops `_page - 1` on page 0, which
    // wraps to the largest std::size_t.
    if (page >= pageCount()) {
        return;
    }
    _page = page;
    drawPage();
}

void PeriodSalesList::drawPage() {
    if (_shown != nullptr) {
        // Deleted later: a click on one of its rows may be what redraws.
        _rows->removeWidget(_shown);
        // Losing its parent hides the old page now, while its deletion waits for the event loop.
        _shown->setParent(nullptr);
        _shown->deleteLater();
    }
    _shown = new QWidget;
    auto* column = new QVBoxLayout(_shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_positions.empty()) {
        column->addWidget(
            emptyText(_search.trimmed().isEmpty()
                          ? QStringLiteral("Nenhuma venda neste período.")
                          : "Nenhuma venda com o recibo " + _search.trimmed() + " neste período."));
    }
    const std::size_t first = _page * kPageSize;
    // With 45 sales, page 2 covers indexes 40 to 44. With none, both bounds are 0 and no row is
    // added.
    const std::size_t end = std::min(_positions.size(), first + kPageSize);
    for (std::size_t i = first; i < end; ++i) {
        column->addWidget(saleRow(_positions[i]));
        column->addWidget(divider());
    }
    // Takes up the spare height, so that a short page keeps its rows at the top.
    column->addStretch(1);
    _rows->addWidget(_shown);
    // At once, not when the event loop next runs: a key typed right after may open a row. Never
    // hidden explicitly, or it would stay hidden when the list itself is first shown.
    if (isVisible()) {
        _shown->show();
    }

    _newer->setEnabled(_page > 0);
    _older->setEnabled(_page + 1 < pageCount());
    // Pages are shown counting from 1: `_page` 2 of 45 sales reads "Página 3 de 3  •  45 vendas".
    // The text is blank when nothing is found.
    _pageText->setText(_positions.empty() ? QString()
                                          : "Página " + QString::number(_page + 1) + " de " +
                                                QString::number(pageCount()) + kBullet +
                                                QString::number(_positions.size()) +
                                                (_positions.size() == 1 ? " venda" : " vendas"));
}

QWidget* PeriodSalesList::saleRow(std::size_t position) {
    // The whole read of a sale happens here, once per row, so drawing a page costs at most
    // kPageSize of them.
    const Record sale = _figures.readSale(position);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("saleRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 8, 8);
    line->setSpacing(14);
    QLabel* badge = textBadge(receiptLabel(sale));
    badge->setObjectName(QStringLiteral("receiptBadge"));
    line->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A voided sale keeps its place and its total in the list, and is told apart by the mark after
    // the total and the red title.
    const bool voided = isVoided(sale);
    auto* title = new QLabel("Total: " + Utils::money(ReportFigures::saleTotal(sale)) +
                             (voided ? " — " + QString::fromUtf8(kVoidedMark) : QString()));
    title->setObjectName(QStringLiteral("saleTitle"));
    title->setStyleSheet(
        voided
            ? QStringLiteral("font-weight: 600; color: %1;").arg(QColor::fromRgba(ui::kRed).name())
            : QStringLiteral("font-weight: 600;"));
    auto* subtitle =
        new QLabel(paymentLabel(reportText(sale, "paymentMethod")) + kBullet + momentText(sale) +
                   kBullet + "Por: " + saleUserName(_userNames, reportText(sale, "userId")));
    subtitle->setObjectName(QStringLiteral("saleSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors().onSurfaceVariant.name()));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    auto* open = new QToolButton;
    open->setIcon(ui::makeIcon(ui::Icon::Visibility, ui::colors().primary, 22));
    open->setToolTip(QStringLiteral("Ver detalhes"));
    open->setAutoRaise(true);
    open->setCursor(Qt::PointingHandCursor);
    // The sale is captured by value because the click comes long after this method has returned.
    // `_openSale` must hold a function, since calling an empty std::function throws.
    connect(open, &QToolButton::clicked, this, [this, sale] { _openSale(sale); });
    line->addWidget(open);
    return row;
}

}  // namespace velastra
