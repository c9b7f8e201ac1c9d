#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

#include "common/record_access.h"
#include "reports/report_figures.h"
#include "reports/report_period.h"
#include "reports/report_settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velastra {

// The sales of the chosen period, newest first, a page at a time: only the sales of the page
// shown are read whole, so a period of years opens as fast as a day. A field above finds a
// sale by its receipt number within the period; each row opens the sale's details.
class PeriodSalesList final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kPageSize = 20;

    using OpenSale = std::function<void(const Record& sale)>;

    // `figures` and `userNames` must outlive the list. Opens at `page` (clamped) of the sales
    // that `search` finds.
    PeriodSalesList(const ReportFigures& figures, const ReportPeriod& period,
                    const UserNames& userNames, OpenSale openSale, const QString& search = {},
                    std::size_t page = 0, QWidget* parent = nullptr);

    const QString& search() const { return _search; }
    std::size_t page() const { return _page; }
    std::size_t pageCount() const;
    // How many sales the search finds in the period (all of them when it is blank).
    std::size_t found() const { return _positions.size(); }

    void setSearch(const QString& search);
    void showPage(std::size_t page);

private:
    void drawPage();
    QWidget* saleRow(std::size_t position);

    const ReportFigures& _figures;
    ReportPeriod _period;
    const UserNames& _userNames;
    OpenSale _openSale;
    QString _search;
    std::size_t _page = 0;
    std::vector<std::size_t> _positions;  // newest first
    QLineEdit* _searchField;
    QVBoxLayout* _rows;
    QWidget* _shown = nullptr;
    QPushButton* _newer;
    QPushButton* _older;
    QLabel* _pageText;
};

}  // namespace velastra
