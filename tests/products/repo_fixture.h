#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/shop.h"

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace velastra::store {

inline void PrintTo(const Value& value, std::ostream* out) {
    *out << value.typeName() << ' ' << value.toText();
}

}  // namespace velastra::store

namespace velastra::test {

// Real boxes "products" and "stock_log" in a fresh directory, and a clock that stands still
// until a test moves it.
class RepoFixture : public ::testing::Test {
protected:
    // The shop exists from the start, so that members of a fixture can hold it; its boxes
    // open in SetUp.
    RepoFixture() : _shop(std::make_unique<Shop>(_dir.path())) {}

    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        openBoxes();
        clock::setSource([this] { return now; });
    }

    void TearDown() override {
        _shop->store().closeAll();
        clock::setSource({});
    }

    Shop& shop() const { return *_shop; }

    // Closes and opens the boxes again, so that what follows reads what the files hold.
    void reopen() {
        _shop->store().closeAll();
        openBoxes();
    }

    std::shared_ptr<store::RecordBox> box(const char* name) const { return _shop->box(name); }

    Record stored(const char* boxName, const QString& id) const {
        std::optional<Record> record = asRecord(box(boxName)->read(ss(id)));
        if (!record) {
            ADD_FAILURE() << "no record under " << id.toStdString() << " in " << boxName;
            return {};
        }
        return *record;
    }

    static std::vector<std::string> fieldNames(const Record& record) {
        std::vector<std::string> names;
        for (const auto& entry : record) {
            names.push_back(entry.first.toText());
        }
        return names;
    }

    QDateTime now{QDate(2025, 7, 4), QTime(9, 30, 0, 250)};

private:
    void openBoxes() {
        for (const char* name : {boxes::kProducts, boxes::kStockLog, boxes::kKv}) {
            _shop->store().open(name);
        }
    }

    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
};

// Collects what is written to standard error while it lives.
class CapturedConsole {
public:
    CapturedConsole() : _old(std::cerr.rdbuf(_text.rdbuf())) {}
    ~CapturedConsole() { std::cerr.rdbuf(_old); }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    std::string text() const { return _text.str(); }

private:
    std::ostringstream _text;
    std::streambuf* _old;
};

}  // namespace velastra::test
