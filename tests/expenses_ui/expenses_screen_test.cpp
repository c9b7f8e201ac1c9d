/*
 * Drives the expenses screen as a user would: it opens the screen from the home card, types into
 * the dialog, clicks a button, and then compares the toast, the rows, the total card and the
 * stored records. Tests that need older or incomplete records write them to the store before the
 * screen opens. The clock is fixed, so dates shown in rows can be compared as exact text.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTest>

#include "../products_ui/screen_driver.h"
#include "accounts/auth.h"
#include "common/box_names.h"
#include "expenses/expenses_repo.h"
#include "expenses/ui/expenses_screen.h"
#include "store/box_store.h"
#include "ui/floating_button.h"
#include "ui/row_list_model.h"

using namespace velastra;
using velastra::test::TestApp;

// The expenses screen opened from the home card: the list, the total card, the raised button
// and the "Nova Despesa" dialog.
class ExpensesScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and around each row of its _data
    // function, so no row sees expenses stored by an earlier one.
    void init();
    void cleanup();

    void everyRoleMayAdd_data();
    void everyRoleMayAdd();
    void emptyScreenHasNoTotalAndTheButtonLow();
    void totalOfAllExpensesNewestFirst();
    void acceptedAmountsAreStoredAsReals_data();
    void acceptedAmountsAreStoredAsReals();
    void refusedExpenses_data();
    void refusedExpenses();
    void nobodySignedInIsRefused();
    void cancellingStoresNothing();
    void amountFieldDropsOtherSymbols();
    void unknownUsersAndMissingDates();
    void theButtonCoversNoRow_data();
    void theButtonCoversNoRow();

private:
    ExpensesScreen* open(const QString& role = "caixa");
    ExpensesScreen* screen() const { return _app->visible<ExpensesScreen>(); }
    void addExpense(const QString& description, const QString& amount,
                    const QString& answer = "Adicionar");
    // Counts the box itself rather than the repository's list, so a stray value of another kind
    // would be noticed as well.
    size_t storedCount() { return _app->shop().store().find(boxes::kExpenses)->count(); }

    std::unique_ptr<TestApp> _app;
    std::unique_ptr<test::FixedClock> _clock;
    // Id returned by the last open(), for comparing with the userId of a stored expense.
    QString _userId;
    QString _dialogTitle;
};

void ExpensesScreenTest::init() {
    // The clock is fixed before the app is built, and cleanup releases them in reverse, so the app
    // lives entirely under the fixed time.
    _clock = std::make_unique<test::FixedClock>();
    _app = std::make_unique<TestApp>();
}

void ExpensesScreenTest::cleanup() {
    _app.reset();
    _clock.reset();
}

ExpensesScreen* ExpensesScreenTest::open(const QString& role) {
    _userId = test::openFromHome(*_app, role, "Despesas");
    return screen();
}

void ExpensesScreenTest::addExpense(const QString& description, const QString& amount,
                                    const QString& answer) {
    bool answered = false;
    // The callback is set up before the click, since the click is what opens the dialog. It fills
    // both fields and then presses the button named by answer, so "Cancelar" takes the same path
    // as "Adicionar".
    test::whenDialogOpens([&](QDialog* dialog) {
        _dialogTitle = dialog->windowTitle();
        QTest::keyClicks(test::field(dialog, "Descrição"), description);
        QTest::keyClicks(test::field(dialog, "Valor (MZN)"), amount);
        test::click(test::button(dialog, answer));
        answered = true;
    });
    test::click(screen()->addButton());
    // The callback refers to this function's arguments and local flag, so the wait also keeps them
    // alive while it is pending. An expired wait means that the dialog never opened or was not
    // answered.
    QTRY_VERIFY(answered);
}

void ExpensesScreenTest::everyRoleMayAdd_data() {
    QTest::addColumn<QString>("role");

    QTest::newRow("admin") << "admin";
    QTest::newRow("caixa") << "caixa";
}

void ExpensesScreenTest::everyRoleMayAdd() {
    QFETCH(QString, role);
    ExpensesScreen* shown = open(role);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->title(), "Despesas");
    QVERIFY(shown->addButton()->isVisibleTo(shown));
    QCOMPARE(shown->addButton()->text(), "Nova Despesa");

    // The list is compared after this with the screen still open, so the new row has to appear
    // without reopening it.
    addExpense("Transporte", "150");

    QCOMPARE(_app->toast(), "Despesa registada.");
    QCOMPARE(_dialogTitle, "Nova Despesa");
    const std::vector<Record> stored = ExpensesRepo::list(_app->shop());
    QCOMPARE(stored.size(), 1u);
    QCOMPARE(fieldText(stored[0], "userId"), _userId);
    QCOMPARE(shown->model()->rowCount(), 1);
}

void ExpensesScreenTest::emptyScreenHasNoTotalAndTheButtonLow() {
    ExpensesScreen* shown = open();
    QVERIFY(shown != nullptr);
    auto* pages = shown->findChild<QStackedWidget*>();
    auto* empty = qobject_cast<QLabel*>(pages->currentWidget());
    QVERIFY(empty != nullptr);
    QCOMPARE(empty->text(), "Nenhuma despesa registada.");
    QVERIFY(!shown->totalCard()->isVisibleTo(shown));
    ui::FloatingButton* add = shown->addButton();
    const QWidget* area = add->parentWidget();
    // QRect::bottom() and right() give the last pixel inside the rectangle, one less than the true
    // edge, hence the + 1 before measuring the gap.
    QCOMPARE(area->height() - (add->geometry().bottom() + 1), 16);
    QCOMPARE(area->width() - (add->geometry().right() + 1), 12);
}

void ExpensesScreenTest::totalOfAllExpensesNewestFirst() {
    // One from an earlier day counts as well: the total is of every expense.
    _clock->now = test::testMorning().addDays(-40);
    ExpensesRepo::create(_app->shop(), "Renda", "u_antigo", 40.0);
    _clock->now = test::testMorning();
    ExpensesScreen* shown = open("admin");
    QVERIFY(shown != nullptr);
    // The fixed morning is 09:30; two hours more give the 11:30 expected in the new row, and make
    // it the newest.
    _clock->now = test::testMorning().addSecs(2 * 3600);

    addExpense("Água", "2.5");

    QCOMPARE(_app->toast(), "Despesa registada.");
    QCOMPARE(shown->model()->rowCount(), 2);
    QCOMPARE(shown->model()->row(0).title, "Água");
    QCOMPARE(shown->model()->row(0).trailing, "MZN 2.50");
    QCOMPARE(shown->model()->row(0).subtitle, "Registado por: Ana Admin em 2025-07-04 11:30");
    QCOMPARE(shown->model()->row(1).title, "Renda");
    QCOMPARE(shown->model()->row(1).trailing, "MZN 40.00");
    QCOMPARE(shown->model()->row(1).icon, ui::Icon::MoneyOff);
    QVERIFY(shown->totalCard()->isVisibleTo(shown));
    QCOMPARE(shown->totalLabel()->text(), "MZN 42.50");
    QVERIFY(shown->totalCard()->findChild<QLabel*>() != nullptr);
    QStringList cardTexts;
    // Comparing the whole list fixes the number of labels in the card and their order, not just
    // the total.
    for (QLabel* label : shown->totalCard()->findChildren<QLabel*>()) {
        cardTexts << label->text();
    }
    QCOMPARE(cardTexts, (QStringList{"Total de Despesas", "MZN 42.50"}));

    // The button is lifted above the card and does not cover it.
    ui::FloatingButton* add = shown->addButton();
    const QWidget* area = add->parentWidget();
    // With the card shown the gap is 96 instead of the 16 of the empty screen. The comparison is
    // retried because the button may be moved only once pending layout events have run.
    QTRY_COMPARE(area->height() - (add->geometry().bottom() + 1), 96);
    // The card's corner is mapped into the button's parent, as two rectangles can only be tested
    // for overlap in the same coordinates.
    const QRect card(shown->totalCard()->mapTo(area, QPoint(0, 0)), shown->totalCard()->size());
    QVERIFY(!add->geometry().intersects(card));
}

void ExpensesScreenTest::acceptedAmountsAreStoredAsReals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("amount");

    QTest::newRow("12.5") << "12.5" << 12.5;
    QTest::newRow("whole") << "40" << 40.0;
    QTest::newRow("trailing point") << "7." << 7.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("comma for the cents") << "1250,00" << 1250.0;
    QTest::newRow("comma with blanks") << " 30,50 " << 30.5;
}

void ExpensesScreenTest::acceptedAmountsAreStoredAsReals() {
    QFETCH(QString, typed);
    QFETCH(double, amount);
    QVERIFY(open() != nullptr);

    // The blanks around the description are typed on purpose: the stored text must be trimmed to
    // "Limpeza".
    addExpense("  Limpeza  ", typed);

    QCOMPARE(_app->toast(), "Despesa registada.");
    const Record stored = ExpensesRepo::list(_app->shop()).at(0);
    QCOMPARE(fieldText(stored, "description"), "Limpeza");
    QVERIFY(stored.get("amount")->isReal());
    QCOMPARE(stored.get("amount")->real(), amount);
    // Record::get gives null for an absent field; a stored expense must not carry a timestamp.
    QVERIFY(stored.get("timestamp") == nullptr);
}

// Two kinds of refusal are covered. Amounts with more than one mark get a message quoting what was
// typed, while zero, a lone point, an empty amount or a blank description get the general one.
void ExpensesScreenTest::refusedExpenses_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");

    const QString invalid = "Preencha a descrição e um valor válido.";
    QTest::newRow("zero") << "Renda"
                          << "0" << invalid;
    QTest::newRow("zero with decimals") << "Renda"
                                        << "0.00" << invalid;
    QTest::newRow("zero with a comma") << "Renda"
                                       << "0,00" << invalid;
    QTest::newRow("two points")
        << "Renda"
        << "1.2.3"
        << "Valor inválido: \"1.2.3\". Use uma só vírgula (ou ponto) antes dos cêntimos.";
    // Once stored as 1.25, which can never be corrected.
    QTest::newRow("grouped thousands")
        << "Renda"
        << "1.250,00"
        << "Valor inválido: \"1.250,00\". Use uma só vírgula (ou ponto) antes dos cêntimos.";
    QTest::newRow("only a point") << "Renda"
                                  << "." << invalid;
    QTest::newRow("no amount") << "Renda"
                               << "" << invalid;
    QTest::newRow("blank description") << "    "
                                       << "10" << invalid;
}

void ExpensesScreenTest::refusedExpenses() {
    QFETCH(QString, description);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QVERIFY(open() != nullptr);

    addExpense(description, amount);

    QCOMPARE(_app->toast(), message);
    QCOMPARE(storedCount(), 0u);
    // The card stays hidden after a refusal, so the failed amount has not leaked into the total.
    QVERIFY(!screen()->totalCard()->isVisibleTo(screen()));
}

void ExpensesScreenTest::nobodySignedInIsRefused() {
    QVERIFY(open() != nullptr);
    // Signing out after the screen is open leaves the dialog usable but no user to record. The
    // entry is valid otherwise, and the refusal is the same general message as for a blank field.
    Auth::logout(_app->shop());

    addExpense("Renda", "10");

    QCOMPARE(_app->toast(), "Preencha a descrição e um valor válido.");
    QCOMPARE(storedCount(), 0u);
}

void ExpensesScreenTest::cancellingStoresNothing() {
    QVERIFY(open() != nullptr);
    addExpense("Renda", "10", "Cancelar");
    // An empty toast shows that cancelling counts neither as a success nor as a refusal.
    QCOMPARE(_app->toast(), "");
    QCOMPARE(storedCount(), 0u);
}

void ExpensesScreenTest::amountFieldDropsOtherSymbols() {
    QVERIFY(open() != nullptr);
    QString kept;
    test::whenDialogOpens([&](QDialog* dialog) {
        QLineEdit* amount = test::field(dialog, "Valor (MZN)");
        // The letters, the blank and the minus sign are dropped as they are typed and the comma is
        // kept, which leaves "12,5".
        QTest::keyClicks(amount, "1a2,5 MZN-");
        kept = amount->text();
        test::click(test::button(dialog, "Cancelar"));
    });
    test::click(screen()->addButton());
    QTRY_COMPARE(kept, "12,5");
}

void ExpensesScreenTest::unknownUsersAndMissingDates() {
    ExpensesRepo::create(_app->shop(), "Renda", "u_apagado", 40.0);
    // Written straight into the box because create() would fill in the date and amount that this
    // record must lack. The missing date leaves the subtitle ending after "em ", and the missing
    // amount shows as 0.00 and adds nothing to the total of 40.00.
    _app->shop().store().find(boxes::kExpenses)
        ->write("exp_1_1", Record{{"id", textValue("exp_1_1")},
                                  {"description", textValue("Sem data")},
                                  {"userId", textValue("u_apagado")}});
    ExpensesScreen* shown = open();
    QVERIFY(shown != nullptr);

    QCOMPARE(shown->model()->rowCount(), 2);
    QCOMPARE(shown->model()->row(0).subtitle, "Registado por: Desconhecido em 2025-07-04 09:30");
    QCOMPARE(shown->model()->row(1).title, "Sem data");
    QCOMPARE(shown->model()->row(1).subtitle, "Registado por: Desconhecido em ");
    QCOMPARE(shown->model()->row(1).trailing, "MZN 0.00");
    QCOMPARE(shown->totalLabel()->text(), "MZN 40.00");
}

void ExpensesScreenTest::theButtonCoversNoRow_data() {
    QTest::addColumn<bool>("withAmounts");
    // With amounts the total card shows and the button is lifted over the list; without,
    // the button sits at the bottom of the list.
    QTest::newRow("total card") << true;
    QTest::newRow("no total card") << false;
}

void ExpensesScreenTest::theButtonCoversNoRow() {
    QFETCH(bool, withAmounts);
    const auto expenses = _app->shop().store().find(boxes::kExpenses);
    for (int i = 0; i < 30; ++i) {
        const std::string id = "exp_1_" + std::to_string(i);
        // These records bypass create(), which takes an amount, so that one row of the data can
        // leave it out.
        Record expense{{"id", textValue(QString::fromStdString(id))},
                       {"description", textValue("Renda")}};
        if (withAmounts) {
            expense.set("amount", 40.0);
        }
        expenses->write(id, expense);
    }
    ExpensesScreen* shown = open();
    QVERIFY(shown != nullptr);
    // Both cases hold thirty rows, so the card depends on the amounts and not on the list being
    // filled: 30 times 40.00 shows it, thirty expenses without an amount do not.
    QCOMPARE(shown->totalCard()->isVisibleTo(shown), withAmounts);

    // The rows are drawn in the list's viewport, which ends above the button.
    const QWidget* area = shown->addButton()->parentWidget();
    const QWidget* rows = shown->list()->viewport();
    // A viewport not yet laid out would give an empty rectangle, which intersects nothing, and the
    // check below would pass without testing anything.
    QTRY_VERIFY(rows->height() > 0);
    const QRect drawn(rows->mapTo(area, QPoint(0, 0)), rows->size());
    QVERIFY(!shown->addButton()->geometry().intersects(drawn));
}

// The class with Q_OBJECT is defined in this source file rather than in a header, so the generated
// moc code has to be included after it.
QTEST_MAIN(ExpensesScreenTest)
#include "expenses_screen_test.moc"
