#pragma once

#include <QDate>
#include <QWidget>

#include <vector>

namespace velastra {

// The sales of a period day by day as bars, drawn with the painter: the highest day's amount
// at the top of the scale, and the first, middle and last dates under the bars.
class SalesChart final : public QWidget {
    Q_OBJECT
public:
    // `centsByDay`: one amount per day from `firstDay` on.
    SalesChart(const QDate& firstDay, std::vector<qint64> centsByDay, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDate _firstDay;
    std::vector<qint64> _centsByDay;
};

}  // namespace velastra
