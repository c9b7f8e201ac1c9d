#include "file_save_service.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace velastra {

void FileSaveService::offerFile(const QByteArray& bytes, const QString& fileName) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(_parent, QStringLiteral("Guardar ficheiro"), QDir(folder).filePath(fileName),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    writeWholeFile(dialog.selectedFiles().constFirst(), bytes);
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(QDir::toNativeSeparators(path).toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

}  // namespace velastra
