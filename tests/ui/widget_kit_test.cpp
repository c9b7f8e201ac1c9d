#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "ui/busy_button.h"
#include "ui/choice_box.h"
#include "ui/form_dialog.h"
#include "ui/icons.h"
#include "ui/main_window.h"
#include "ui/message_bar.h"
#include "ui/row_delegate.h"
#include "ui/row_list_model.h"
#include "ui/screen.h"
#include "ui/screen_stack.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

using namespace velastra;
using velastra::ui::Screen;

namespace {

// A screen with nothing but its title and one line edit, and a way to issue messages as
// screens do.
class BlankScreen final : public Screen {
public:
    explicit BlankScreen(const QString& title) : Screen(title), _edit(new QLineEdit) {
        _edit->setAccessibleName(title);
        body()->addWidget(_edit);
    }
    void say(const QString& message) const { _toast(message); }
    QLineEdit* edit() const { return _edit; }

private:
    QLineEdit* _edit;
};

// A screen whose back is covered, as the lock's is.
class NoBackScreen final : public Screen {
public:
    NoBackScreen() : Screen(QStringLiteral("Bloqueado")) {}
    void setBackAvailable(bool) override { Screen::setBackAvailable(false); }
};

std::unique_ptr<BlankScreen> blank(const QString& title) {
    return std::make_unique<BlankScreen>(title);
}

// One row as the list draws it, 600 wide, on white.
QImage paintRow(const ui::ListRow& row) {
    ui::RowListModel model;
    model.setRows({row});
    ui::RowDelegate delegate;
    QImage image(600, ui::RowDelegate::kRowHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.font = QApplication::font();
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// The first and last lines holding dark text between the columns `from` and `to`; -1 when
// there is none.
std::pair<int, int> inkLines(const QImage& image, int from, int to) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = from; x < to; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

double middle(std::pair<int, int> lines) {
    return (lines.first + lines.second) / 2.0;
}

}  // namespace

// The frame every screen lives in: the stack with its back control, and the message bar.
class WidgetKitTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ui::registerIconFont();
        ui::applyTheme(*qApp);
    }

    void backControlOnlyWhenAScreenIsBeneath();
    void escapeGoesBack_data();
    void escapeGoesBack();
    void escapeLeftToAWidgetThatTakesIt();
    void focusComesBackWhereItWas();
    void replaceAllLeavesOneScreen();
    void leavingScreensAreMarkedGoneAndDeletedLater();
    void messagesWaitTheirTurn();
    void busyButtonIgnoresPresses();
    void aRowWithoutSubtitleCentresItsTitle();
    void theWindowFitsTheScreenItOpensOn();
    void aDropDownListShowsEveryEntryWhole_data();
    void aDropDownListShowsEveryEntryWhole();
    void aLongFormScrollsAndKeepsItsButtonsOnTheScreen();
};

// A drop-down narrower than its entries, wherever it lies on the screen (at its bottom, the
// list has no room below it): its list opens with every entry whole, on the screen.
void WidgetKitTest::aDropDownListShowsEveryEntryWhole_data() {
    QTest::addColumn<QPoint>("place");  // of the drop-down, from the screen's corner
    QTest::addColumn<QStringList>("entries");
    const QStringList payments{"Dinheiro", "Cartão", "M-Pesa", "E-Mola"};
    const QStringList tills{"Todas as caixas", "Sem código de caixa", "Caixa A", "Caixa B"};
    QTest::newRow("payments, top left") << QPoint(0, 0) << payments;
    QTest::newRow("payments, at the bottom") << QPoint(200, -40) << payments;
    QTest::newRow("tills, at the right edge") << QPoint(-60, 100) << tills;
    QTest::newRow("tills, bottom right") << QPoint(-60, -40) << tills;
}

void WidgetKitTest::aDropDownListShowsEveryEntryWhole() {
    QFETCH(QPoint, place);
    QFETCH(QStringList, entries);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    QWidget holder(nullptr, Qt::FramelessWindowHint);
    holder.setGeometry(screen);
    auto* choice = new ui::ChoiceBox(&holder);
    choice->addItems(entries);
    choice->setGeometry(QRect(QPoint(place.x() < 0 ? screen.width() + place.x() : place.x(),
                                     place.y() < 0 ? screen.height() + place.y() : place.y()),
                              QSize(60, 40)));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    choice->showPopup();
    QAbstractItemView* list = choice->view();
    QTRY_VERIFY(list->window()->isVisible());
    QVERIFY(list->viewport()->width() >= list->sizeHintForColumn(0));
    for (int row = 0; row < choice->count(); ++row) {
        const QRect entry = list->visualRect(choice->model()->index(row, 0));
        QVERIFY2(entry.top() >= 0 && entry.bottom() < list->viewport()->height(),
                 qPrintable(choice->itemText(row)));
    }
    QVERIFY(screen.contains(list->window()->frameGeometry()));
    choice->hidePopup();
}

// A form taller than the screen opens inside it, its fields scrolling between the heading and
// the buttons; Tab goes from field to field, each scrolled into sight; a refusal shown under
// the fields leaves the buttons where they can be pressed.
void WidgetKitTest::aLongFormScrollsAndKeepsItsButtonsOnTheScreen() {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    ui::FormDialog form("Muitos campos", "Guardar", nullptr);
    for (int i = 0; i < 20; ++i) {
        form.addTextField(QString("Campo %1").arg(i + 1));
    }
    form.setCheck([] {
        return QString(
            "Uma recusa longa, que ocupa mais de uma linha no fundo do formulário, "
            "por baixo dos campos e por cima dos botões.");
    });
    QVERIFY(form.sizeHint().height() > screen.height());
    QStringList seen;
    const auto onScreen = [&](const QString& when) {
        const QRect shown = form.frameGeometry();
        if (!screen.contains(shown)) {
            seen << when + ": the form is off the screen";
        }
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(form.confirmButton())}) {
            const QRect place(b->mapTo(&form, QPoint(0, 0)), b->size());
            if (!form.rect().contains(place)) {
                seen << when + ": the button is outside the form";
            }
        }
    };
    QTimer::singleShot(0, &form, [&] {
        // Closed however the checks below end, so that exec() returns.
        const auto close = qScopeGuard([&] { form.reject(); });
        onScreen("opened");
        const QList<ui::TextField*> fields = form.findChildren<ui::TextField*>();
        QLineEdit* first = fields.first()->edit();
        QLineEdit* last = fields.last()->edit();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        first->setFocus();
        for (int i = 1; i < fields.size() && QApplication::focusWidget() != nullptr; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), last);
        // The field, in its column, in the scrolled content, in the area's viewport.
        const QWidget* viewport = last->parentWidget()->parentWidget()->parentWidget();
        const QRect shown(last->mapTo(viewport, QPoint(0, 0)), last->size());
        if (!viewport->rect().contains(shown)) {
            seen << "the last field was not scrolled into sight";
        }
        QTest::mouseClick(form.confirmButton(), Qt::LeftButton);
        QCOMPARE(form.refusal().isEmpty(), false);
        QCoreApplication::processEvents();
        onScreen("refused");
    });
    form.exec();
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
}

// The offscreen platform's screen is smaller than the window's usual 1200x760, as a
// 1024x768 laptop's is: the window opens within it, and as large as it allows.
void WidgetKitTest::theWindowFitsTheScreenItOpensOn() {
    ui::MainWindow window(blank("Raiz"));
    const QSize available = window.screen()->availableSize();
    QVERIFY2(available.width() < 1200 || available.height() < 760,
             "the test screen is as large as the window; it shows nothing here");
    QCOMPARE(window.size(), QSize(1200, 760).boundedTo(available));
}

void WidgetKitTest::backControlOnlyWhenAScreenIsBeneath() {
    ui::MainWindow window(blank("Raiz"));
    window.show();
    ui::ScreenStack* stack = window.stack();
    Screen* root = stack->top();
    QVERIFY(!root->titleBar()->backButton()->isVisibleTo(root));

    stack->push(blank("Cima"));
    Screen* above = stack->top();
    QCOMPARE(stack->depth(), 2);
    QVERIFY(above->titleBar()->backButton()->isVisibleTo(above));
    QCOMPARE(above->titleBar()->backButton()->toolTip(), "Voltar (Esc)");

    QTest::mouseClick(above->titleBar()->backButton(), Qt::LeftButton);
    QCOMPARE(stack->top(), root);
    QCOMPARE(stack->depth(), 1);

    stack->pop();  // the bottom screen stays
    QCOMPARE(stack->top(), root);
}

void WidgetKitTest::escapeGoesBack_data() {
    QTest::addColumn<QString>("screen");  // the screen pushed above the root
    QTest::addColumn<QString>("focus");   // where Esc is pressed: the screen or its field
    QTest::addColumn<bool>("turnedOff");  // setEscapeGoesBack(false)
    QTest::addColumn<int>("depthAfter");

    QTest::newRow("on the screen") << "blank"
                                   << "screen" << false << 1;
    QTest::newRow("in its field") << "blank"
                                  << "field" << false << 1;
    QTest::newRow("turned off") << "blank"
                                << "field" << true << 2;
    QTest::newRow("back covered") << "no back"
                                  << "screen" << false << 2;
}

// Esc does what the back arrow does, from anywhere on the screen that leaves Esc alone.
void WidgetKitTest::escapeGoesBack() {
    QFETCH(QString, screen);
    QFETCH(QString, focus);
    QFETCH(bool, turnedOff);
    QFETCH(int, depthAfter);
    ui::MainWindow window(blank("Raiz"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ui::ScreenStack* stack = window.stack();
    Screen* root = stack->top();
    if (screen == "blank") {
        stack->push(blank("Cima"));
    } else {
        stack->push(std::make_unique<NoBackScreen>());
    }
    Screen* above = stack->top();
    above->setEscapeGoesBack(!turnedOff);
    QWidget* target = above;
    if (focus == "field") {
        target = static_cast<BlankScreen*>(above)->edit();
    }
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key_Escape);

    QCOMPARE(stack->depth(), depthAfter);
    QCOMPARE(stack->top(), depthAfter == 1 ? root : above);
    // Esc on the bottom screen goes nowhere.
    if (depthAfter == 1) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(stack->top(), root);
    }
}

// A field that answers Esc itself (the till's search empties) keeps the screen where it is.
void WidgetKitTest::escapeLeftToAWidgetThatTakesIt() {
    ui::MainWindow window(blank("Raiz"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.stack()->push(blank("Cima"));
    auto* above = static_cast<BlankScreen*>(window.stack()->top());
    auto* clear = new QShortcut(QKeySequence(Qt::Key_Escape), above->edit());
    clear->setContext(Qt::WidgetShortcut);
    QObject::connect(clear, &QShortcut::activated, above->edit(), &QLineEdit::clear);
    above->edit()->setFocus();
    QTest::keyClicks(above->edit(), "abc");

    QTest::keyClick(above->edit(), Qt::Key_Escape);

    QCOMPARE(above->edit()->text(), "");
    QCOMPARE(window.stack()->top(), above);
}

// Back from a screen, the focus is where it was before that screen was pushed.
void WidgetKitTest::focusComesBackWhereItWas() {
    ui::MainWindow window(blank("Raiz"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* root = static_cast<BlankScreen*>(window.stack()->top());
    root->edit()->setFocus();
    window.stack()->push(blank("Cima"));
    auto* above = static_cast<BlankScreen*>(window.stack()->top());
    above->edit()->setFocus();
    QCOMPARE(QApplication::focusWidget(), above->edit());

    QTest::keyClick(above->edit(), Qt::Key_Escape);

    QCOMPARE(window.stack()->top(), root);
    QCOMPARE(QApplication::focusWidget(), root->edit());
}

void WidgetKitTest::replaceAllLeavesOneScreen() {
    ui::MainWindow window(blank("Raiz"));
    ui::ScreenStack* stack = window.stack();
    stack->push(blank("A"));
    stack->push(blank("B"));

    stack->replaceAll(blank("Sozinho"));

    QCOMPARE(stack->depth(), 1);
    QCOMPARE(stack->top()->title(), "Sozinho");
    QVERIFY(!stack->top()->titleBar()->backButton()->isVisibleTo(stack->top()));

    stack->push(blank("C"));
    stack->replaceTop(blank("D"));
    QCOMPARE(stack->depth(), 2);
    QCOMPARE(stack->top()->title(), "D");
    QCOMPARE(stack->screens().front()->title(), "Sozinho");
}

void WidgetKitTest::leavingScreensAreMarkedGoneAndDeletedLater() {
    ui::MainWindow window(blank("Raiz"));
    ui::ScreenStack* stack = window.stack();
    stack->push(blank("A"));
    QPointer<Screen> leaving = stack->top();
    QSignalSpy closed(leaving.data(), &Screen::closed);

    stack->pop();

    QCOMPARE(closed.count(), 1);
    QVERIFY(!leaving.isNull());  // still there for the handler that removed it
    QVERIFY(leaving->isGone());
    QVERIFY(!stack->top()->isGone());
    QTRY_VERIFY(leaving.isNull());
}

void WidgetKitTest::messagesWaitTheirTurn() {
    ui::MainWindow window(blank("Raiz"));
    window.show();
    auto* screen = static_cast<BlankScreen*>(window.stack()->top());
    ui::MessageBar* bar = window.messageBar();

    QElapsedTimer clock;
    clock.start();
    screen->say("Primeira");
    screen->say("Segunda");
    QCOMPARE(bar->current(), "Primeira");
    QCOMPARE(bar->waiting(), QStringList{"Segunda"});
    QVERIFY(bar->isVisible());
    QVERIFY(bar->geometry().bottom() < window.height());

    QTRY_COMPARE_WITH_TIMEOUT(bar->current(), "Segunda", 10000);
    // The first stayed for about the standard display time (the timer may fire a little
    // early) before the second came.
    QVERIFY(clock.elapsed() >= 3500);
    QVERIFY(bar->waiting().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(bar->current(), "", 10000);
    QVERIFY(!bar->isVisible());
}

void WidgetKitTest::busyButtonIgnoresPresses() {
    ui::BusyButton button("Entrar");
    button.show();
    QSignalSpy pressed(&button, &QPushButton::clicked);
    button.setBusy(true);
    QCOMPARE(button.text(), "");
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(pressed.count(), 0);

    button.setBusy(false);
    QCOMPARE(button.text(), "Entrar");
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
}

void WidgetKitTest::aRowWithoutSubtitleCentresItsTitle() {
    ui::ListRow row;
    row.icon = ui::Icon::Warning;
    row.title = QStringLiteral("Stock baixo");
    row.trailing = QStringLiteral("Stock: 3");
    // The title lies left of 300, the end text right of 450.
    const QImage titleOnly = paintRow(row);
    const std::pair<int, int> title = inkLines(titleOnly, 60, 300);
    const std::pair<int, int> end = inkLines(titleOnly, 450, 600);
    QVERIFY(title.first >= 0 && end.first >= 0);
    QVERIFY2(std::abs(middle(title) - middle(end)) <= 3,
             qPrintable(QStringLiteral("title %1, end %2").arg(middle(title)).arg(middle(end))));

    // With a subtitle the title moves up to make room for it.
    row.subtitle = QStringLiteral("Razão: Compra");
    QVERIFY(inkLines(paintRow(row), 60, 300).first < title.first - 5);
}

QTEST_MAIN(WidgetKitTest)
#include "widget_kit_test.moc"
