#pragma once

#include <memory>
#include <vector>

#include "common/record_access.h"
#include "ui/screen.h"

class QTableWidget;

namespace velastra {

class PrintService;
class Shop;

// "Fechos de caixa": the closings of the till's drawers, newest first: every cashier's for an
// administrator, only their own for anybody else. "Imprimir talão" prints the chosen one's slip
// again.
class ClosingsScreen final : public ui::Screen {
    Q_OBJECT
public:
    ClosingsScreen(Shop& shop, std::shared_ptr<PrintService> printService,
                   QWidget* parent = nullptr);

    QTableWidget* table() const { return _table; }

private:
    void _printChosen();

    Shop& _shop;
    std::shared_ptr<PrintService> _printService;
    std::vector<Record> _closings;
    QTableWidget* _table;
};

}  // namespace velastra
