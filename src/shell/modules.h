#pragma once

#include <array>
#include <memory>

#include "ui/icons.h"
#include "ui/screen.h"

namespace velastra {

class FileOpenService;
class Shop;
class FolderService;
class PrintService;
class ShareService;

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

// The platform services that module screens need, made once at start-up and handed down
// to the home screen (tests hand in doubles). A module that needs another service adds it
// here and to platformServices().
struct ModuleServices {
    // The file-open dialog of the product name import.
    std::shared_ptr<FileOpenService> fileOpen;
    // The print dialog that the till hands each sale's receipt to.
    std::shared_ptr<PrintService> print;
    // The save-or-share offer of the daily report PDF.
    std::shared_ptr<ShareService> share;
    // The folder chooser of the home screen's copy and restore actions.
    std::shared_ptr<FolderService> folders;
};

// The real services: the platform's own dialogs.
ModuleServices platformServices();

// The screen a card opens on top of the home screen. This is where each module's screen
// is plugged in.
std::unique_ptr<ui::Screen> createModuleScreen(Shop& shop, Module module,
                                               const ModuleServices& services);

}  // namespace velastra
