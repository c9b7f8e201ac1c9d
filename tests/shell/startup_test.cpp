/*
 * Checks what happens between launch and the first screen, using real box files in temporary
 * directories. Tests about screens go through TestApp, which opens the boxes in its constructor
 * and builds the window in start(). Tests about damaged files write raw bytes and then call
 * openStore on a bare Shop, so that they see its messages and exceptions directly. The last test
 * runs the built program as two processes that share one data directory. The clock source and
 * std::cerr belong to the whole process: cleanup() resets the first, and a test that redirects the
 * second restores it itself.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <sstream>

#include "accounts/auth.h"
#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "documents/ui/shop_setup_screen.h"
#include "shell/pharma_home.h"
#include "shell/startup.h"
#include "store/box_store.h"
#include "store/entry_codec.h"
#include "store/settings_keys.h"
#include "support/test_app.h"
#include "ui/screen_stack.h"

using namespace velastra;
using velastra::test::TestApp;

namespace {

// A file that cannot be opened gives an empty array, so a comparison with expected entries fails
// when the file is missing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held, since WriteOnly on its own truncates. The bytes are flushed
// when `file` goes out of scope, so the store can read them as soon as this returns. A failed
// QVERIFY leaves only this helper: the test is marked as failed, but the caller carries on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One entry whose checksum is right but whose value has type byte 13, which no reader
// understands: the store refuses the file with "unknown typeId".
QByteArray unreadableEntry() {
    // The leading 12 is the size of the finished entry: the eight bytes listed here plus the four
    // of the checksum. It has to change with the content.
    store::Bytes entry = {12, 0, 0, 0, 0x01, 1, 'x', 13};
    // Taken before the loop, so that it covers the eight bytes above and none of the checksum
    // bytes appended below.
    const std::uint32_t crc = store::crc32Of(entry);
    for (int shift = 0; shift < 32; shift += 8) {
        // The cast keeps the lowest eight bits, so the checksum is stored low byte first:
        // 0x11223344 would be appended as 44 33 22 11.
        entry.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    return QByteArray(reinterpret_cast<const char*>(entry.data()),
                      static_cast<qsizetype>(entry.size()));
}

// An entry whose checksum holds but whose text is not UTF-8: the store refuses to open it.
QByteArray badTextEntry() {
    // Thirteen bytes and a four-byte checksum make the leading 17. The byte 0xFF occurs nowhere in
    // valid UTF-8, so it alone is enough to spoil the text.
    store::Bytes entry = {17, 0, 0, 0, 0x01, 1, 'k', 4, 1, 0, 0, 0, 0xFF};
    const std::uint32_t crc = store::crc32Of(entry);
    for (int shift = 0; shift < 32; shift += 8) {
        entry.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    return QByteArray(reinterpret_cast<const char*>(entry.data()),
                      static_cast<qsizetype>(entry.size()));
}

// Comes from the store's own encoder instead of hand-written bytes. Placed in front of a bad
// entry, it gives a file whose beginning can still be read.
QByteArray goodEntry() {
    store::Bytes out;
    const store::Value value("kept");
    store::encodeEntry(out, store::Key("k"), &value);
    return QByteArray(reinterpret_cast<const char*>(out.data()),
                      static_cast<qsizetype>(out.size()));
}

}  // namespace

// Start-up: the boxes, the recovery of an unreadable box, the root decision and a second
// copy of the program.
class StartupTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase() { test::prepareApplication(); }
    // Runs after every test function and every data row, even a failed one, so a fixed time never
    // reaches the next test.
    void cleanup() { clock::setSource({}); }

    void firstRunCreatesTheBoxesAndAsksForTheAdministrator();
    void rootDecision_data();
    void rootDecision();
    void restartWithARememberedUserOpensHomeDirectly();
    void unreadableBoxIsMovedAsideAndOpenedEmpty();
    void otherFailuresStopStartUp();
    void aRefusalNamesTheBoxFile();
    void startupFailureIsShownInADialog();
    void secondCopyCannotStartOnTheSameData();
};

void StartupTest::firstRunCreatesTheBoxesAndAsksForTheAdministrator() {
    TestApp app;
    // The constructor has already opened the boxes, so the files exist before start() is called.
    // Sorting by name makes the expected list alphabetical, which is not the opening order, and
    // the pattern leaves out the lock files.
    QStringList boxes = QDir(app.directory()).entryList({"*.box"}, QDir::Files, QDir::Name);
    QCOMPARE(boxes, (QStringList{"cash_sessions.box", "expenses.box", "kv.box", "products.box",
                                 "sales.box", "stock_log.box", "users.box"}));
    for (const char* name :
         {"kv", "users", "products", "sales", "stock_log", "expenses", "cash_sessions"}) {
        QVERIFY2(app.shop().store().isOpen(name), name);
    }
    app.start();
    QVERIFY(app.visible<CreateAdminScreen>() != nullptr);
    QCOMPARE(app.window().windowTitle(), "Velastra");
}

// Each row is one run of rootDecision. Only a remembered id that leads to the record of an active
// user opens PharmaHome. Every other row ends at LoginScreen, or at CreateAdminScreen when there
// are no users at all.
void StartupTest::rootDecision_data() {
    QTest::addColumn<QString>("users");       // "none", "one" or "switched-off"
    QTest::addColumn<QString>("remembered");  // "none", "user", "missing" or "not-a-record"
    QTest::addColumn<QString>("screen");

    QTest::newRow("no users, nobody remembered") << "none"
                                                 << "none"
                                                 << "CreateAdminScreen";
    QTest::newRow("no users, an id remembered") << "none"
                                                << "missing"
                                                << "CreateAdminScreen";
    QTest::newRow("users, nobody remembered") << "one"
                                              << "none"
                                              << "LoginScreen";
    QTest::newRow("remembered id without a record") << "one"
                                                    << "missing"
                                                    << "LoginScreen";
    QTest::newRow("remembered id of a non-record") << "one"
                                                   << "not-a-record"
                                                   << "LoginScreen";
    QTest::newRow("remembered user") << "one"
                                     << "user"
                                     << "PharmaHome";
    // Switched off since they signed in: the password is asked again, and refused.
    QTest::newRow("remembered user switched off") << "switched-off"
                                                  << "user"
                                                  << "LoginScreen";
}

void StartupTest::rootDecision() {
    QFETCH(QString, users);
    QFETCH(QString, remembered);
    QFETCH(QString, screen);
    TestApp app;
    // Stays empty without users, which is fine because each row that remembers "user" also creates
    // one.
    QString id;
    if (users != "none") {
        id = app.addUser("Maria", "maria", "senha-forte", "caixa");
        if (users == "switched-off") {
            Auth::setActive(app.shop(), id, false);
        }
    }
    if (remembered == "user") {
        app.remember(id);
    } else if (remembered == "missing") {
        app.remember("u_1_gone");
    } else if (remembered == "not-a-record") {
        // A plain text under a key of the users box: the lookup finds a value that is no record, a
        // different case from finding nothing.
        app.shop().store().find("users")->write("u_text", "texto");
        app.remember("u_text");
    }

    app.start();

    // className() includes the namespace, hence the prefix added to the name in the row.
    QCOMPARE(app.visibleScreen()->metaObject()->className(),
             QByteArray("velastra::" + screen.toLatin1()));
    // A depth of 1 means that the chosen screen is the root or is shown by it, with no other
    // screen underneath to go back to.
    QCOMPARE(app.window().stack()->depth(), 1);
}

// Three runs over one data directory: the first creates the administrator, the second completes
// the shop's details and the third must land on the home screen. Nobody signs in between them, so
// the later runs also prove that the new administrator is remembered once the boxes are read again
// from disk.
void StartupTest::restartWithARememberedUserOpensHomeDirectly() {
    TestApp app;
    app.start();
    auto* create = app.visible<CreateAdminScreen>();
    QVERIFY(create != nullptr);
    test::typeInto(create, "Nome completo", "Ana Admin");
    test::typeInto(create, "Username", "admin");
    test::typeInto(create, "Senha", "senha-forte");
    test::typeInto(create, "Confirmar senha", "senha-forte");
    test::click(test::button(create, "Criar Admin"));
    // Closed before the shop's details were given: they are asked again at the next start.
    QVERIFY(app.visible<ShopSetupScreen>() != nullptr);
    app.closeWindow();
    app.restartStore();
    app.start();
    auto* setup = app.visible<ShopSetupScreen>();
    QVERIFY(setup != nullptr);
    test::typeInto(setup, "Nome da farmácia", "Farmacia Boa Saude");
    test::click(test::button(setup, "Guardar"));
    QVERIFY(app.visible<PharmaHome>() != nullptr);

    app.closeWindow();
    app.restartStore();
    app.start();

    auto* home = app.visible<PharmaHome>();
    QVERIFY(home != nullptr);
    const auto labels = home->findChildren<QLabel*>("headline");
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->text(), "Olá, Ana Admin 👋");
}

void StartupTest::unreadableBoxIsMovedAsideAndOpenedEmpty() {
    QTemporaryDir temp;
    const QString dir = temp.path() + "/Velastra";
    QVERIFY(QDir().mkpath(dir));
    Shop shop(dir);
    // The readable entry in front shows that the file is set aside whole: the box must come back
    // empty, not with the first entry rescued.
    const QByteArray damaged = goodEntry() + unreadableEntry();
    writeAll(dir + "/users.box", damaged);
    writeAll(dir + "/sales.box", goodEntry());
    // The fixed time determines the name of the kept file, 10:11:12 becoming T101112, and makes
    // the name clash further down certain.
    clock::setSource([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 11, 12)); });

    std::ostringstream console;
    // The old buffer must go back while `console` still exists, otherwise std::cerr would be left
    // writing to a destroyed one.
    auto* old = std::cerr.rdbuf(console.rdbuf());
    openStore(shop);
    std::cerr.rdbuf(old);

    const QString kept = dir + "/users.box.unreadable-20261216T101112";
    QCOMPARE(readAll(kept), damaged);
    QVERIFY(shop.store().isOpen("users"));
    QVERIFY(shop.store().find("users")->isEmpty());
    QCOMPARE(readAll(dir + "/users.box"), QByteArray());
    QCOMPARE(shop.store().find("sales")->count(), 1u);  // other boxes are untouched
    QVERIFY(QString::fromStdString(console.str()).contains(kept));

    // A second unreadable file in the same second gets a name of its own.
    shop.store().closeAll();
    // The clock has not moved, so the plain name is already taken. The new file must get "-2", and
    // the first one must keep its bytes.
    writeAll(dir + "/users.box", unreadableEntry());
    openStore(shop);
    QCOMPARE(readAll(kept), damaged);
    QCOMPARE(readAll(kept + "-2"), unreadableEntry());
}

void StartupTest::otherFailuresStopStartUp() {
    QTemporaryDir temp;
    const QString dir = temp.path() + "/Velastra";
    Shop shop(dir);
    // A directory where the box file should be: the store cannot read it.
    QVERIFY(QDir().mkpath(dir + "/products.box"));

    // Remains empty if openStore does not throw, and the prefix check then fails, so a missing
    // exception is noticed too.
    QString refusal;
    try {
        openStore(shop);
    } catch (const std::exception& error) {
        refusal = QString::fromStdString(error.what());
    }
    QVERIFY2(refusal.startsWith("products.box: "), qPrintable(refusal));
    QVERIFY(!shop.store().isOpen("products"));
    QVERIFY(!shop.store().isOpen("sales"));  // later boxes are not opened
    QVERIFY(QFileInfo(dir + "/products.box").isDir());
    // AllEntries includes directories, so products.box would also be found if it had been moved
    // aside as a directory.
    QCOMPARE(QDir(dir).entryList({"*unreadable*"}, QDir::AllEntries).size(), 0);
}

void StartupTest::aRefusalNamesTheBoxFile() {
    QTemporaryDir temp;
    const QString dir = temp.path() + "/Velastra";
    Shop shop(dir);
    QVERIFY(QDir().mkpath(dir));
    // Unlike the unknown type byte, which gets a file moved aside, invalid text stops start-up:
    // the exception reaches the caller and the file keeps its name and bytes.
    writeAll(dir + "/sales.box", goodEntry() + badTextEntry());
    QString refusal;
    try {
        openStore(shop);
    } catch (const std::exception& error) {
        refusal = QString::fromStdString(error.what());
    }
    QCOMPARE(refusal, "sales.box: Cannot read, text is not valid UTF-8.");
    QVERIFY(shop.store().isOpen("products"));  // the boxes before it opened
    QVERIFY(!shop.store().isOpen("sales"));
    QCOMPARE(readAll(dir + "/sales.box"), goodEntry() + badTextEntry());  // left as it was
}

void StartupTest::startupFailureIsShownInADialog() {
    QString text;
    QString detail;
    // Has to be set up before the failure is reported, because the answer is given from a timer
    // while the dialog is open, and both strings are read right after the call.
    test::whenDialogOpens([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box != nullptr);
        text = box->text();
        detail = box->informativeText();
        box->accept();
    });
    std::ostringstream console;
    auto* old = std::cerr.rdbuf(console.rdbuf());
    reportStartupFailure("Cannot lock /x/kv.lock: Resource temporarily unavailable", true);
    std::cerr.rdbuf(old);

    QCOMPARE(text, "O Velastra não pôde iniciar.");
    QCOMPARE(detail, "Cannot lock /x/kv.lock: Resource temporarily unavailable");
    // The console gets the same message on one line, behind an English prefix, while the dialog
    // keeps heading and detail apart.
    QCOMPARE(console.str(),
             "Velastra could not start: Cannot lock /x/kv.lock: Resource temporarily "
             "unavailable\n");
}

void StartupTest::secondCopyCannotStartOnTheSameData() {
    QTemporaryDir home;
    // Starting from the current environment keeps what the program needs to run. Both copies get
    // the same data directory, which is what makes them compete for the locks.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path());
    // Nobody can answer a dialog on the offscreen platform: the program must not wait for one.
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(VELASTRA_BINARY, {});
    QVERIFY(first.waitForStarted());
    // The last box file appears once every lock before it is held.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.path() + "/Velastra/expenses.box"), 30000);
    // Had the first copy already ended, its locks would be free and the second would have no
    // reason to refuse.
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(VELASTRA_BINARY, {});
    // Stored before the clean-up, so that a copy that hangs is killed and waited for first and
    // only then fails the test.
    const bool finished = second.waitForFinished(30000);
    if (!finished) {
        second.kill();
        second.waitForFinished();
    }
    QVERIFY(finished);
    // The exit code has a meaning only after a normal exit, so this comes first; a crash must not
    // pass for a refusal.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY(second.exitCode() != 0);
    const QString console = QString::fromUtf8(second.readAllStandardError());
    // Naming kv.lock ties the refusal to the lock and not to some other start-up failure.
    QVERIFY2(console.contains("Velastra could not start: ") && console.contains("kv.lock"),
             qPrintable(console));

    QCOMPARE(first.state(), QProcess::Running);  // the first copy goes on undisturbed
    // Waiting makes sure that the process is gone before `home` is deleted with the files it had
    // open.
    first.kill();
    QVERIFY(first.waitForFinished());
}

// Supplies main() with an application object. The moc include has to follow because the Q_OBJECT
// class is declared in this source file, not in a header.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
