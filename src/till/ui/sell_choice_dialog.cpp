#include "sell_choice_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "till/cart.h"

namespace velastra {

SellChoiceDialog::SellChoiceDialog(const Record& product, QWidget* parent) : QDialog(parent) {
    const QString title = QStringLiteral("Vender ") + fieldText(product, "name");
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    auto* question = new QLabel(QStringLiteral("Como deseja vender este produto?"), this);
    question->setWordWrap(true);

    auto* unit = new QPushButton(QStringLiteral("Vender Unidade"), this);
    auto* box = new QPushButton(QStringLiteral("Vender Caixa"), this);
    box->setProperty("filled", true);
    box->setEnabled(Cart::canSellBox(product));
    for (QPushButton* button : {unit, box}) {
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(unit);
    buttons->addWidget(box);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(heading);
    column->addWidget(question);
    column->addLayout(buttons);

    connect(unit, &QPushButton::clicked, this, [this] { choose(false); });
    connect(box, &QPushButton::clicked, this, [this] { choose(true); });
}

void SellChoiceDialog::choose(bool isBox) {
    _choice = isBox;
    accept();
}

}  // namespace velastra
