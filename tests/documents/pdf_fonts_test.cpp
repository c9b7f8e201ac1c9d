/*
 * Tests how the document fonts are found, loaded and kept, and what happens when one is missing.
 * The asset root and the loaded fonts are shared by the whole process, so each fixture test points
 * the root at its own empty directory and TearDown sets it back to the built-in resources. A test
 * then ships the fonts it wants, loads them and prints a receipt into a recording printer.
 */
#include "documents/pdf_fonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include "documents/receipt_printer.h"
#include "pdf_read_back.h"
#include "recording_print_service.h"
#include "shop_fixture.h"

namespace velastra::test {
namespace {

const char* const kRegular = "assets/fonts/DejaVuSans.ttf";
const char* const kBold = "assets/fonts/DejaVuSans-Bold.ttf";
const char* const kSymbols = "assets/fonts/NotoSansSymbols2-Regular.ttf";

// An asset directory on disk holding copies of some of the shipped fonts.
class PdfFontsTest : public ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        ASSERT_TRUE(QDir(_assets.path()).mkpath(QStringLiteral("assets/fonts")));
        // The tests count on a new root also dropping fonts loaded earlier; otherwise a missing
        // file would go unnoticed after a test that had loaded it.
        PdfFonts::setAssetRoot(_assets.path());
    }

    void TearDown() override {
        // The directory is deleted together with the fixture, so the root must not point there any
        // longer.
        PdfFonts::setAssetRoot(QStringLiteral(":/"));
        ShopFixture::TearDown();
    }

    void ship(const char* asset) {
        // QFile::copy does not overwrite, so each font can be shipped only once per test.
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/") + asset, path(asset))) << asset;
    }
    QString path(const char* asset) const { return _assets.filePath(QString::fromLatin1(asset)); }

    Record sale(const char* itemName) {
        return Record{
            {"id", "s_1"},
            {"receiptNo", 1},
            {"items",
             store::ValueList{Value(Record{{"name", itemName}, {"qty", 1}, {"price", 5.0}})}}};
    }

    RecordingPrintService printer;

private:
    QTemporaryDir _assets;
};

TEST(PdfFontsResources, TheThreeFontsShipUnderTheirAssetPaths) {
    PdfFonts::setAssetRoot(QStringLiteral(":/"));
    for (const char* asset : {kRegular, kBold, kSymbols}) {
        QFile file(QStringLiteral(":/") + asset);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << asset;
        // A TrueType file starts with the version 1.0 of its table directory.
        EXPECT_TRUE(file.read(4) == QByteArray("\x00\x01\x00\x00", 4)) << asset;
    }
    PdfFonts::ensureLoaded();
    const PdfTheme theme = PdfFonts::theme();
    EXPECT_EQ(theme.family, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(theme.fallbackFamilies, QStringList{QStringLiteral("Noto Sans Symbols2")});
    // Called without arguments, font() gives 12 points in normal weight; the symbols font comes
    // second in the families, so it serves only characters that the first one lacks.
    const QFont plain = theme.font();
    EXPECT_EQ(plain.pointSizeF(), 12.0);
    EXPECT_EQ(plain.weight(), QFont::Normal);
    EXPECT_EQ(plain.families(),
              (QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Symbols2")}));
    EXPECT_EQ(theme.font(14, true).weight(), QFont::Bold);
}

TEST_F(PdfFontsTest, WithoutTheRegularFontNoReceiptIsMade) {
    ship(kBold);
    ship(kSymbols);
    // A try block instead of EXPECT_THROW lets the test compare the message, which must name the
    // missing asset.
    try {
        PdfFonts::ensureLoaded();
        FAIL() << "loaded without the regular font";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to load asset: \"assets/fonts/DejaVuSans.ttf\".");
    }
    // Printing loads the fonts itself, so it fails the same way, and no half-made job reaches the
    // printer.
    EXPECT_THROW(ReceiptPrinter::printSale(shop(), sale("Gaze"), printer), std::runtime_error);
    EXPECT_TRUE(printer.jobs.empty());

    // The next document tries again.
    ship(kRegular);
    ReceiptPrinter::printSale(shop(), sale("Gaze"), printer);
    EXPECT_EQ(printer.jobs.size(), 1u);
}

TEST_F(PdfFontsTest, WithoutTheSymbolsFontDocumentsGoWithoutFallbackUntilItAppears) {
    ship(kRegular);
    ship(kBold);
    PdfFonts::ensureLoaded();
    // The symbols font is optional: its absence leaves the fallback list empty and does not stop
    // the receipt.
    EXPECT_TRUE(PdfFonts::theme().fallbackFamilies.isEmpty());
    ReceiptPrinter::printSale(shop(), sale("Gaze"), printer);
    ASSERT_EQ(printer.jobs.size(), 1u);

    ship(kSymbols);
    // A load without the symbols font is not final, so this second call looks for it again and
    // finds it.
    PdfFonts::ensureLoaded();
    EXPECT_EQ(PdfFonts::theme().fallbackFamilies,
              QStringList{QStringLiteral("Noto Sans Symbols2")});
}

TEST_F(PdfFontsTest, LoadedOnceThenNeverReadAgain) {
    ship(kRegular);
    ship(kBold);
    ship(kSymbols);
    PdfFonts::ensureLoaded();
    // With the files gone, another read would throw for the regular font. The calls below can
    // succeed only with the fonts already in memory.
    for (const char* asset : {kRegular, kBold, kSymbols}) {
        ASSERT_TRUE(QFile::remove(path(asset)));
    }
    PdfFonts::ensureLoaded();
    ReceiptPrinter::printSale(shop(), sale("Gaze"), printer);
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(PdfFonts::theme().fallbackFamilies,
              QStringList{QStringLiteral("Noto Sans Symbols2")});
}

TEST_F(PdfFontsTest, ACharacterMissingFromDejaVuIsDrawnWithTheSymbolsFont) {
    // This replaces the empty directory from SetUp, so all three fonts are there without being
    // shipped.
    PdfFonts::setAssetRoot(QStringLiteral(":/"));
    // U+2B95, a rightwards arrow that only Noto Sans Symbols 2 has.
    ReceiptPrinter::printSale(shop(), sale("Gaze \u2B95 estéril"), printer);
    const PdfReadBack pdf(printer.jobs.back().pdf);
    const QStringList lines = pdf.lineTexts();
    EXPECT_TRUE(lines.contains(QStringLiteral("Gaze \u2B95 estéril")))
        << lines.join(" | ").toStdString();
    // The text check shows that the characters survive; the font name shows that the symbols font
    // was really used.
    EXPECT_TRUE(pdf.fontNames().contains(QStringLiteral("NotoSansSymbols2-Regular")))
        << pdf.fontNames().join(", ").toStdString();
}

}  // namespace
}  // namespace velastra::test
