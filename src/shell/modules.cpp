/*
 * Maps each module to its screen and supplies the platform services that the screens use.
 * createModuleScreen() hands each screen the shop and only those services it needs. The reports
 * screen also gets pointers to two parts held by the shop, so the shop must outlive it.
 */
#include "modules.h"

#include "documents/ui/system_print_service.h"
#include "expenses/ui/expenses_screen.h"
#include "folder_service.h"
#include "placeholder_screen.h"
#include "products/ui/dialog_file_open_service.h"
#include "products/ui/products_screen.h"
#include "products/ui/stock_log_screen.h"
#include "reports/ui/file_save_service.h"
#include "reports/ui/reports_screen.h"
#include "sync/server_chain_figures.h"
#include "sync/sync_controller.h"
#include "till/ui/pos_screen.h"

namespace velastra {

ModuleServices platformServices() {
    // Positional: the order must follow the fields of ModuleServices.
    return ModuleServices{
        std::make_shared<DialogFileOpenService>(), std::make_shared<SystemPrintService>(),
        std::make_shared<FileSaveService>(), std::make_shared<DialogFolderService>()};
}

std::unique_ptr<ui::Screen> createModuleScreen(Shop& shop, Module module,
                                               const ModuleServices& services) {
    switch (module) {
        case Module::Products:
            return std::make_unique<ProductsScreen>(shop, services.fileOpen);
        case Module::StockLog:
            return std::make_unique<StockLogScreen>(shop);
        case Module::Expenses:
            return std::make_unique<ExpensesScreen>(shop);
        case Module::Pos:
            return std::make_unique<POSScreen>(shop, services.print);
        case Module::Reports:
            return std::make_unique<ReportsScreen>(shop, services.print, services.share,
                                                   &shop.part<sync::ServerChainFigures>(),
                                                   &shop.part<sync::SyncController>());
    }
    // Reached only by a value the switch does not list. All five modules return above; a sixth
    // with an entry in kModuleCards would get a placeholder under its card title, and one without
    // an entry nullptr.
    for (const ModuleCardInfo& card : kModuleCards) {
        if (card.module == module) {
            return std::make_unique<PlaceholderScreen>(QString::fromUtf8(card.title));
        }
    }
    return nullptr;
}

}  // namespace velastra
