/*
 * Asks for the pharmacy's details, stores them, and then gives way to the next screen. The button
 * and the Enter key in each field lead to the same _save, which checks the name, then the NUIT,
 * then writes. Each failure along the way returns early, so the screen stays with its text and the
 * user can try again.
 */
#include "shop_setup_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/repo_error.h"
#include "documents/nuit.h"
#include "documents/shop_settings.h"
#include "ui/centered_column.h"
#include "ui/screen_stack.h"
#include "ui/text_field.h"

namespace velastra {

using ui::TextField;

ShopSetupScreen::ShopSetupScreen(Shop& shop, ui::ScreenFactory home, QWidget* parent)
    : ui::Screen(QStringLiteral("Configuração Inicial — Farmácia"), parent),
      _shop(shop),
      _home(std::move(home)),
      _name(new TextField(QStringLiteral("Nome da farmácia"))),
      _address(new TextField(QStringLiteral("Endereço (opcional)"))),
      _phone(new TextField(QStringLiteral("Telefone (opcional)"))),
      _nuit(new TextField(QStringLiteral("NUIT (opcional)"))),
      _footer(new TextField(QStringLiteral("Mensagem do recibo (opcional)"))),
      _button(new QPushButton(QStringLiteral("Guardar"))) {
    auto* area = new ui::CenteredColumn(420, this);
    auto* welcome =
        new QLabel(QStringLiteral("Os dados da farmácia, como saem nos recibos e nos relatórios."));
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setWordWrap(true);
    // The hint only suggests a keyboard to the input method and refuses no character, so _save
    // still has to check the text.
    _nuit->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _nuit->edit()->setMaxLength(15);  // nine digits, in groups
    // What most shops print; theirs to change.
    _footer->edit()->setText(QStringLiteral("Obrigado pela preferência!"));
    _button->setProperty("filled", true);
    _button->setMinimumHeight(40);
    _button->setCursor(Qt::PointingHandCursor);
    QVBoxLayout* column = area->column();
    column->addWidget(welcome);
    column->addSpacing(8);
    for (QWidget* field : {_name, _address, _phone, _nuit, _footer}) {
        column->addWidget(field);
    }
    column->addSpacing(8);
    column->addWidget(_button);
    body()->addWidget(area);
    // The stack focuses the screen it shows: typing starts in the name, the first empty field.
    setFocusProxy(_name->edit());
    connect(_button, &QPushButton::clicked, this, &ShopSetupScreen::_save);
    // Enter saves from whichever field has the focus, even while others are blank, which is why
    // the checks live in _save and not in the fields.
    for (TextField* field : {_name, _address, _phone, _nuit, _footer}) {
        connect(field->edit(), &QLineEdit::returnPressed, this, &ShopSetupScreen::_save);
    }
}

void ShopSetupScreen::_save() {
    // Trimming serves this test only: a name of blanks is refused, but an accepted name is passed
    // on with the spaces it was typed with.
    if (_name->text().trimmed().isEmpty()) {
        _toast(QStringLiteral("Indique o nome da farmácia."));
        return;
    }
    // An empty optional means the NUIT is acceptable; otherwise it holds the sentence to show.
    if (const auto refusal = nuitRefusal(_nuit->text())) {
        _toast(*refusal);
        return;
    }
    try {
        writeShopSetup(_shop, ReceiptShop{_name->text(), _address->text(), _phone->text(),
                                          _footer->text(), nuitDigits(_nuit->text())});
    } catch (const std::exception& error) {
        _toast(errorText(error));
        return;
    }
    // The factory runs only after the write has succeeded, so the screen it makes can already
    // count on the stored details. A screen that is gone must not touch its stack.
    if (!isGone()) {
        stack()->replaceTop(_home());
    }
}

}  // namespace velastra
