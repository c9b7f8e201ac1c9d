#pragma once

#include <QPointer>
#include <QWidget>

#include "file_open_service.h"

namespace velastra {

// Lets the user choose a file through the platform's open dialog, modal over `parent`, and
// reads it whole.
class DialogFileOpenService final : public FileOpenService {
public:
    explicit DialogFileOpenService(QWidget* parent = nullptr) : _parent(parent) {}

    std::optional<QByteArray> openFile(const QString& title,
                                       const QStringList& extensions) override;

private:
    QPointer<QWidget> _parent;
};

// The whole contents of the file at `path`; throws std::runtime_error naming the file and
// the system's reason when it cannot be read.
QByteArray readWholeFile(const QString& path);

}  // namespace velastra
