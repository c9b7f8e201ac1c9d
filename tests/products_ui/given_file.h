#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

#include "products/ui/file_open_service.h"

namespace velastra::test {

// The file-open dialog's double: hands over the bytes it was given (nothing stands for a
// cancelled dialog) and remembers what it was asked for.
class GivenFile final : public FileOpenService {
public:
    std::optional<QByteArray> openFile(const QString& title,
                                       const QStringList& extensions) override {
        ++calls;
        askedTitle = title;
        askedExtensions = extensions;
        return bytes;
    }

    std::optional<QByteArray> bytes;
    int calls = 0;
    QString askedTitle;
    QStringList askedExtensions;
};

}  // namespace velastra::test
