#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <map>

#include "store/value.h"

namespace velastra::test {

// The six boxes of a small shop, opened by the store in a temporary data directory, with the
// clock fixed at 2026-12-16 10:00 until the object goes.
class ShopBoxes {
public:
    ShopBoxes();
    ~ShopBoxes();
    ShopBoxes(const ShopBoxes&) = delete;
    ShopBoxes& operator=(const ShopBoxes&) = delete;

    const QString& directory() const { return _directory; }
    // A scratch folder beside the data directory.
    QString scratch(const QString& name) const;
    void setNow(const QDateTime& now);

    // Adds `count` sales after the ones there are, as the sales repository stores them.
    static void addSales(int count);
    // Every live value of the open box, by key text.
    static std::map<std::string, store::Value> contents(const char* box);
    // Closes the boxes and opens them again from the directory.
    void reopen() const;

private:
    QTemporaryDir _temp;
    QString _directory;
};

}  // namespace velastra::test
