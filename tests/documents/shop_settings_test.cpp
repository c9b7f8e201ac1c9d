/*
 * Checks how an edit of the shop's receipt details reaches the key-value box. Each test takes the
 * details as shown for editing, changes a copy, passes both to writeReceiptShop and then looks at
 * the stored keys. The pair matters because the difference between the two decides which keys are
 * written. The box starts empty in a fresh directory, so a key found afterwards was put there by
 * the test itself.
 */
#include <gtest/gtest.h>

#include "common/box_names.h"
#include "documents/shop_settings.h"
#include "shop_fixture.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

class ShopSettingsWrite : public test::ShopFixture {
protected:
    std::optional<Value> stored(const char* key) { return box(boxes::kKv)->read(key); }

    QString storedText(const char* key) {
        // An absent key and a value of another kind both give this marker, which none of the tests
        // expects, so neither can pass for an empty text.
        const std::optional<Value> value = stored(key);
        return value && value->isText() ? qs(value->text()) : QStringLiteral("<not a text>");
    }

    // The store closed and opened again, so that what is read comes from the file.
    void reopen() {
        shop().store().closeAll();
        for (const char* name : boxes::kStartupOrder) {
            shop().store().open(name);
        }
    }
};

TEST_F(ShopSettingsWrite, StoresOnlyTheFieldsThatChangedTrimmed) {
    const ReceiptShop shown = receiptShopForEditing(shop());
    ReceiptShop edited = shown;
    edited.name = QStringLiteral("  Farmácia Central  ");
    edited.phone = QStringLiteral("+258 21 000 000");

    writeReceiptShop(shop(), shown, edited);
    reopen();

    EXPECT_EQ(storedText(settings::kShopName), QStringLiteral("Farmácia Central"));
    EXPECT_EQ(storedText(settings::kShopPhone), QStringLiteral("+258 21 000 000"));
    // The address and footer were equal in both copies, so no key appears for them and reading
    // still gives the values that were shown.
    EXPECT_FALSE(stored(settings::kShopAddress).has_value());
    EXPECT_FALSE(stored(settings::kReceiptFooter).has_value());
    const ReceiptShop read = readReceiptShop(shop());
    EXPECT_EQ(read.name, QStringLiteral("Farmácia Central"));
    EXPECT_EQ(read.address, shown.address);
    EXPECT_EQ(read.footer, shown.footer);
}

TEST_F(ShopSettingsWrite, NothingChangedStoresNothing) {
    const ReceiptShop shown = receiptShopForEditing(shop());
    ReceiptShop edited = shown;
    // Spaces around an unchanged text are not a change.
    edited.address = " " + shown.address + " ";

    writeReceiptShop(shop(), shown, edited);

    EXPECT_TRUE(box(boxes::kKv)->keys().empty());
}

TEST_F(ShopSettingsWrite, AClearedFieldIsStoredEmpty) {
    putSetting(settings::kShopAddress, Value("Rua 1"));
    const ReceiptShop shown = receiptShopForEditing(shop());
    ReceiptShop edited = shown;
    edited.address = QStringLiteral("   ");

    writeReceiptShop(shop(), shown, edited);

    // The three spaces trim to an empty text that replaces "Rua 1". An absent key would give
    // storedText's marker instead, so this also shows that the key is still there.
    EXPECT_EQ(storedText(settings::kShopAddress), QString());
    EXPECT_EQ(readReceiptShop(shop()).address, QString());
    EXPECT_FALSE(stored(settings::kShopName).has_value());
}

TEST_F(ShopSettingsWrite, AChangedFieldReplacesAValueThatWasNotAText) {
    putSetting(settings::kReceiptFooter, Value(std::int64_t{7}));
    // Whole numbers sit under two keys read as texts; only the footer is edited, so only its
    // number gives way.
    putSetting(settings::kShopPhone, Value(std::int64_t{8}));
    const ReceiptShop shown = receiptShopForEditing(shop());
    ReceiptShop edited = shown;
    edited.footer = QStringLiteral("Volte sempre");

    writeReceiptShop(shop(), shown, edited);

    EXPECT_EQ(storedText(settings::kReceiptFooter), QStringLiteral("Volte sempre"));
    // The phone was left as shown: its stored number stays as it was.
    ASSERT_TRUE(stored(settings::kShopPhone).has_value());
    EXPECT_TRUE(stored(settings::kShopPhone)->isWhole());
}

}  // namespace
}  // namespace velastra
