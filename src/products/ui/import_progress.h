#pragma once

#include <QtGlobal>

#include <memory>

class QProgressDialog;
class QWidget;

namespace velastra {

// The feedback of a name import while it runs on the event loop: a wait cursor throughout and
// a modal progress dialog without a cancel button, shown at once for a large input and
// otherwise only when the work lasts. The dialog repaints at every step, so a long import
// never looks frozen. Everything is closed when the object goes, also after a failure.
class ImportProgress final {
public:
    // Inputs from this size on (bytes of a file, characters of pasted text) show the dialog
    // before they are read.
    static constexpr qsizetype kLargeInput = 256 * 1024;
    // From this many new products on the dialog shows before the first is created.
    static constexpr qsizetype kManyProducts = 2000;

    explicit ImportProgress(QWidget* parent);
    ~ImportProgress();
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    void reading(qsizetype inputSize);
    void creating(qsizetype total);
    void advance(qsizetype done, qsizetype total);
    void reloading();

private:
    void showNow();

    std::unique_ptr<QProgressDialog> _dialog;
};

}  // namespace velastra
