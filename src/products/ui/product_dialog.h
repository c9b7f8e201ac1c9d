#pragma once

#include <QDialog>

#include <optional>

#include "common/record_access.h"
#include "product_form.h"

class QPushButton;

namespace velastra {

namespace ui {
class TextField;
}

// The product dialog, at most 420 wide and scrollable: "Novo Produto" with "Criar", or
// "Editar Produto" with "Guardar" for a stored product, whose stock it shows disabled. Only
// the confirm button answers yes; the caller reads fields() after exec(). With a reason, a
// stored product is only shown: "Produto", the reason above the fields, every field
// read-only and only "Fechar", which answers no.
class ProductDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;

    ProductDialog(const std::optional<Record>& product, QWidget* parent,
                  const QString& readOnlyReason = QString());

    ProductFields fields() const;
    QPushButton* dateBox() const { return _dateBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _pickDate();
    void _showDate();

    ui::TextField* _name;
    ui::TextField* _stock;
    ui::TextField* _priceUnit;
    ui::TextField* _priceBox;
    ui::TextField* _unitsPerBox;
    ui::TextField* _barcode;
    ui::TextField* _lot = nullptr;       // a new product's only
    ui::TextField* _unitCost = nullptr;  // a new product's only
    QPushButton* _dateBox;
    std::optional<QDate> _expiry;
};

}  // namespace velastra
