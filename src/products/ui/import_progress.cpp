/*
 * Drives a progress dialog and a wait cursor through the phases of an import, on the same thread
 * as the work. reading() and reloading() show a bar without a known length, while creating() sets
 * the total that advance() then counts towards. The caller makes these calls around its own steps
 * and keeps the object alive until the import ends.
 */
#include "import_progress.h"

#include <QApplication>
#include <QProgressDialog>

#include <limits>

namespace velastra {
namespace {

// The dialog counts in int, so a larger number stops at 2147483647 instead of turning negative.
int clampedInt(qsizetype value) {
    return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
}

}  // namespace

ImportProgress::ImportProgress(QWidget* parent)
    : _dialog(std::make_unique<QProgressDialog>(parent)) {
    _dialog->setWindowTitle(QStringLiteral("Importar nomes"));
    _dialog->setWindowModality(Qt::ApplicationModal);
    _dialog->setCancelButton(nullptr);
    // Without these two settings the dialog would reset and hide on reaching its maximum, before
    // the reloading phase.
    _dialog->setAutoClose(false);
    _dialog->setAutoReset(false);
    _dialog->setMinimumDuration(500);
    _dialog->setMinimumWidth(380);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

ImportProgress::~ImportProgress() {
    _dialog->close();
    // Override cursors form a stack, so this takes off the one that the constructor put on.
    QApplication::restoreOverrideCursor();
}

void ImportProgress::reading(qsizetype inputSize) {
    _dialog->setLabelText(QStringLiteral("A ler os nomes…"));
    // A range of 0 to 0 makes Qt draw a busy bar.
    _dialog->setRange(0, 0);
    if (inputSize >= kLargeInput) {
        showNow();
    }
}

void ImportProgress::creating(qsizetype total) {
    _dialog->setLabelText(QStringLiteral("A criar produtos…"));
    _dialog->setRange(0, clampedInt(total));
    _dialog->setValue(0);
    if (total >= kManyProducts) {
        showNow();
    }
}

void ImportProgress::advance(qsizetype done, qsizetype total) {
    _dialog->setLabelText(QStringLiteral("A criar produtos… %1 de %2").arg(done).arg(total));
    // A modal progress dialog handles pending events here: it shows itself when the work
    // lasts and repaints.
    _dialog->setValue(clampedInt(done));
}

void ImportProgress::reloading() {
    _dialog->setLabelText(QStringLiteral("A actualizar a lista…"));
    _dialog->setRange(0, 0);
    // A dialog that never appeared stays hidden, and no events are handled for it.
    if (_dialog->isVisible()) {
        QCoreApplication::processEvents();
    }
}

void ImportProgress::showNow() {
    _dialog->show();
    // The work that follows blocks the event loop, so the dialog has to be painted now.
    QCoreApplication::processEvents();
}

}  // namespace velastra
