// The "Servidor" screen's link form on the offscreen platform, against the test run's real
// PostgreSQL: the server's CA file chosen through the file dialog (a double stands in for the
// platform's dialog), the administrator's word that a server without one is nearby, the
// refusals shown in the form, which stays open, and the details line saying whether the link
// is verified.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

#include "common/box_names.h"
#include "products/products_repo.h"
#include "server_fixture.h"
#include "support/test_app.h"
#include "sync/server_link.h"
#include "sync/sync_controller.h"
#include "sync/ui/server_screen.h"
#include "tls_server.h"
#include "ui/form_dialog.h"

namespace velastra::test {
namespace {

// Drives the link form by typing and clicking in its widgets, then checks what was refused, what
// was stored and what the server saw. A test gives linkThroughForm a list of Typed rounds and gets
// back one refusal for each round played. The fixture hands the screen two callbacks, one that
// counts connection attempts and one that answers for the file dialog, so a refusal made before
// connecting can be told from one made after. The last test leaves the screen aside and runs
// askForCaFile with Qt's own dialog.
const QString kNotEncrypted = QStringLiteral(
    "Ligação sem o certificado do servidor: cifrada se o servidor o oferecer, mas sem o "
    "verificar; use-a só nesta máquina ou na rede local.");
const QString kEncrypted =
    QStringLiteral("Ligação cifrada e verificada (certificado do servidor).");
const QString kConfirmation =
    QStringLiteral("Confirmo que o servidor está nesta máquina ou na rede local da farmácia.");

// A variable that is not set gives an empty string.
QString environment(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// The form as one round of an administrator's typing: what the fields read when "Ligar" is
// pressed.
struct Typed {
    QString host;
    QString caFile;         // typed into the field
    bool chooseCa = false;  // "Escolher…" pressed instead
    bool confirmed = false;
    // Because empty stands for the till's password, a round cannot try an empty one.
    QString password;  // the till's own when empty

    // The braces fill the fields in the order they are declared, here and in the functions below,
    // so a field added or moved in the struct changes what these rounds mean.
    static Typed withoutCa(const QString& host, bool confirmed) {
        return {host, {}, false, confirmed, {}};
    }
    // On localhost and confirmed, so that the checks on a link without a CA pass and the password
    // decides the outcome.
    static Typed withPassword(const QString& password) {
        return {"localhost", {}, false, true, password};
    }
    // The confirmation stays unticked, here and in caChosen, so the round rests on the CA file
    // alone.
    static Typed caTyped(const QString& path) { return {"localhost", path, false, false, {}}; }
    static Typed caChosen() { return {"localhost", {}, true, false, {}}; }
};

// The platform's file dialog's double: gives the answers it was handed, in turn (empty for a
// cancelled dialog), and remembers the titles of the forms it was opened over.
struct ChosenFiles {
    std::deque<QString> answers;
    std::vector<QString> over;

    // The title is noted before the answer is looked at, so cancelled calls are recorded too. An
    // empty string followed by a path means cancel first and choose second; once the answers run
    // out, further calls count as cancelled.
    QString choose(QWidget* parent) {
        // The cast gives null for a null parent and for a widget of another class, and both are
        // recorded as "(no form)".
        auto* form = qobject_cast<ui::FormDialog*>(parent);
        over.push_back(form != nullptr ? form->windowTitle() : QStringLiteral("(no form)"));
        if (answers.empty()) {
            return {};
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Gives each test a screen over a till that has its account on the server but is not linked yet,
// so a link found afterwards was made through the form.
class ServerScreenForm : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The password file and the CA's copy go to the program's configuration folder.
        ASSERT_TRUE(_config.isValid());
        // The environment belongs to the whole process, so the old value is kept for TearDown to
        // put back.
        _configBefore = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", _config.path().toLocal8Bit());
        _till = &till("A");
        _till->makeAccount();
        _controller = std::make_unique<sync::SyncController>(_till->shop());
        _screen = std::make_unique<ServerScreen>(
            _till->shop(), *_controller,
            [this](const sync::ServerLink& link, const QString& password) {
                // Counted before the attempt, so a connection that fails counts as well.
                ++_connections;
                return connectWithTypedPassword(link, password);
            },
            [this](QWidget* parent) { return _files.choose(parent); });
        _screen->show();
    }

    void TearDown() override {
        // The reverse of the order of building: the screen was given the controller by reference,
        // and both were built on the till's shop, so they go before the base class clears up.
        _screen.reset();
        _controller.reset();
        _tls.reset();
        qputenv("XDG_CONFIG_HOME", _configBefore);
        ServerTest::TearDown();
    }

    // Presses "Ligar", fills the form with each round in turn as a person would, pressing
    // "Ligar" in the form after each, and cancels a form still open after the last. The
    // refusal shown after each round; empty for a round that linked (and closed the form).
    QStringList linkThroughForm(const std::vector<Typed>& rounds) {
        QStringList refusals;
        // The handler is set before the click that opens the form, and refusals is read as soon as
        // that click returns, so the form must have been answered by then. The lambda works on
        // locals by reference and may not outlive this call.
        whenDialogOpens([&](QDialog* dialog) {
            auto* form = qobject_cast<ui::FormDialog*>(dialog);
            // ASSERT leaves only the lambda. The function still returns what it has gathered,
            // which is why the tests check the size of the list before they index it.
            ASSERT_NE(form, nullptr);
            _formTitle = form->windowTitle();
            // Typed once, before the rounds: a refused form stays open and keeps these fields for
            // the next try.
            QTest::keyClicks(field(form, "Base de dados"), QString::fromStdString(_database));
            QTest::keyClicks(field(form, "Conta do servidor"),
                             QString::fromStdString(_till->account()));
            // In lower case, while tillConnections looks for velastra-A, so the code has to be
            // raised to upper case on its way to the link.
            QTest::keyClicks(field(form, "Código da caixa"), "a");
            QLineEdit* port = field(form, "Porta");
            // keyClicks adds to what a field already holds, so the port and the fields typed again
            // in each round are cleared first.
            port->clear();
            QTest::keyClicks(port, environment("PGPORT"));
            for (const Typed& round : rounds) {
                QLineEdit* host = field(form, "Servidor");
                host->clear();
                QTest::keyClicks(host, round.host);
                QLineEdit* password = field(form, "Palavra-passe");
                password->clear();
                QTest::keyClicks(password, round.password.isEmpty()
                                               ? QString::fromStdString(_till->password())
                                               : round.password);
                QLineEdit* ca = field(form, "Certificado do servidor (CA)");
                // The field is not cleared before the dialog is opened, so a cancelled dialog
                // shows whether the form leaves it alone.
                if (round.chooseCa) {
                    click(button(form, "Escolher…"));
                } else {
                    ca->clear();
                    QTest::keyClicks(ca, round.caFile);
                }
                // Overwritten in each round, so a test reads the value of the last round played.
                _caShown = ca->text();
                auto* confirmation = form->findChild<QCheckBox*>();
                ASSERT_NE(confirmation, nullptr);
                _confirmationText = confirmation->text();
                // A click toggles the box and its state carries over between rounds, so it is
                // clicked only when it differs. With rounds true, true, false, true the second
                // needs no click and the third unticks it.
                if (confirmation->isChecked() != round.confirmed) {
                    click(confirmation);
                }
                click(form->confirmButton());
                // An empty entry marks the round that closed the form, so the index of a refusal
                // is the index of its round.
                refusals << (form->isVisible() ? form->refusal() : QString());
                if (!form->isVisible()) {
                    return;
                }
            }
            // Reached only when the last round was refused. The open form has to be closed for the
            // click that opened it to return.
            click(button(form, "Cancelar"));
        });
        click(button(_screen.get(), "Ligar"));
        return refusals;
    }

    // Finds the label by how its text begins. When none matches, the empty result fails the
    // startsWith and endsWith checks.
    QString details() const {
        for (QLabel* label : _screen->findChildren<QLabel*>()) {
            if (label->text().startsWith("Caixa ") || label->text().startsWith("Esta caixa")) {
                return label->text();
            }
        }
        return {};
    }

    // The server's connections of this till's exchange: how many, and how many encrypted.
    std::pair<std::int64_t, std::int64_t> tillConnections() const {
        // pg_stat_ssl has a row for plain connections too, so the join drops none of them. The
        // filter on application_name keeps this query's own connection out of the count.
        const sync::PgResult counts = connect()->exec(
            "SELECT count(*), count(*) FILTER (WHERE ssl) FROM pg_stat_activity "
            "JOIN pg_stat_ssl USING (pid) WHERE application_name = 'velastra-A'");
        return {counts.number(0, 0), counts.number(0, 1)};
    }

    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }
    // Static, so that one set of certificates serves the whole suite instead of being made for
    // each test.
    static inline std::unique_ptr<TestCertificates> certificates;

    QTemporaryDir _config;
    QByteArray _configBefore;
    // Borrowed: till() hands out a reference, so the fixture does not delete it.
    TestTill* _till = nullptr;
    std::unique_ptr<sync::SyncController> _controller;
    std::unique_ptr<ServerScreen> _screen;
    // Null in the tests that use no CA. The others create it before they open the form.
    std::unique_ptr<ServerTls> _tls;
    ChosenFiles _files;
    int _connections = 0;
    QString _formTitle;
    QString _caShown;
    QString _confirmationText;
};

// Neither the tick nor the address is enough alone: two servers outside the local network are
// refused although confirmed, and localhost is refused until it is confirmed.
TEST_F(ServerScreenForm, WithoutCaOnlyAConfirmedServerNearbyIsLinkedAndSaidToBeUnverified) {
    const QStringList refusals = linkThroughForm({
        Typed::withoutCa("203.0.113.5", true),
        Typed::withoutCa("8.8.8.8", true),
        Typed::withoutCa("localhost", false),
        Typed::withoutCa("localhost", true),
    });
    EXPECT_EQ(_formTitle, "Ligar ao servidor");
    EXPECT_EQ(_confirmationText, kConfirmation);
    ASSERT_EQ(refusals.size(), 4);
    const QString notNearby =
        "Sem o certificado do servidor (CA), só é possível ligar a um servidor nesta máquina ou "
        "na rede local.";
    EXPECT_EQ(refusals[0], notNearby);
    EXPECT_EQ(refusals[1], notNearby);
    EXPECT_EQ(refusals[2],
              "Confirme que o servidor está nesta máquina ou na rede local, ou indique o "
              "certificado do servidor (CA).");
    EXPECT_EQ(refusals[3], "");
    EXPECT_EQ(_connections, 1) << "the refused links were refused before any connection";

    const std::optional<sync::ServerLink> link = sync::readServerLink(_till->shop());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->host, "localhost");
    EXPECT_EQ(link->caFile, "");
    EXPECT_TRUE(details().endsWith(kNotEncrypted)) << details().toStdString();
    EXPECT_FALSE(details().contains(kEncrypted));
    EXPECT_TRUE(waitFor([&] { return _controller->statusText() == "Servidor: ligado"; }))
        << _controller->statusText().toStdString();
    // Read once the status says linked; earlier, a count of no encrypted connections could just
    // mean that none was open yet.
    EXPECT_EQ(tillConnections().second, 0);
}

TEST_F(ServerScreenForm, TheCaChosenThroughTheFileDialogMakesTheLinkEncryptedAndVerified) {
    _tls = std::make_unique<ServerTls>(*certificates);
    // The first time the dialog is cancelled: the field stays as it was.
    _files.answers = {QString(), certificates->caFile()};
    const QStringList refusals = linkThroughForm({
        Typed::caChosen(),
        Typed::caChosen(),
    });
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[0],
              "Confirme que o servidor está nesta máquina ou na rede local, ou "
              "indique o certificado do servidor (CA).")
        << "the cancelled dialog left no CA file";
    EXPECT_EQ(refusals[1], "");
    EXPECT_EQ(_caShown, certificates->caFile());
    EXPECT_EQ(_files.over, (std::vector<QString>{"Ligar ao servidor", "Ligar ao servidor"}))
        << "the dialog opens over the form";
    EXPECT_EQ(_connections, 1);

    const std::optional<sync::ServerLink> link = sync::readServerLink(_till->shop());
    ASSERT_TRUE(link);
    // The link stores the path of the copy that goes with the password file, not the path that was
    // picked.
    EXPECT_EQ(link->caFile, sync::serverCaCopy(sync::defaultPasswordFile()));
    EXPECT_TRUE(link->caFile.startsWith(_config.path())) << link->caFile.toStdString();
    EXPECT_TRUE(QFile::exists(link->caFile));
    EXPECT_TRUE(details().endsWith(kEncrypted)) << details().toStdString();
    EXPECT_FALSE(details().contains(kNotEncrypted));
    ASSERT_TRUE(waitFor([&] { return _controller->statusText() == "Servidor: ligado"; }))
        << _controller->statusText().toStdString();
    const auto [connections, encrypted] = tillConnections();
    // Without this check, none encrypted out of none would satisfy the next one.
    EXPECT_GE(connections, 1);
    EXPECT_EQ(encrypted, connections);
}

TEST_F(ServerScreenForm, AnImpostorAndAnUnreadableCaAreRefusedInTheFormThatStaysOpen) {
    _tls = std::make_unique<ServerTls>(*certificates);
    _tls->serveImpostor();
    _files.answers = {certificates->caFile()};
    QTemporaryDir elsewhere;
    const QStringList refusals = linkThroughForm({
        Typed::caTyped(elsewhere.filePath("ca.pem")),
        Typed::caChosen(),
    });
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[0], "O certificado do servidor (CA) não pôde ser lido.");
    EXPECT_EQ(refusals[1], "O certificado do servidor não foi aceite: a ligação foi recusada.");
    EXPECT_EQ(_connections, 1) << "an unreadable CA file is refused before connecting";
    // Neither round may leave anything stored, the one that reached the server included.
    EXPECT_FALSE(sync::readServerLink(_till->shop()));
    EXPECT_TRUE(details().startsWith("Esta caixa não está ligada")) << details().toStdString();
}

TEST_F(ServerScreenForm, AWrongPasswordIsSaidInTheFormAndTheLinkSaysWhatItAdjusted) {
    // A shop of an older version: a product whose stock is one more than its movements.
    const QString product = _till->addProduct("Amoxicilina 500 mg", 199);
    Record stored = *ProductsRepo::get(_till->shop(), product);
    stored.set("stock", Value(qint64(200)));
    // Written straight to the box, so no movement goes with it: the movements add up to 199 and
    // the stock reads 200. Linking has to make up that one unit and say so.
    _till->shop().box(boxes::kProducts)->write(ss(product), Value(stored));

    const QStringList refusals = linkThroughForm({
        Typed::withPassword("not-the-password"),
        Typed::withPassword({}),
    });
    ASSERT_EQ(refusals.size(), 2);
    EXPECT_EQ(refusals[0], "A conta do servidor ou a sua palavra-passe está errada.");
    EXPECT_EQ(refusals[1], "");
    EXPECT_TRUE(
        details().contains("conta do servidor " + QString::fromStdString(_till->account()) + "."))
        << details().toStdString();
    QStringList shown;
    for (QLabel* label : _screen->findChildren<QLabel*>()) {
        // Hidden labels are left out, as the notice has to be on show and not merely exist.
        if (label->isVisible()) {
            shown << label->text();
        }
    }
    EXPECT_TRUE(shown.contains(
        "1 produto tinha um stock diferente da soma dos seus movimentos: recebeu um movimento "
        "\"Acerto de ligação\", para que todas as caixas mostrem o mesmo stock."))
        << shown.join('\n').toStdString();
}

TEST(ServerScreenFileDialog, ThePlatformsDialogGivesThePathChosenOrNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath("servidor-ca.pem");
    QFile file(path);
    // A real file, since a dialog that opens files can refuse a name that is not there.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\n");
    file.close();
    QStringList filters;
    QString title;
    whenDialogOpens([&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        title = files->windowTitle();
        filters = files->nameFilters();
        files->selectFile(path);
        dialog->accept();
    });
    EXPECT_EQ(askForCaFile(nullptr), path);
    EXPECT_EQ(title, "Certificado do servidor (CA)");
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters[0].contains("*.pem")) << filters[0].toStdString();

    // A dismissed dialog gives an empty string, the same answer ChosenFiles uses for a cancelled
    // one.
    whenDialogOpens([](QDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(askForCaFile(nullptr), "");
}

}  // namespace
}  // namespace velastra::test

int main(int argc, char** argv) {
    // Widgets cannot be made without a QApplication, so it comes before the tests and outlives
    // them. It also takes its own arguments out of argv before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
