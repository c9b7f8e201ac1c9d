/*
 * Runs Qt's QListView and RowListView side by side on one shared model and takes whatever
 * QListView does as the expected result. openTwoLists builds the pair, scrollBoth keeps their
 * offsets in step, and drawn or onScreen turns each list into an image to compare. The tests give
 * both lists the same input and then compare rectangles, hits, pixels, scroll values, current rows
 * or selections. The last test has no reference list: it counts index requests on a model of a
 * million rows to show that the work follows the rows in sight.
 */
#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QImage>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "ui/icons.h"
#include "ui/row_delegate.h"
#include "ui/row_list_model.h"
#include "ui/row_list_view.h"
#include "ui/theme.h"

using namespace velastra;

namespace {

// Rows of every kind the delegate draws: with and without a badge, subtitle and end text.
std::vector<ui::ListRow> sampleRows(int count) {
    // The divisors 2, 3, 5 and 7 share no factor, so the mixtures repeat only after 210 rows. Row
    // 0 has no badge, subtitle or end text, row 1 has all three, and row 15 has only the end text
    // "-15".
    std::vector<ui::ListRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ui::ListRow row;
        const bool in = i % 2 == 0;
        row.icon = in ? ui::Icon::ArrowDownward : ui::Icon::ArrowUpward;
        row.iconColor = QColor::fromRgba(in ? ui::kGreen : ui::kRed);
        row.badge = i % 3 != 0;
        row.title = QStringLiteral("Produto %1 com um nome comprido para cortar").arg(i);
        if (i % 5 != 0) {
            // The minute is padded to two digits, so row 61 ends in "10:01" and every subtitle has
            // the same length.
            row.subtitle = QStringLiteral("Razão: Venda • Por: Ana Admin • 2025-07-04 10:%1")
                               .arg(i % 60, 2, 10, QLatin1Char('0'));
        }
        if (i % 7 != 0) {
            row.trailing = (in ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(i);
            row.trailingColor = row.iconColor;
        }
        rows.push_back(row);
    }
    return rows;
}

// The same rows in Qt's own QListView and in a RowListView, configured and sized alike, each
// a window of its own.
struct TwoLists {
    // Declared before the two lists, so it is destroyed after them and neither list is left with a
    // dead model.
    ui::RowListModel model;
    QListView reference;
    ui::RowListView view;

    // The order matters to callers that collect results in a vector: position 0 is the reference,
    // position 1 the view under test.
    std::array<QListView*, 2> both() { return {&reference, &view}; }
};

std::unique_ptr<TwoLists> openTwoLists(int rows, QSize size, const QString& styleSheet = {}) {
    // Held by pointer because widgets and models can be neither copied nor moved. A null result
    // means a window never appeared, so callers check it before use.
    auto lists = std::make_unique<TwoLists>();
    lists->model.setRows(sampleRows(rows));
    int left = 0;
    for (QListView* list : lists->both()) {
        // Side by side, so that the mouse is over one at a time.
        list->move(left, 0);
        left += size.width() + 20;
        ui::configureListView(list);
        list->setModel(&lists->model);
        // A view does not own its delegate, so each list is made the parent of its own one.
        list->setItemDelegate(new ui::RowDelegate(list));
        list->setStyleSheet(styleSheet);
        list->resize(size);
        list->show();
    }
    // A second loop, so that both windows are already shown before the first wait starts.
    for (QListView* list : lists->both()) {
        if (!QTest::qWaitForWindowExposed(list)) {
            return nullptr;
        }
        // The layouts the resizes asked for, done now rather than after their delay.
        list->doItemsLayout();
    }
    QApplication::processEvents();
    return lists;
}

void scrollBoth(TwoLists& lists, int value) {
    for (QListView* list : lists.both()) {
        // The scroll bar clamps the value to its range, and setting the same number in both lists
        // keeps them comparable even if an earlier step left them apart.
        list->verticalScrollBar()->setValue(value);
    }
    QApplication::processEvents();
}

QImage drawn(QListView* list) {
    // Grabbing renders the viewport afresh, so this shows what the list would paint now, not what
    // earlier scrolling left on the screen. The fixed format lets images be compared pixel by
    // pixel.
    return list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// What the window holds on the screen, as last painted: scrolled pixels included.
QImage onScreen(QListView* list) {
    return list->screen()
        ->grabWindow(list->winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

constexpr QPoint kAway(3000, 3000);

// A million rows of text, counting how often the view asks the model for an index.
class CountingModel final : public QAbstractListModel {
public:
    // Large enough that work done for each row would far exceed the bounds in the test, while the
    // total height in pixels still fits an int for any row under about 2,100 pixels.
    static constexpr int kRows = 1'000'000;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kRows;
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        // The view calls this through a const model, hence the mutable counter. Calls from the
        // test itself are counted too.
        ++asked;
        return QAbstractListModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Linha %1").arg(index.row()))
                                       : QVariant();
    }

    mutable qint64 asked = 0;
};

}  // namespace

// The list of rows of one height against Qt's QListView with the same rows, delegate and
// settings: the same places, drawing, scrolling, keys and selection, without laying out every
// row.
class RowListViewTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ui::registerIconFont();
        ui::applyTheme(*qApp);
        // Away from the windows: a row lit by the mouse is lit on purpose.
        QCursor::setPos(kAway);
    }

    void rowsLieWhereQListViewPutsThem();
    void drawsWhatQListViewDraws();
    void scrollingShowsWhatQListViewShows();
    void keysMoveAsInQListView_data();
    void keysMoveAsInQListView();
    void scrollsToARowAsQListView();
    void clicksAndShiftKeysSelectAsInQListView();
    void aMillionRowsAreAskedForOnlyWhereShown();
};

void RowListViewTest::rowsLieWhereQListViewPutsThem() {
    // With room left under the rows, as the screens leave it for their buttons.
    const auto lists =
        openTwoLists(1000, QSize(420, 560), QStringLiteral("QListView { padding-bottom: 90px; }"));
    QVERIFY(lists != nullptr);
    QListView& reference = lists->reference;
    ui::RowListView& view = lists->view;
    QCOMPARE(view.rowHeight(), ui::RowDelegate::kRowHeight);
    QCOMPARE(view.viewport()->geometry(), reference.viewport()->geometry());
    QScrollBar* referenceBar = reference.verticalScrollBar();
    QScrollBar* bar = view.verticalScrollBar();
    // Shows that the reference has really laid out its rows: 1000 rows of 68 pixels make 68,000,
    // and a viewport of at most 560 leaves a maximum of 67,440 or more. Without this, two empty
    // lists could agree.
    QVERIFY(referenceBar->maximum() > 60'000);
    QCOMPARE(bar->minimum(), referenceBar->minimum());
    QCOMPARE(bar->maximum(), referenceBar->maximum());
    QCOMPARE(bar->pageStep(), referenceBar->pageStep());
    QCOMPARE(bar->singleStep(), referenceBar->singleStep());
    QCOMPARE(bar->isVisible(), referenceBar->isVisible());
    QCOMPARE(view.horizontalScrollBar()->maximum(), reference.horizontalScrollBar()->maximum());

    const int last = lists->model.rowCount() - 1;
    // Offsets on both sides of a row edge (67, 68, 69), one that cuts 5 pixels off row 7 (481),
    // one that puts row 500 exactly at the top (34,000 = 500 * 68), and the end.
    for (const int value : {0, 1, 67, 68, 69, 7 * 68 + 5, 34'000, referenceBar->maximum()}) {
        scrollBoth(*lists, value);
        QCOMPARE(bar->value(), referenceBar->value());
        // Rows far out of sight are asked for as well, so their rectangles must also match,
        // including those above the viewport.
        for (const int row : {0, 1, 2, 6, 7, 100, 499, 500, 501, last - 1, last}) {
            const QModelIndex index = lists->model.index(row, 0);
            QCOMPARE(view.visualRect(index), reference.visualRect(index));
        }
        const QRect area = reference.viewport()->rect();
        // A step of 5 does not divide 68, so the samples fall at different heights within
        // successive rows. The first and last samples in both directions lie outside the viewport.
        for (int y = -2; y <= area.height() + 2; y += 5) {
            for (const int x : {-1, 0, 1, area.width() / 2, area.width() - 1, area.width()}) {
                const QPoint point(x, y);
                QCOMPARE(view.indexAt(point), reference.indexAt(point));
            }
        }
    }
    QVERIFY(!view.visualRect(QModelIndex()).isValid());
    // The lists are still at their maximum from the last round, so a point this far down lies past
    // the last row.
    QVERIFY(!view.indexAt(QPoint(10, reference.viewport()->height() + 200)).isValid());
}

void RowListViewTest::drawsWhatQListViewDraws() {
    const auto lists = openTwoLists(300, QSize(420, 500));
    QVERIFY(lists != nullptr);
    for (QListView* list : lists->both()) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Row 2 becomes current and selected, so the images at the small offsets include the
        // selected look.
        list->setCurrentIndex(lists->model.index(2, 0));
    }
    for (const int value :
         {0, 30, 68 * 100 + 17, lists->reference.verticalScrollBar()->maximum()}) {
        scrollBoth(*lists, value);
        const QImage expected = drawn(&lists->reference);
        QCOMPARE(drawn(&lists->view), expected);
    }

    // The row under the mouse is drawn lit, and no longer once the mouse has left.
    scrollBoth(*lists, 30);
    const QImage unlit = drawn(&lists->reference);
    QCOMPARE(drawn(&lists->view), unlit);
    const QPoint over(200, 150);
    for (QListView* list : lists->both()) {
        // The events are sent straight to each viewport without moving the real cursor, so both
        // lists can be lit at the same time. At offset 30 the point is at 150 + 30 = 180 in the
        // content, which is row 2 (136 to 203).
        QHoverEvent enter(QEvent::HoverEnter, over, list->viewport()->mapToGlobal(over),
                          QPoint(-1, -1));
        QApplication::sendEvent(list->viewport(), &enter);
    }
    QApplication::processEvents();
    const QImage lit = drawn(&lists->reference);
    // If hovering changed nothing in the reference, the comparison that follows would prove
    // nothing.
    QVERIFY(lit != unlit);
    QCOMPARE(drawn(&lists->view), lit);
    for (QListView* list : lists->both()) {
        QHoverEvent leave(QEvent::HoverLeave, QPoint(-1, -1), QPoint(-1, -1), over);
        QApplication::sendEvent(list->viewport(), &leave);
    }
    QApplication::processEvents();
    QCOMPARE(drawn(&lists->reference), unlit);
    QCOMPARE(drawn(&lists->view), unlit);

    // A mouse move lights the row under it too, and rows scrolled under the still mouse are
    // lit in turn. (The mouse is over one list at a time.)
    const int further = 30 + 3 * 68 + 10;
    scrollBoth(*lists, further);
    // Taken before the mouse arrives, as the baseline for telling that the scrolled row is lit.
    const QImage unlitFurther = drawn(&lists->reference);
    QCOMPARE(drawn(&lists->view), unlitFurther);
    scrollBoth(*lists, 30);
    std::vector<QImage> moved;
    std::vector<QImage> scrolled;
    for (QListView* list : lists->both()) {
        QTest::mouseMove(list->viewport(), over);
        QApplication::processEvents();
        moved.push_back(drawn(list));
        // The mouse stays where it is, so any change of the lit row must come from the scroll
        // alone.
        list->verticalScrollBar()->setValue(further);
        QApplication::processEvents();
        scrolled.push_back(drawn(list));
        // The cursor has to leave this list before the next one is tried, or the two would not
        // start from the same state.
        QCursor::setPos(kAway);
        QApplication::processEvents();
    }
    QVERIFY(moved[0] != unlit);
    QCOMPARE(moved[1], moved[0]);
    QVERIFY(scrolled[0] != unlitFurther);
    QCOMPARE(scrolled[1], scrolled[0]);
}

void RowListViewTest::scrollingShowsWhatQListViewShows() {
    const auto lists = openTwoLists(300, QSize(420, 500));
    QVERIFY(lists != nullptr);
    QCOMPARE(onScreen(&lists->view), onScreen(&lists->reference));
    // Small steps move what is already drawn and draw only the rows uncovered.
    for (const int step : {5, 68, 3, 200, -40, -1, 1000, -333}) {
        scrollBoth(*lists, lists->reference.verticalScrollBar()->value() + step);
        QCOMPARE(lists->view.verticalScrollBar()->value(),
                 lists->reference.verticalScrollBar()->value());
        // This reads the window and not a fresh grab, because a wrongly moved or unpainted strip
        // would vanish in a new rendering.
        const QImage expected = onScreen(&lists->reference);
        QCOMPARE(onScreen(&lists->view), expected);
    }
}

void RowListViewTest::keysMoveAsInQListView_data() {
    QTest::addColumn<int>("height");

    // The heights vary how many whole rows make a page, down to 50 pixels, where not even one row
    // of 68 fits.
    QTest::newRow("seven rows exactly") << 7 * 68;
    QTest::newRow("seven rows and a part") << 7 * 68 + 30;
    QTest::newRow("one row and a pixel") << 69;
    QTest::newRow("less than a row") << 50;
}

void RowListViewTest::keysMoveAsInQListView() {
    QFETCH(int, height);
    const auto lists = openTwoLists(200, QSize(420, height));
    QVERIFY(lists != nullptr);
    for (QListView* list : lists->both()) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // Page Down, Down and Page Up come twice. The current row is the same each time, but the
    // offset left by the keys before may not be.
    const int keys[] = {Qt::Key_Down,     Qt::Key_Up,   Qt::Key_PageDown, Qt::Key_PageUp,
                        Qt::Key_Home,     Qt::Key_End,  Qt::Key_Left,     Qt::Key_Right,
                        Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageUp};
    int moved = 0;
    // The starts gather around the limits of a seven-row page (6, 7, 8), the first row of the last
    // such page (193 = 200 - 7) and both ends of the list.
    for (const int start : {0, 1, 3, 6, 7, 8, 100, 192, 193, 198, 199}) {
        for (const int key : keys) {
            for (QListView* list : lists->both()) {
                // Only the current row is set again before each key. The scroll offset is not
                // reset to zero, so a difference in scrolling can carry into later keys and show
                // up there.
                list->setCurrentIndex(lists->model.index(start, 0));
                QTest::keyClick(list, static_cast<Qt::Key>(key));
            }
            const QString what = QStringLiteral("from row %1, key %2").arg(start).arg(key);
            QVERIFY2(lists->view.currentIndex() == lists->reference.currentIndex(),
                     qPrintable(what + QStringLiteral(": row %1, not %2")
                                           .arg(lists->view.currentIndex().row())
                                           .arg(lists->reference.currentIndex().row())));
            QVERIFY2(lists->view.verticalScrollBar()->value() ==
                         lists->reference.verticalScrollBar()->value(),
                     qPrintable(what));
            // There are 11 starts and 11 keys, so 121 cases. Counting real moves guards against
            // both lists merely ignoring the keys and so agreeing.
            moved += lists->view.currentIndex().row() != start ? 1 : 0;
        }
    }
    // Most keys moved the current row somewhere.
    QVERIFY2(moved > 40, qPrintable(QString::number(moved)));
}

void RowListViewTest::scrollsToARowAsQListView() {
    const auto lists = openTwoLists(500, QSize(420, 500));
    QVERIFY(lists != nullptr);
    using Hint = QAbstractItemView::ScrollHint;
    for (const Hint hint :
         {QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtTop,
          QAbstractItemView::PositionAtBottom, QAbstractItemView::PositionAtCenter}) {
        // At 0, row 7 (476 to 543) is cut by the lower edge at 500. At 13,611, row 200 is cut by
        // 11 pixels at the top and row 199 is just out of sight.
        for (const int from : {0, 68 * 200 + 11}) {
            for (const int row : {0, 1, 3, 6, 7, 199, 200, 250, 498, 499}) {
                // The offset is set again for every case, because the result of EnsureVisible
                // depends on where the list was.
                scrollBoth(*lists, from);
                for (QListView* list : lists->both()) {
                    list->scrollTo(lists->model.index(row, 0), hint);
                }
                QVERIFY2(lists->view.verticalScrollBar()->value() ==
                             lists->reference.verticalScrollBar()->value(),
                         qPrintable(QStringLiteral("row %1 from %2, hint %3: %4, not %5")
                                        .arg(row)
                                        .arg(from)
                                        .arg(hint)
                                        .arg(lists->view.verticalScrollBar()->value())
                                        .arg(lists->reference.verticalScrollBar()->value())));
            }
        }
    }
    // The last row at the bottom, drawn whole.
    lists->view.scrollTo(lists->model.index(499, 0), QAbstractItemView::PositionAtBottom);
    // QRect::bottom() is the last pixel inside the rectangle, hence the minus one.
    QCOMPARE(lists->view.visualRect(lists->model.index(499, 0)).bottom(),
             lists->view.viewport()->height() - 1);
}

void RowListViewTest::clicksAndShiftKeysSelectAsInQListView() {
    const auto lists = openTwoLists(200, QSize(420, 500));
    QVERIFY(lists != nullptr);
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (QListView* list : lists->both()) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        clicks.push_back(std::make_unique<QSignalSpy>(list, &QAbstractItemView::clicked));
    }
    const auto selectedRows = [](QListView* list) {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) {
            rows << index.row();
        }
        // The selection model promises no row order, so the rows are sorted before they are
        // compared.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // An offset of 292 puts the click at y 100 on content pixel 392, which is row 5 (340 to 407).
    scrollBoth(*lists, 68 * 4 + 20);
    for (QListView* list : lists->both()) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    }
    QCOMPARE(clicks[0]->count(), 1);
    QCOMPARE(clicks[1]->count(), 1);
    // Indexes from the two lists can be compared directly because both come from the same model.
    QCOMPARE(clicks[1]->at(0).at(0).value<QModelIndex>(),
             clicks[0]->at(0).at(0).value<QModelIndex>());
    QCOMPARE(selectedRows(&lists->view), selectedRows(&lists->reference));
    QCOMPARE(selectedRows(&lists->view).size(), 1);

    // The selection is kept from key to key and grows from the clicked row: after the two Down
    // keys it is rows 5 to 7.
    for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up}) {
        for (QListView* list : lists->both()) {
            QTest::keyClick(list, static_cast<Qt::Key>(key), Qt::ShiftModifier);
        }
        QCOMPARE(selectedRows(&lists->view), selectedRows(&lists->reference));
    }
    QVERIFY(selectedRows(&lists->view).size() > 5);

    // A click elsewhere with Shift held takes the rows in between.
    for (QListView* list : lists->both()) {
        // The plain click sets a new anchor. The second is 390 pixels lower, which crosses five or
        // six row edges, so six or seven rows are selected when nothing scrolls in between.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, 30));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 420));
    }
    QCOMPARE(selectedRows(&lists->view), selectedRows(&lists->reference));
    QVERIFY(selectedRows(&lists->view).size() > 5);
}

void RowListViewTest::aMillionRowsAreAskedForOnlyWhereShown() {
    CountingModel model;
    ui::RowListView view;
    view.setModel(&model);
    view.resize(400, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    const int height = view.rowHeight();
    // The whole rows that fit plus one for a cut row. With rows of 20 pixels this is 31, so the
    // limit below is 620 questions, against a million rows.
    const int inSight = 600 / height + 1;
    QCOMPARE(view.verticalScrollBar()->maximum(),
             CountingModel::kRows * height - view.viewport()->height());
    // A few questions for each row drawn, none for the rows out of sight.
    QVERIFY2(model.asked < 20 * inSight, qPrintable(QString::number(model.asked)));

    // Starting again from zero makes the second limit cover the jump to the end by itself, along
    // with the questions asked by the checks after it.
    model.asked = 0;
    view.scrollToBottom();
    QApplication::processEvents();
    const QModelIndex last = model.index(CountingModel::kRows - 1, 0);
    QCOMPARE(view.visualRect(last).bottom(), view.viewport()->height() - 1);
    // One pixel above the bottom edge, so it is inside the last row.
    QCOMPARE(view.indexAt(QPoint(5, view.viewport()->height() - 2)), last);
    QVERIFY2(model.asked < 20 * inSight, qPrintable(QString::number(model.asked)));
}

QTEST_MAIN(RowListViewTest)
#include "row_list_view_test.moc"
