/*
 * Asks for a folder with a QFileDialog over the active window and turns both cancelling and an
 * empty selection into an empty optional.
 */
#include "folder_service.h"

#include <QApplication>
#include <QFileDialog>

namespace velastra {

std::optional<QString> DialogFolderService::chooseFolder(const QString& title,
                                                         const QString& start) {
    QFileDialog dialog(QApplication::activeWindow(), title, start);
    dialog.setFileMode(QFileDialog::Directory);
    // ShowDirsOnly takes effect only in Directory mode.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace velastra
