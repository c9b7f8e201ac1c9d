/*
 * Shows the two dialogs in which the cash drawer is opened with a counted float and closed with a
 * counted total. Each builds a form with one amount field and hands storedThrough a function that
 * stores the session; that function runs while the dialog is still open, so a refusal can be read
 * and the amount corrected. The closing dialog also lists the figures of the session and updates
 * the difference as the count is typed. Both return the stored record, or nothing when cancelled.
 */
#include "cash_drawer_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "common/labels.h"
#include "common/money.h"
#include "common/repo_error.h"
#include "common/utils.h"
#include "documents/closing_slip_pdf.h"
#include "till/cash_sessions.h"
#include "ui/character_filter.h"
#include "ui/form_dialog.h"
#include "ui/text_field.h"

namespace velastra {
namespace {

// An amount that Enter confirms, as at the till's amount received.
ui::TextField* addAmountField(ui::FormDialog& dialog, const QString& label) {
    ui::TextField* field = dialog.addTextField(label);
    // This limits the characters, not their order, so the text may still be no valid amount; that
    // is decided when the dialog is confirmed.
    ui::keepOnly(field->edit(), money::kAmountCharacters);
    // Enter clicks the confirm button instead of closing the dialog itself, so it goes through the
    // same check as the mouse.
    QObject::connect(field->edit(), &QLineEdit::returnPressed, dialog.confirmButton(),
                     &QPushButton::click);
    return field;
}

// Shows the dialog; its confirm button runs `store`, whose refusal's sentence stays in the
// dialog (any other failure shows there with the store's own text). The record stored, or
// nothing when the dialog was cancelled.
std::optional<Record> storedThrough(ui::FormDialog& dialog, const std::function<Record()>& store) {
    std::optional<Record> stored;
    // The check refers to this function's own variables, which is fine while exec runs below. The
    // dialog must not be run again after this function returns unless a new check is set.
    dialog.setCheck([&] {
        try {
            stored = store();
            // An empty text means there is nothing to complain about, and the dialog may close as
            // accepted.
            return QString();
        } catch (const RepoError& refusal) {
            // The refusal is caught ahead of the general handler, so that the cashier reads its
            // own sentence and not the technical text of an error.
            return refusal.sentence();
        } catch (const std::exception& error) {
            return errorText(error);
        }
    });
    // Cancelling after one or more refusals also ends here: a refused attempt threw before
    // `stored` was given a value.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return stored;
}

QString line(const QString& label, qint64 cents) {
    return label + QStringLiteral(": ") + Utils::money(money::fromCents(cents));
}

}  // namespace

std::optional<Record> askToOpenDrawer(Shop& shop, const QString& userId, QWidget* parent) {
    ui::FormDialog dialog(QStringLiteral("Abertura de caixa"), QStringLiteral("Abrir caixa"),
                          parent);
    dialog.setObjectName(QStringLiteral("drawerOpening"));
    dialog.setMaximumWidth(420);
    dialog.addText(QStringLiteral("Conte o dinheiro na gaveta antes da primeira venda."));
    ui::TextField* floatField = addAmountField(dialog, QStringLiteral("Fundo de caixa (MZN)"));
    // The field is read at each confirmation, not when the dialog is built, so a second attempt
    // uses the corrected amount.
    return storedThrough(dialog,
                         [&] { return CashSessions::open(shop, userId, floatField->text()); });
}

std::optional<Record> askToCloseDrawer(Shop& shop, const Record& opening, QWidget* parent) {
    // Read once, before the dialog appears: the lists and the live difference all rest on this one
    // reading. CashSessions::close is not given these figures, only the opening and the counted
    // text.
    const DrawerFigures figures = CashSessions::figures(shop, opening);
    ui::FormDialog dialog(QStringLiteral("Fecho de caixa"), QStringLiteral("Fechar caixa"), parent);
    dialog.setObjectName(QStringLiteral("drawerClosing"));
    dialog.setMaximumWidth(460);
    dialog.setFieldSpacing(4);
    const QDateTime openedAt = Utils::parseTimestamp(fieldText(opening, cashfield::kDate));
    dialog.addText(QStringLiteral("Aberta em %1 às %2")
                       .arg(Utils::dateYmd(openedAt), Utils::timeHm(openedAt)));
    QStringList sales{QStringLiteral("Vendas: %1").arg(figures.salesCount)};
    // Going through the known methods gives the lines a fixed order and a readable label. A method
    // without an entry in the figures gets no line, and a code that is not in kPaymentMethods
    // would not be listed, though the sales count above is shown regardless.
    for (const CodeLabel& method : kPaymentMethods) {
        if (const auto total = figures.byPayment.find(QString::fromLatin1(method.code));
            total != figures.byPayment.end()) {
            sales << line(QStringLiteral("   ") + QString::fromUtf8(method.label), total->second);
        }
    }
    dialog.addText(sales.join(QLatin1Char('\n')));
    // The plus and minus signs are only text in the labels; the amounts are printed as the figures
    // hold them.
    dialog.addText(QStringList{line(QStringLiteral("Fundo de caixa"), figures.floatCents),
                               line(QStringLiteral("+ Recebido em dinheiro"), figures.cashReceived),
                               line(QStringLiteral("- Trocos"), figures.changeGiven),
                               line(QStringLiteral("- Vendas anuladas"), figures.voidedCash)}
                       .join(QLatin1Char('\n')));
    QLabel* expected =
        dialog.addText(line(QStringLiteral("Dinheiro esperado"), figures.expectedCents()));
    expected->setObjectName(QStringLiteral("expectedCash"));
    expected->setStyleSheet(QStringLiteral("font-weight: bold;"));
    ui::TextField* counted = addAmountField(dialog, QStringLiteral("Dinheiro contado (MZN)"));
    QLabel* difference = dialog.addText(QString());
    difference->setObjectName(QStringLiteral("drawerDifference"));
    // `figures` is captured by reference and is declared before the dialog, so it is destroyed
    // after it and stays valid for as long as the field can change.
    const auto showDifference = [&figures, difference](const QString& text) {
        const money::TypedAmount typed = money::readTypedAmount(text);
        // The subtraction is done in whole cents, counted minus expected, so a shortage is
        // negative: 1450 counted against 1500 expected gives 145000 - 150000 = -5000 cents, shown
        // as a difference of -50. Text that is not yet an amount clears the label, so no stale
        // difference remains beside it.
        difference->setText(typed.isValid()
                                ? QStringLiteral("Diferença: ") +
                                      differenceText(money::fromCents(money::toCents(typed.value) -
                                                                      figures.expectedCents()))
                                : QString());
    };
    QObject::connect(counted->edit(), &QLineEdit::textChanged, &dialog, showDifference);
    // The difference on screen is for the cashier only; what is stored comes from the counted text
    // as it stands at confirmation.
    return storedThrough(dialog,
                         [&] { return CashSessions::close(shop, opening, counted->text()); });
}

}  // namespace velastra
