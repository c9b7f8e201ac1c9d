/*
 * Runs a modal file dialog and returns the bytes of the chosen file. openFile() turns the
 * extensions into a name filter, waits for the dialog to end and hands the path to
 * readWholeFile(), which loads the file into memory in one go. A cancel comes back as an empty
 * optional and a failed read as an exception, so a caller has to handle both.
 */
#include "dialog_file_open_service.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

#include <stdexcept>

namespace velastra {

std::optional<QByteArray> DialogFileOpenService::openFile(const QString& title,
                                                          const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns << QStringLiteral("*.") + extension;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a parent of its own the dialog sits over the window the user is working in.
    QWidget* parent = _parent != nullptr ? _parent.data() : QApplication::activeWindow();
    // For the extensions csv and txt the filter reads "CSV, TXT (*.csv *.txt)"; Qt takes the
    // patterns from inside the parentheses.
    QFileDialog dialog(parent, title, folder,
                       extensions.join(QStringLiteral(", ")).toUpper() + QStringLiteral(" (") +
                           patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty selection counts as a cancel, so constFirst() below has an element to return.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // An empty file gives an optional holding an empty array, which is not the same as a cancel.
    return readWholeFile(dialog.selectedFiles().constFirst());
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(QDir::toNativeSeparators(path).toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own: without this check a read that broke off halfway
    // would pass for a complete, shorter file.
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error(QDir::toNativeSeparators(path).toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return bytes;
}

}  // namespace velastra
