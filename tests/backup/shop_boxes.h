#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <map>

#include <memory>

#include "store/box_store.h"
#include "store/value.h"

namespace velastra::test {

// The six boxes of a small shop, opened by the store in a temporary data directory, with the
// clock fixed at 2026-12-16 10:00 until the object goes.
class ShopBoxes {
public:
    // On the system's files, or on `fileSystem` (an in-memory one, say).
    explicit ShopBoxes(std::shared_ptr<store::FileSystem> fileSystem = nullptr);
    ~ShopBoxes();
    ShopBoxes(const ShopBoxes&) = delete;
    ShopBoxes& operator=(const ShopBoxes&) = delete;

    const QString& directory() const { return _directory; }
    // A scratch folder beside the data directory.
    QString scratch(const QString& name) const;
    void setNow(const QDateTime& now);

    store::BoxStore& store() const { return *_store; }
    // Adds `count` sales after the ones there are, as the sales repository stores them.
    void addSales(int count) const;
    // Every live value of the open box, by key text.
    std::map<std::string, store::Value> contents(const char* box) const;
    // Closes the boxes and opens them again from the directory.
    void reopen();

private:
    QTemporaryDir _temp;
    QString _directory;
    std::shared_ptr<store::FileSystem> _fileSystem;
    std::unique_ptr<store::BoxStore> _store;
};

}  // namespace velastra::test
