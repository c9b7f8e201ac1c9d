/*
 * Drives backup and restore through the real screens of a test application, with a folder chooser
 * that answers from a field and a clock that the test supplies. Each test gets a new application,
 * signs a user in or damages a box file while the store is closed, then clicks buttons and checks
 * the message, the screen shown, the receipt numbers and the files on disk. Dialog answers are
 * registered before the click that opens the dialog. A daily copy reports its end through the
 * event loop, so the tests wait for its finished signal.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "accounts/auth.h"
#include "accounts/ui/create_admin_screen.h"
#include "accounts/ui/login_screen.h"
#include "backup/backup_error.h"
#include "backup/backup_folder.h"
#include "backup/daily_copy.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "recording_print_service.h"
#include "shell/backup_actions.h"
#include "shell/daily_copy_start.h"
#include "shell/folder_service.h"
#include "shell/pharma_home.h"
#include "shell/users_lost_screen.h"
#include "store/box_store.h"
#include "support/test_app.h"
#include "till/sales_repo.h"
#include "ui/message_bar.h"
#include "ui/title_bar.h"

using namespace velastra;
using velastra::test::TestApp;

namespace {

// The folder dialog's double: answers with the folder the test chose, and counts the asks.
class ChosenFolder final : public FolderService {
public:
    // Records the start folder it was offered, so a test can check where the dialog would have
    // opened. While `folder` is unset the answer is nullopt.
    std::optional<QString> chooseFolder(const QString&, const QString& start) override {
        ++asked;
        lastStart = start;
        return folder;
    }
    std::optional<QString> folder;
    QString lastStart;
    int asked = 0;
};

// A file that can't be opened gives the same empty result as an empty file; flipMiddleByte()
// rejects both by its size check.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first, so writing no bytes leaves a file of length 0. A failed QVERIFY returns from
// this helper only, though the running test is marked as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void flipMiddleByte(const QString& path) {
    QByteArray bytes = readFile(path);
    QVERIFY(bytes.size() > 100);
    // Flips a single bit and leaves the length alone: in a file of 200 bytes, byte 100 changes.
    // The XOR guarantees that the new value differs from the old one.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x04);
    writeFile(path, bytes);
}

QList<qint64> receiptNumbers(Shop& shop) {
    QList<qint64> numbers;
    for (const Record& sale : SalesRepo::list(shop)) {
        numbers.append(fieldWhole(sale, "receiptNo"));
    }
    // Sorted so that the comparison with oneTo() does not depend on the order in which the
    // repository lists sales.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The receipt numbers of a shop without gaps: oneTo(3) is 1, 2, 3, and oneTo(0) is empty.
QList<qint64> oneTo(qint64 last) {
    QList<qint64> numbers;
    for (qint64 n = 1; n <= last; ++n) {
        numbers.append(n);
    }
    return numbers;
}

// Joins the text of all labels below `root`, so a test can look for a phrase without knowing which
// label holds it.
QString labelsOf(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts.join(QLatin1Char('\n'));
}

}  // namespace

// The copies of the boxes as the user meets them: the daily copy, the administrator's copy
// and restore on the home screen, and a lost users box at start-up.
class BackupScreensTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actionsForEachRole_data();
    void actionsForEachRole();
    void copyToAFolder();
    void restoreRefusesAChangedCopy();
    void damagedSalesComeBackFromTheDailyCopy();
    void receiptNumbersGoOnAboveThoseGivenBeforeARestore();
    void copyAndRestoreAreRefusedWhileTheDailyCopyRuns();
    void dailyCopyFailureIsOneMessage();
    void theProgramMakesItsDailyCopyAfterStarting();
    void lostUsersWithholdTheFirstAdministratorScreen_data();
    void lostUsersWithholdTheFirstAdministratorScreen();
    void lostUsersAreRestoredFromTheLatestDailyCopy();

private:
    PharmaHome* startSignedIn(const QString& role);
    void makeDailyCopy();
    QString addProduct();

    std::unique_ptr<TestApp> _app;
    std::shared_ptr<ChosenFolder> _folders;
    std::unique_ptr<QTemporaryDir> _outside;  // a USB stick, say
    // Milliseconds added to 18:30 so far. Up to 60,000 readings stay within that minute, on which
    // the expected folder names and the dialog text rely.
    qint64 _ticks = 0;
};

void BackupScreensTest::init() {
    // One millisecond on at each reading, so that every record gets an id of its own.
    _ticks = 0;
    clock::setSource(
        [this] { return QDateTime(QDate(2026, 12, 16), QTime(18, 30)).addMSecs(_ticks++); });
    // Made after the clock is set, so whatever it stamps while starting already carries the test's
    // time.
    _app = std::make_unique<TestApp>();
    _folders = std::make_shared<ChosenFolder>();
    _outside = std::make_unique<QTemporaryDir>();
}

void BackupScreensTest::cleanup() {
    // The application goes first, while the test clock is still in place. The empty source then
    // drops the lambda, which holds a pointer to this object.
    _app.reset();
    clock::setSource({});
}

// The user is added and remembered before the window starts, which is why it opens on the home
// screen and not on the sign-in.
PharmaHome* BackupScreensTest::startSignedIn(const QString& role) {
    _app->remember(_app->addUser("Maria Tovane", "maria", "senha-forte", role));
    ModuleServices services;
    services.folders = _folders;
    services.print = std::make_shared<test::RecordingPrintService>();
    _app->start(services);
    return _app->visible<PharmaHome>();
}

// Starts a copy and waits for its end. The signal's first argument is the failure text, so an
// empty string means success. Failed checks here return from this helper only, not from the
// calling test.
void BackupScreensTest::makeDailyCopy() {
    backup::DailyCopy* copy = startDailyCopy(_app->window(), _app->shop());
    QVERIFY(copy != nullptr);
    QSignalSpy finished(copy, &backup::DailyCopy::finished);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.takeFirst().at(0).toString(), QString());
}

// Writes straight into the products box. The lost-users tests need it: with no record besides the
// users, the program takes the shop for a new one.
QString BackupScreensTest::addProduct() {
    _app->shop()
        .store()
        .find(boxes::kProducts)
        ->write("p_1", store::Value(store::Map{{"id", "p_1"}, {"name", "Paracetamol"}}));
    return QStringLiteral("p_1");
}

void BackupScreensTest::actionsForEachRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("farmaceutico") << "farmaceutico" << false;
    QTest::newRow("caixa") << "caixa" << false;
}

void BackupScreensTest::actionsForEachRole() {
    QFETCH(QString, role);
    QFETCH(bool, shown);
    PharmaHome* home = startSignedIn(role);
    QVERIFY(home != nullptr);
    // Each with its name shown, in the row under the cards.
    QStringList visible;
    for (QAbstractButton* b :
         home->findChild<QWidget*>("adminActions")->findChildren<QAbstractButton*>()) {
        // Asks about visibility relative to the home screen, so the answer does not depend on
        // whether the window itself is on show.
        if (b->isVisibleTo(home)) {
            visible.append(b->text());
        }
    }
    const QStringList adminActions{"Utilizadores", "Servidor", "Impressora de recibos",
                                   "Cópia de segurança", "Restaurar cópia"};
    QCOMPARE(visible, shown ? adminActions : QStringList());
}

void BackupScreensTest::copyToAFolder() {
    PharmaHome* home = startSignedIn("admin");
    SalesRepo::createSale(_app->shop(), {}, "mpesa", "u", 10.0, 10.0, 0.0);
    _folders->folder = _outside->path();
    test::click(test::button(home, "Cópia de segurança"));

    // The name carries the test clock's day and minute, 2026-12-16 and 18:30.
    const QString folder = _outside->path() + "/velastra-backup-2026-12-16-1830";
    QCOMPARE(_app->toast(),
             "Cópia de segurança guardada em " + QDir::toNativeSeparators(folder) + ".");
    const backup::Manifest manifest =
        backup::checkBackupFolder(folder, *store::FileSystem::native());
    // One user from startSignedIn() and the one sale made above.
    QCOMPARE(manifest.counts.at("users"), qint64(1));
    QCOMPARE(manifest.counts.at("sales"), qint64(1));
    // The boxes and the manifest.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 8);
}

void BackupScreensTest::restoreRefusesAChangedCopy() {
    PharmaHome* home = startSignedIn("admin");
    SalesRepo::createSale(_app->shop(), {}, "mpesa", "u", 10.0, 10.0, 0.0);
    const QString message = copyToFolder(_app->shop(), _outside->path());
    const QString folder = _outside->path() + "/velastra-backup-2026-12-16-1830";
    QVERIFY(message.contains(QDir::toNativeSeparators(folder)));
    // The file keeps its length, so only its contents can give the change away.
    flipMiddleByte(folder + "/users.box");
    // Made after the copy: a restore that went ahead would leave receipt 1 alone instead of 1 and
    // 2.
    SalesRepo::createSale(_app->shop(), {}, "mpesa", "u", 20.0, 20.0, 0.0);

    _folders->folder = folder;
    test::click(test::button(home, "Restaurar cópia"));
    QCOMPARE(_app->toast(), "users.box foi alterado depois da cópia: o SHA-256 não corresponde.");
    QCOMPARE(_folders->lastStart, backup::DailyCopy::folderOf(_app->directory()));
    QCOMPARE(_app->visible<PharmaHome>(), home);
    QCOMPARE(receiptNumbers(_app->shop()), oneTo(2));
    // No box was set aside, so the refusal came before any file was replaced.
    QVERIFY(QDir(_app->directory()).entryList({"*.before-restore-*"}).isEmpty());
}

void BackupScreensTest::damagedSalesComeBackFromTheDailyCopy() {
    startSignedIn("admin");
    constexpr int kSales = 88;
    for (int n = 0; n < kSales; ++n) {
        SalesRepo::createSale(_app->shop(), {}, n % 2 == 0 ? "dinheiro" : "mpesa", "u", 10.0 * n,
                              10.0 * n, 0.0);
    }
    makeDailyCopy();
    // The window and then the boxes are closed before the file is touched, so the store holds no
    // open box while its bytes change. restartStore() then reads the damaged file.
    _app->closeWindow();

    // A bit flipped in the middle of the sales box: the store cuts the box there at the next
    // start and keeps the cut bytes aside.
    _app->shop().store().closeAll();
    flipMiddleByte(_app->directory() + "/sales.box");
    _app->restartStore();
    // The records after the cut are gone, so fewer than 88 sales are left to list.
    QVERIFY(SalesRepo::list(_app->shop()).size() < kSales);
    QVERIFY(!QDir(_app->directory()).entryList({"sales.box.cut-*"}).isEmpty());

    ModuleServices services;
    services.folders = _folders;
    _app->start(services);
    PharmaHome* home = _app->visible<PharmaHome>();
    QVERIFY(home != nullptr);
    _folders->folder =
        backup::DailyCopy::latestCopy(_app->directory(), *_app->shop().store().fileSystem());
    // The daily copy's folder is named by the test clock's day.
    QVERIFY(_folders->folder->endsWith("/backups/2026-12-16"));
    QString asked;
    // Registered before the click, because the dialog is answered while the click is still being
    // handled. The labels are read first, as pressing the button closes the dialog.
    test::whenDialogOpens([&asked](QDialog* dialog) {
        asked = labelsOf(dialog);
        test::click(test::button(dialog, "Restaurar"));
    });
    test::click(test::button(home, "Restaurar cópia"));

    QVERIFY(asked.contains("Cópia de 16/12/2026 18:30"));
    QVERIFY(asked.contains("Vendas: 88"));
    QVERIFY(asked.contains("Substituir os dados actuais por esta cópia?"));
    // A restore ends the session: the sign-in is shown and no user is remembered.
    QVERIFY(_app->visible<LoginScreen>() != nullptr);
    QCOMPARE(_app->rememberedId(), QString());
    QCOMPARE(receiptNumbers(_app->shop()), oneTo(kSales));
    SalesRepo::createSale(_app->shop(), {}, "cartao", "u", 5.0, 5.0, 0.0);
    QCOMPARE(receiptNumbers(_app->shop()), oneTo(kSales + 1));
    // The cut sales box was itself kept aside once when the copy replaced it.
    QCOMPARE(QDir(_app->directory()).entryList({"sales.box.before-restore-*"}).size(), 1);
}

void BackupScreensTest::receiptNumbersGoOnAboveThoseGivenBeforeARestore() {
    PharmaHome* home = startSignedIn("admin");
    for (int n = 0; n < 2; ++n) {
        SalesRepo::createSale(_app->shop(), {}, "mpesa", "u", 10.0, 10.0, 0.0);
    }
    copyToFolder(_app->shop(), _outside->path());
    // Sold after the copy was made: the restore takes these sales away, not their numbers.
    for (int n = 0; n < 3; ++n) {
        SalesRepo::createSale(_app->shop(), {}, "dinheiro", "u", 5.0, 5.0, 0.0);
    }
    QCOMPARE(receiptNumbers(_app->shop()), oneTo(5));

    _folders->folder = _outside->path() + "/velastra-backup-2026-12-16-1830";
    test::whenDialogOpens([](QDialog* dialog) { test::click(test::button(dialog, "Restaurar")); });
    test::click(test::button(home, "Restaurar cópia"));
    QVERIFY(_app->visible<LoginScreen>() != nullptr);
    QCOMPARE(receiptNumbers(_app->shop()), oneTo(2));

    SalesRepo::createSale(_app->shop(), {}, "cartao", "u", 7.0, 7.0, 0.0);
    // The copy holds receipts 1 and 2, and 3 to 5 were given out after it. The next sale gets 6,
    // not 3, so no number already on a customer's receipt is used twice.
    QCOMPARE(receiptNumbers(_app->shop()), (QList<qint64>{1, 2, 6}));
}

void BackupScreensTest::copyAndRestoreAreRefusedWhileTheDailyCopyRuns() {
    PharmaHome* home = startSignedIn("admin");
    SalesRepo::createSale(_app->shop(), {}, "mpesa", "u", 10.0, 10.0, 0.0);
    copyToFolder(_app->shop(), _outside->path());
    const QString folder = _outside->path() + "/velastra-backup-2026-12-16-1830";
    // A second, empty destination: with the first one, the copy already in it would hide whether
    // the refused call wrote anything.
    QTemporaryDir otherStick;
    const QString waitMessage = "Aguarde: a cópia de segurança diária está em curso.";

    // The copy's worker reports its end through the event loop, which does not run until
    // the checks below are done: the copy is under way throughout them.
    backup::DailyCopy* daily = startDailyCopy(_app->window(), _app->shop());
    QVERIFY(daily->isRunning());
    QSignalSpy finished(daily, &backup::DailyCopy::finished);
    // No dialog answer is registered here, since the refusal is expected before any question is
    // asked.
    const RestoreAnswer answer = restoreWithConfirmation(_app->shop(), home, folder);
    QVERIFY(!answer.restored);
    QCOMPARE(answer.message, waitMessage);
    // The two calls refuse in different ways: the restore returns an answer with a message, the
    // copy throws.
    try {
        copyToFolder(_app->shop(), otherStick.path(), home);
        QFAIL("the copy was made while the daily copy ran");
    } catch (const backup::BackupError& error) {
        QCOMPARE(QString::fromStdString(error.what()), waitMessage);
    }
    QVERIFY(QDir(otherStick.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(QDir(_app->directory()).entryList({"*.before-restore-*"}).isEmpty());

    // Once it has ended, both go ahead.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.takeFirst().at(0).toString(), QString());
    QVERIFY(!daily->isRunning());
    QVERIFY(copyToFolder(_app->shop(), otherStick.path(), home)
                .startsWith("Cópia de segurança guardada em "));
    test::whenDialogOpens([](QDialog* dialog) { test::click(test::button(dialog, "Restaurar")); });
    const RestoreAnswer later = restoreWithConfirmation(_app->shop(), home, folder);
    QVERIFY2(later.restored, qPrintable(later.message));
    QCOMPARE(QDir(_app->directory()).entryList({"sales.box.before-restore-*"}).size(), 1);
}

void BackupScreensTest::dailyCopyFailureIsOneMessage() {
    startSignedIn("caixa");
    // An ordinary file stands where the folder of daily copies belongs, so the copy can't be
    // written there.
    writeFile(backup::DailyCopy::folderOf(_app->directory()), "não é uma pasta");
    backup::DailyCopy* copy = startDailyCopy(_app->window(), _app->shop());
    QVERIFY(copy != nullptr);
    QSignalSpy finished(copy, &backup::DailyCopy::finished);
    QVERIFY(finished.wait(60000));
    const QString failure = finished.takeFirst().at(0).toString();
    QVERIFY(!failure.isEmpty());
    // The toast is the fixed opening followed by the very text that the signal carried.
    QCOMPARE(_app->toast(), "Cópia de segurança automática falhou: " + failure);
    QVERIFY(_app->visible<PharmaHome>() != nullptr);
}

// Runs the built program as a separate process. The test's clock does not reach it, so the folder
// is named by the real current date.
void BackupScreensTest::theProgramMakesItsDailyCopyAfterStarting() {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the program's data inside the temporary directory, away from any real shop of the user
    // running the test.
    env.insert("XDG_DATA_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QString today =
        home.path() + "/Velastra/backups/" + QDate::currentDate().toString("yyyy-MM-dd");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(VELASTRA_BINARY, {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(today + "/manifest.json"), 60000);
    // Still running, so the copy was made alongside normal work and did not end the program.
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    // The error output is read only after the process has ended, when it is complete.
    QVERIFY(program.waitForFinished());
    const QString console = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(!console.contains("Daily backup failed"), qPrintable(console));
    const backup::Manifest manifest =
        backup::checkBackupFolder(today, *store::FileSystem::native());
    QCOMPARE(manifest.files.size(), boxes::kStartupOrder.size());
}

// Together the rows show the rule: the lost-users screen needs both other records and a daily
// copy. With either missing, the first-administrator screen appears as on a first run.
void BackupScreensTest::lostUsersWithholdTheFirstAdministratorScreen_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("records");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("kept");  // the file named; empty for the first-administrator screen
    QTest::newRow("users cut to nothing, a copy") << "empty" << true << true << "users.box";
    QTest::newRow("users damaged, a copy") << "flip" << true << true << "users.box.cut-";
    QTest::newRow("users cut to nothing, no copy") << "empty" << true << false << "";
    QTest::newRow("first run") << "none" << false << false << "";
    QTest::newRow("no records besides the users") << "empty" << false << true << "";
}

void BackupScreensTest::lostUsersWithholdTheFirstAdministratorScreen() {
    QFETCH(QString, damage);
    QFETCH(bool, records);
    QFETCH(bool, copy);
    QFETCH(QString, kept);
    // The "none" row adds no user, so its users box is empty because nobody was ever registered.
    if (damage != "none") {
        _app->addUser("Maria Tovane", "maria", "senha-forte", "admin");
    }
    if (records) {
        addProduct();
    }
    // The copy is made while the users are still whole; the damage follows once the store is
    // closed.
    if (copy) {
        _app->start();
        makeDailyCopy();
        _app->closeWindow();
    }
    _app->shop().store().closeAll();
    const QString users = _app->directory() + "/users.box";
    if (damage == "empty") {
        writeFile(users, {});
    } else if (damage == "flip") {
        QByteArray bytes = readFile(users);
        // A byte near the start, so that the cut leaves nothing of the only user. The hasAnyUser()
        // check below confirms it.
        bytes[6] = static_cast<char>(bytes[6] ^ 0x01);
        writeFile(users, bytes);
    }
    _app->restartStore();
    QVERIFY(!Auth::hasAnyUser(_app->shop()));
    _app->start();

    if (kept.isEmpty()) {
        QVERIFY(_app->visible<CreateAdminScreen>() != nullptr);
        return;
    }
    auto* lost = _app->visible<UsersLostScreen>();
    QVERIFY(lost != nullptr);
    const QString text = labelsOf(lost);
    QVERIFY(text.contains("Os utilizadores não puderam ser lidos."));
    // In the damaged row `kept` is only the beginning of the file's name, which is enough for the
    // contains() check.
    const QString named = QDir::toNativeSeparators(_app->directory() + "/" + kept);
    QVERIFY2(text.contains("O ficheiro dos utilizadores foi guardado em " + named),
             qPrintable(text));
    QVERIFY(test::button(lost, "Restaurar a última cópia diária") != nullptr);
}

void BackupScreensTest::lostUsersAreRestoredFromTheLatestDailyCopy() {
    const QString id = _app->addUser("Maria Tovane", "maria", "senha-forte", "admin");
    // Without this record the start would offer the first-administrator screen instead.
    addProduct();
    _app->start();
    makeDailyCopy();
    _app->closeWindow();
    _app->shop().store().closeAll();
    writeFile(_app->directory() + "/users.box", {});
    _app->restartStore();
    _app->start();
    auto* lost = _app->visible<UsersLostScreen>();
    QVERIFY(lost != nullptr);

    test::whenDialogOpens([](QDialog* dialog) { test::click(test::button(dialog, "Restaurar")); });
    test::click(test::button(lost, "Restaurar a última cópia diária"));
    QVERIFY(_app->visible<LoginScreen>() != nullptr);
    // The same id is back, so this is the old user from the copy and not a new one.
    QVERIFY(_app->storedUser(id).has_value());
}

QTEST_MAIN(BackupScreensTest)
#include "backup_screens_test.moc"
