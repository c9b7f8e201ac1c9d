/*
 * Asks the user for a place through a Qt dialog and writes finished bytes there. Both service
 * methods block in exec() and return before any writing when the dialog is declined. Otherwise
 * they go through writeWholeFile, whose exception they let pass to the caller.
 */
#include "file_save_service.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace velastra {

namespace {

QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace

void FileSaveService::offerFile(const QByteArray& bytes, const QString& fileName) {
    // The file's own kind, such as "PDF (*.pdf)" or "CSV (*.csv)".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QString filter =
        suffix.isEmpty() ? QString()
                         : suffix.toUpper() + QStringLiteral(" (*.") + suffix + QLatin1Char(')');
    QFileDialog dialog(_parent, QStringLiteral("Guardar ficheiro"),
                       QDir(documentsFolder()).filePath(fileName), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the user types a name without a suffix: for a proposed "sales.pdf", typing "may"
    // saves "may.pdf".
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    writeWholeFile(dialog.selectedFiles().constFirst(), bytes);
}

std::optional<QString> FileSaveService::saveFilesInFolder(const std::vector<SharedFile>& files) {
    QFileDialog dialog(_parent, QStringLiteral("Escolher pasta"), documentsFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString folder = dialog.selectedFiles().constFirst();
    // Files are written in the order given, so of two with the same name the later one remains.
    for (const SharedFile& file : files) {
        writeWholeFile(QDir(folder).filePath(file.fileName), file.bytes);
    }
    return folder;
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() moves over `path`, so commit() comes
    // last. If a step before it fails, or fewer bytes are written than given, the temporary file
    // is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QDir::toNativeSeparators(path).toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

}  // namespace velastra
