/*
 * Lets the user choose which printer receipts go to and stores that choice. The combo box keeps
 * the printer's name as item data, apart from the label on show, and only that data is stored.
 * Cancelling returns before anything is written.
 */
#include "roll_printer_dialog.h"

#include <QComboBox>

#include <algorithm>

#include "documents/print_service.h"
#include "documents/roll_printing.h"
#include "ui/form_dialog.h"

namespace velastra {

bool editRollPrinter(Shop& shop, PrintService& printService, QWidget* parent) {
    ui::FormDialog dialog(QStringLiteral("Impressora de recibos"), QStringLiteral("Guardar"),
                          parent);
    dialog.setMaximumWidth(460);
    dialog.addText(
        QStringLiteral("Os recibos e o fecho de caixa saem directamente nesta impressora. Se "
                       "ela falhar, abre-se a janela de impressão."));
    QComboBox* choice = dialog.addChoice(QStringLiteral("Impressora"));
    // The item's data is the printer's name; empty for the dialog.
    choice->addItem(QStringLiteral("Perguntar sempre (janela de impressão)"), QString());
    const QString chosen = rollPrinterName(shop);
    const QStringList installed = printService.printerNames();
    for (const QString& name : installed) {
        choice->addItem(name, name);
    }
    // Without this extra item findData would miss the stored name, the box would start on the
    // first item, and saving would replace the name with an empty one.
    if (!chosen.isEmpty() && !installed.contains(chosen)) {
        choice->addItem(chosen + QStringLiteral(" (não instalada)"), chosen);
    }
    // findData gives -1 when nothing matches; max turns that into 0, the item that asks every
    // time.
    choice->setCurrentIndex(std::max(0, choice->findData(chosen)));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    chooseRollPrinter(shop, choice->currentData().toString());
    return true;
}

}  // namespace velastra
