#pragma once

#include <array>
#include <memory>

#include "shell/frame/icons.h"
#include "shell/frame/screen.h"

namespace velastra {

enum class Module { Pos, Products, StockLog, Expenses, Reports };

struct ModuleCardInfo {
    Module module;
    ui::Icon icon;
    const char* title;
};

// The home screen's cards, in the order it shows them.
inline constexpr std::array<ModuleCardInfo, 5> kModuleCards = {{
    {Module::Pos, ui::Icon::PointOfSale, "Caixa (POS)"},
    {Module::Products, ui::Icon::Inventory, "Produtos & Stock"},
    {Module::StockLog, ui::Icon::SwapHoriz, "Movimentos de Stock"},
    {Module::Expenses, ui::Icon::MoneyOff, "Despesas"},
    {Module::Reports, ui::Icon::BarChart, "Relatórios"},
}};

// The screen a card opens on top of the home screen. This is where each module's screen
// is plugged in.
std::unique_ptr<ui::Screen> createModuleScreen(Module module);

}  // namespace velastra
