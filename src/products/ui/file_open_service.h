#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velastra {

// The platform's file-open dialog, behind an interface so that tests can hand over chosen
// bytes without a dialog.
class FileOpenService {
public:
    virtual ~FileOpenService() = default;

    // Lets the user choose one file whose name ends in one of `extensions` (without the dot)
    // and gives its whole contents, or nothing when the user cancels. Throws when the chosen
    // file cannot be read.
    virtual std::optional<QByteArray> openFile(const QString& title,
                                               const QStringList& extensions) = 0;
};

}  // namespace velastra
