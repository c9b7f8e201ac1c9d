/*
 * Drives the import of product names through the real products screen, from the add menu to the
 * closing message, and checks what ends up in the products box and in the list. A file import gets
 * its bytes from a double of the file dialog, while a pasted one fills in and answers the real
 * paste dialog. Dialogs block the code that opens them, so their answers are arranged before the
 * menu entry is chosen. The clock, the application and the double are made anew for every test.
 * The last tests leave the screen aside and check the real file dialog service and the reading of
 * a file.
 */
#include <QApplication>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

#include "common/box_names.h"
#include "given_file.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/ui/dialog_file_open_service.h"
#include "products/ui/paste_names_dialog.h"
#include "products/ui/product_list_model.h"
#include "products/ui/products_screen.h"
#include "screen_driver.h"
#include "store/box_store.h"
#include "ui/message_bar.h"

using namespace velastra;
using velastra::test::TestApp;

namespace {

QStringList storedNames(Shop& shop) {
    QStringList names;
    for (const Record& product : ProductsRepo::list(shop)) {
        names << fieldText(product, "name");
    }
    return names;
}

// Distinct names without digits, which the import would cut: "Produto aaa", "Produto aab", ...
QString letterName(int n) {
    QString letters;
    // Four base-26 digits, the last one found first and so prepended: 27 gives "aabb". That makes
    // 26^4 = 456,976 distinct names, and a larger `n` would repeat one. Text order equals number
    // order, so 0 sorts first.
    for (int i = 0; i < 4; ++i) {
        letters.prepend(QChar(u'a' + n % 26));
        n /= 26;
    }
    return QStringLiteral("Produto ") + letters;
}

// Watches, while an import runs, whether a progress dialog comes on show.
class ProgressWatch {
public:
    ProgressWatch() {
        // The timer fires only while events are processed, so the watch sees a dialog only if the
        // import lets the event loop run.
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // A progress dialog can exist for a while without being shown, so visibility is
                // what counts.
                if (auto* progress = qobject_cast<QProgressDialog*>(w);
                    progress != nullptr && progress->isVisible()) {
                    shown = true;
                    largestMaximum = std::max(largestMaximum, progress->maximum());
                    largestValue = std::max(largestValue, progress->value());
                }
            }
        });
        _timer.start();
    }

    bool shown = false;
    int largestMaximum = 0;
    int largestValue = 0;

private:
    QTimer _timer;
};

}  // namespace

// The product name import, started from the products screen's add menu: from a file chosen
// through the file-open dialog (a double hands over the bytes) and from pasted text.
class NameImportScreenTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs `init` before and `cleanup` after each test function, and for each row of its
    // data.
    void init();
    void cleanup();

    void importsAFileIgnoringKnownNames();
    void importsPastedTextIgnoringKnownNames();
    void pasteDialogShowsItsHint();
    void cancellingChangesNothing_data();
    void cancellingChangesNothing();
    void inputWithoutNamesStillReports();
    void badFilesEndWithTheirCount_data();
    void badFilesEndWithTheirCount();
    void largePasteShowsProgress();
    void cashierHasNoImport();
    void realDialogGivesTheChosenBytes();
    void realDialogCancelledGivesNothing();
    void unreadableFileIsAFailureNamingIt();

private:
    ProductsScreen* open(const QString& role = "admin");
    // Looked up at each call and null when no products screen is on show, which is why the tests
    // check what `open` returns.
    ProductsScreen* screen() const { return _app->visible<ProductsScreen>(); }
    void importFile(const QByteArray& bytes);
    void importText(const QString& text, const QString& answer = "Importar");

    std::unique_ptr<TestApp> _app;
    std::unique_ptr<test::FixedClock> _clock;
    std::shared_ptr<test::GivenFile> _file;
};

void NameImportScreenTest::init() {
    _clock = std::make_unique<test::FixedClock>();
    _app = std::make_unique<TestApp>();
    _file = std::make_shared<test::GivenFile>();
}

void NameImportScreenTest::cleanup() {
    // The reverse of the order in `init`: the application goes first, so that it does not outlive
    // the clock it was started under.
    _app.reset();
    _clock.reset();
}

ProductsScreen* NameImportScreenTest::open(const QString& role) {
    ModuleServices services;
    services.fileOpen = _file;
    test::openFromHome(*_app, role, "Produtos & Stock", services);
    return screen();
}

void NameImportScreenTest::importFile(const QByteArray& bytes) {
    // Set before the menu is used, because the double hands over whatever it holds at the moment
    // it is asked.
    _file->bytes = bytes;
    test::chooseFromMenu(screen()->addMenuButton(), "Importar de CSV");
}

void NameImportScreenTest::importText(const QString& text, const QString& answer) {
    bool answered = false;
    // Arranged before the menu entry is chosen, since the dialog may hold up that call until it is
    // closed.
    test::whenDialogOpens([&](QDialog* dialog) {
        // Pasted, as a person would: the field takes the whole text at once.
        dialog->findChild<QPlainTextEdit*>()->setPlainText(text);
        test::click(test::button(dialog, answer));
        answered = true;
    });
    test::chooseFromMenu(screen()->addMenuButton(), "Importar de Texto");
    // The handler writes to a local by reference, so this waits until it has run before the
    // function returns.
    QTRY_VERIFY(answered);
}

void NameImportScreenTest::importsAFileIgnoringKnownNames() {
    ProductsRepo::create(_app->shop(), "Benuron", 3, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    QVERIFY(open() != nullptr);

    // The first line tests the byte order mark: left in place, it would make "benuron" a new name.
    // The line after "Aspirina" tests a lone carriage return as a line end.
    importFile(
        QByteArray("\xEF\xBB\xBF"
                   "benuron\r\n"
                   "BENURON 500mg;caixa;10\n"
                   "\n"
                   "   \t \n"
                   "Aspirina\r"
                   "Ibuprofeno 400mg;caixa;10\n"
                   "nome,preco\n"
                   "\"Paracetamol 500mg\"\n"
                   "123 Soro\n"
                   "Aspirina"));

    // New are Aspirina, Ibuprofeno, nome and "Paracetamol with its opening quote. Ignored are the
    // two spellings of Benuron and the second Aspirina. Blank lines, and "123 Soro", which has
    // nothing before its digits, count as neither.
    QCOMPARE(_app->toast(), "Importado: 4 novos, 3 ignorados.");
    QCOMPARE(_file->calls, 1);
    QCOMPARE(_file->askedExtensions, (QStringList{"csv", "txt"}));
    // A name ends at the first digit or separator. The heading "nome" is taken as a name like the
    // others, and a quote stays part of it.
    QCOMPARE(storedNames(_app->shop()),
             (QStringList{"\"Paracetamol", "Aspirina", "Benuron", "Ibuprofeno", "nome"}));
    for (const Record& product : ProductsRepo::list(_app->shop())) {
        if (fieldText(product, "name") == "Benuron") {
            continue;
        }
        QCOMPARE(fieldWhole(product, "stock", -1), 0);
        // The type is checked as well, so that a price of zero is still stored as a real and not
        // as a whole number.
        QVERIFY(product.get("priceUnit")->isReal());
        QCOMPARE(product.get("priceUnit")->real(), 0.0);
        QVERIFY(product.get("priceBox")->isReal());
        QCOMPARE(product.get("unitsPerBox")->whole(), 0);
        QCOMPARE(fieldText(product, "expiry"), "2099-12-31");
    }
    QCOMPARE(StockLogRepo::list(_app->shop()).size(), 1u);  // Benuron's own initial stock
    // The list was reloaded; the imported products show a zero price in green.
    ProductListModel* model = screen()->model();
    QCOMPARE(model->rowCount(), 5);
    // Row 1, because the name that begins with a quote sorts ahead of the letters.
    const QModelIndex aspirina = model->index(1, 0);
    QCOMPARE(aspirina.data().toString(), "Aspirina");
    QCOMPARE(aspirina.data(ProductListModel::PriceTextRole).toString(), "MZN 0.00");
    QCOMPARE(aspirina.data(ProductListModel::ExpiryStateRole).toInt(),
             static_cast<int>(ExpiryState::Valid));
}

void NameImportScreenTest::importsPastedTextIgnoringKnownNames() {
    ProductsRepo::create(_app->shop(), "Benuron", 0, QDate(2026, 1, 1), 25.0, 0.0, 0, "system");
    QVERIFY(open("farmaceutico") != nullptr);

    // Unlike in a file, a comma does not end a pasted name, so "Paracetamol, comprimidos" stays
    // whole. The no-break space before Gencef and the dash after Amoxicilina are trimmed.
    importText(
        QStringLiteral("Paracetamol, comprimidos\n"
                       "\u00A0Gencef inj 1 g (Ceftriaxone)\tinjectável\r\n"
                       "benuron\n"
                       "BENURON\n"
                       "Amoxicilina - 250 mg/5 ml\n"
                       "Bénuron\n"
                       "Vitamina B12\n"
                       "123 Soro\n"
                       "  \n"));

    // The two spellings of "benuron" are ignored because case does not matter, but accents do:
    // "Bénuron" is new. "123 Soro" gives no name and is not counted.
    QCOMPARE(_app->toast(), "Importado: 5 novos, 2 ignorados.");
    QCOMPARE(storedNames(_app->shop()), (QStringList{"Amoxicilina", "Benuron", "Bénuron", "Gencef inj",
                                         "Paracetamol, comprimidos", "Vitamina B"}));
    QCOMPARE(screen()->model()->rowCount(), 6);
}

void NameImportScreenTest::pasteDialogShowsItsHint() {
    QVERIFY(open() != nullptr);
    QString title;
    QString hint;
    int width = 0;
    int lines = 0;
    test::whenDialogOpens([&](QDialog* dialog) {
        // The values are copied out while the dialog is open and compared after it has closed.
        title = dialog->windowTitle();
        auto* editor = dialog->findChild<QPlainTextEdit*>();
        hint = editor->placeholderText();
        width = editor->width();
        lines = editor->height() / editor->fontMetrics().lineSpacing();
        QCOMPARE(editor->toPlainText(), "");
        test::click(test::button(dialog, "Cancelar"));
    });
    test::chooseFromMenu(screen()->addMenuButton(), "Importar de Texto");
    QTRY_COMPARE(title, "Colar lista de nomes (um por linha)");
    QCOMPARE(hint, "Ex.:\nParacetamol 500mg\nGencef inj 1 g (Ceftriaxone)\n...");
    QCOMPARE(width, 520);
    // A range and not an exact number, since the line height depends on the font in use.
    QVERIFY2(lines >= 8 && lines <= 20, qPrintable(QString::number(lines)));
}

void NameImportScreenTest::cancellingChangesNothing_data() {
    QTest::addColumn<bool>("fromFile");

    QTest::newRow("file dialog cancelled") << true;
    QTest::newRow("paste dialog cancelled") << false;
}

void NameImportScreenTest::cancellingChangesNothing() {
    QFETCH(bool, fromFile);
    QVERIFY(open() != nullptr);

    if (fromFile) {
        _file->bytes = std::nullopt;
        test::chooseFromMenu(screen()->addMenuButton(), "Importar de CSV");
        QCOMPARE(_file->calls, 1);
    } else {
        // The text holds valid names, so an import that ignored the answer would store them and
        // fail the checks below.
        importText("Aspirina\nBenuron\n", "Cancelar");
    }
    // Gives a late message or import the time to appear; without the wait, an empty result could
    // just mean too early.
    QTest::qWait(20);
    QCOMPARE(_app->toast(), "");
    QCOMPARE(_app->shop().store().find(boxes::kProducts)->count(), 0u);
}

void NameImportScreenTest::inputWithoutNamesStillReports() {
    QVERIFY(open() != nullptr);
    importText(" \n\t\n123\n");
    QCOMPARE(_app->toast(), "Importado: 0 novos, 0 ignorados.");

    // The same message again, waiting behind the first.
    importFile(QByteArray());
    // The first message is still on show, so the second one queues behind it even though the texts
    // are the same.
    QTRY_COMPARE(_app->window().messageBar()->waiting().size(), 1);
    QCOMPARE(_app->window().messageBar()->waiting().first(), "Importado: 0 novos, 0 ignorados.");
    QCOMPARE(_app->shop().store().find(boxes::kProducts)->count(), 0u);
}

void NameImportScreenTest::badFilesEndWithTheirCount_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("progressShown");

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20250704);
    QByteArray binary(1024 * 1024, '\0');
    for (char& byte : binary) {
        byte = static_cast<char>(random.bounded(256));
    }
    QTest::newRow("binary, 1 MB") << binary << true;
    // A lead byte without its continuation, bytes that UTF-8 does not use, a sequence cut short
    // inside a name, and last a valid four-byte character.
    QTest::newRow("invalid UTF-8") << QByteArray(
                                          "Aspirina\xC3\x28\n\xFF\xFE\xFD\nBen\xE2\x82uron\n"
                                          "\xF0\x9F\x92\x8A Capsula\n")
                                   << false;
    QByteArray big;
    big.reserve(20 * 1024 * 1024 + 64);
    // The number differs from line to line but is cut off with the rest, so the lines all give
    // "Paracetamol". The loop passes 20 MB by less than one line, which the 64 spare bytes hold.
    for (int n = 0; big.size() < 20 * 1024 * 1024; ++n) {
        big += "Paracetamol ";
        big += QByteArray::number(n);
        big += " mg;caixa;10\n";
    }
    QTest::newRow("20 MB of one name") << big << true;
}

void NameImportScreenTest::badFilesEndWithTheirCount() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, progressShown);
    QVERIFY(open() != nullptr);
    // Has to exist before the import starts, as it can only record what happens during its own
    // life.
    ProgressWatch watch;

    importFile(bytes);

    const QString message = _app->toast();
    QVERIFY2(message.startsWith("Importado: "), qPrintable(message));
    const qsizetype stored = _app->shop().store().find(boxes::kProducts)->count();
    // The second word of the message is the number of new names. The box started empty, so that
    // number must equal the products stored and the rows listed.
    QCOMPARE(message.section(' ', 1, 1).toLongLong(), stored);
    QCOMPARE(qsizetype(screen()->model()->rowCount()), stored);
    QCOMPARE(watch.shown, progressShown);
    // Nothing is left open once the import has ended.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // An override cursor holds for the whole application, so one left behind would outlast the
    // import.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void NameImportScreenTest::largePasteShowsProgress() {
    QVERIFY(open() != nullptr);
    QStringList lines;
    for (int n = 0; n < 100000; ++n) {
        lines << letterName(n);
    }
    ProgressWatch watch;

    importText(lines.join('\n'));

    QCOMPARE(_app->toast(), "Importado: 100000 novos, 0 ignorados.");
    QVERIFY(watch.shown);
    // The maximum equals the number of names, so progress is counted in names, not in bytes.
    QCOMPARE(watch.largestMaximum, 100000);
    // The watch samples every 5 ms and may miss the final value, so it is only checked that the
    // progress moved.
    QVERIFY(watch.largestValue > 0);
    QCOMPARE(_app->shop().store().find(boxes::kProducts)->count(), 100000u);
    QCOMPARE(screen()->model()->rowCount(), 100000);
    QCOMPARE(screen()->model()->index(0, 0).data().toString(), "Produto aaaa");
}

void NameImportScreenTest::cashierHasNoImport() {
    QVERIFY(open("caixa") != nullptr);
    // Asked relative to the screen, this tells whether the button itself is hidden, whatever the
    // state of the window around it.
    QVERIFY(!screen()->addMenuButton()->isVisibleTo(screen()));
    QCOMPARE(_file->calls, 0);
}

void NameImportScreenTest::realDialogGivesTheChosenBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath("nomes.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The last line is not valid UTF-8: the service must return the bytes as they are, without
    // decoding them.
    file.write("Aspirina\nBenuron 500mg;caixa\n\xFF\n");
    file.close();
    QStringList filters;
    QString title;
    // Queued first because `openFile` blocks until the dialog closes; the timer then fires inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->selectFile(path);
        // `accept` is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    DialogFileOpenService service;
    const auto bytes = service.openFile("Importar nomes de produtos", {"csv", "txt"});
    QVERIFY(bytes.has_value());
    QCOMPARE(*bytes, QByteArray("Aspirina\nBenuron 500mg;caixa\n\xFF\n"));
    QCOMPARE(title, "Importar nomes de produtos");
    QCOMPARE(filters.size(), 1);
    // Only the patterns are fixed here; the words in front of them are left open.
    QVERIFY2(filters[0].endsWith("(*.csv *.txt)"), qPrintable(filters[0]));
}

void NameImportScreenTest::realDialogCancelledGivesNothing() {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        static_cast<QDialog*>(dialog)->reject();
    });
    DialogFileOpenService service;
    // A cancelled dialog gives no value at all, which the caller can tell from an empty file.
    QVERIFY(!service.openFile("Importar", {"csv", "txt"}).has_value());
}

void NameImportScreenTest::unreadableFileIsAFailureNamingIt() {
    QTemporaryDir dir;
    const QString path = dir.filePath("nao-existe.csv");
    try {
        readWholeFile(path);
        // Reached only if nothing was thrown. It records the failure and returns, so the handler
        // below does not see it.
        QFAIL("no failure");
    } catch (const std::runtime_error& error) {
        // The message must begin with the path, written with the separators of the platform.
        QVERIFY2(QString::fromUtf8(error.what()).startsWith(QDir::toNativeSeparators(path)),
                 error.what());
    }
}

// Makes the QApplication that widgets need and runs the test slots. The class is declared in a
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(NameImportScreenTest)
#include "name_import_screen_test.moc"
