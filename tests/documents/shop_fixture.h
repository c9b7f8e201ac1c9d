#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/shop.h"

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace velastra::test {

// The six boxes of the application, real files in a fresh directory, and a clock that stands
// still at 2025-07-04 09:30:00.250 until a test moves it.
class ShopFixture : public ::testing::Test {
protected:
    // The shop exists from the start, so that members of a fixture can hold it; its boxes
    // open in SetUp.
    ShopFixture() : _shop(std::make_unique<Shop>(_dir.path())) {}

    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        for (const char* name : boxes::kStartupOrder) {
            _shop->store().open(name);
        }
        clock::setSource([this] { return now; });
    }

    void TearDown() override {
        _shop->store().closeAll();
        clock::setSource({});
    }

    Shop& shop() const { return *_shop; }
    std::shared_ptr<store::RecordBox> box(const char* name) const { return _shop->box(name); }

    void putUser(const QString& id, const QString& name) {
        box(boxes::kUsers)->write(ss(id), Record{{"id", textValue(id)}, {"name", textValue(name)}});
    }

    void putSetting(const char* key, Value value) {
        box(boxes::kKv)->write(key, std::move(value));
    }

    QDateTime now{QDate(2025, 7, 4), QTime(9, 30, 0, 250)};

private:
    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
};

}  // namespace velastra::test
