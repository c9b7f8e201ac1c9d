/*
 * Shows whether this till is linked to a server and lets the user link or unlink it. The stored
 * link decides what is on screen: render reads it afresh and shows only the button that applies.
 * Linking goes from the dialog in askToLink, which checks the fields, to link, which connects and
 * calls linkTill. After either change the controller is told to relink before the screen is
 * rendered again.
 */
#include "server_screen.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloud/pg_connection.h"
#include "cloud/server_link.h"
#include "cloud/sync_controller.h"
#include "cloud/till_link.h"
#include "common/shop.h"
#include "server_status_line.h"
#include "ui/centered_column.h"
#include "ui/form_dialog.h"
#include "ui/text_field.h"

namespace velastra {

namespace {

std::unique_ptr<sync::PgConnection> connectWithPassword(const sync::ServerLink& link,
                                                        const QString& password) {
    auto options = link.connectionOptions(QString());
    // The typed password is checked before it is kept: it goes to libpq alone.
    std::erase_if(options, [](const auto& option) { return option.first == "passfile"; });
    options.emplace_back("password", password.toStdString());
    return std::make_unique<sync::PgConnection>(options);
}

}  // namespace

ServerScreen::ServerScreen(Shop& shop, sync::SyncController& controller, Connect connect,
                           QWidget* parent)
    : ui::Screen(QStringLiteral("Servidor"), parent),
      _shop(shop),
      _controller(controller),
      _connect(connect ? std::move(connect) : Connect(connectWithPassword)),
      _status(new sync::ServerStatusLine(controller)),
      _details(new QLabel),
      _link(new QPushButton(QStringLiteral("Ligar"))),
      _unlink(new QPushButton(QStringLiteral("Desligar"))) {
    auto* area = new ui::CenteredColumn(640);
    QVBoxLayout* column = area->column();
    _details->setWordWrap(true);
    // Host, branch and user names are shown literally; by default a QLabel may take text that
    // looks like HTML as markup.
    _details->setTextFormat(Qt::PlainText);
    column->addWidget(_status);
    column->addWidget(_details);
    column->addWidget(_link);
    column->addWidget(_unlink);
    column->addStretch();
    body()->addWidget(area);
    QObject::connect(_link, &QPushButton::clicked, this, &ServerScreen::askToLink);
    QObject::connect(_unlink, &QPushButton::clicked, this, &ServerScreen::unlink);
    render();
}

void ServerScreen::render() {
    const std::optional<sync::ServerLink> link = sync::readServerLink(_shop);
    if (link) {
        const QString till = link->branch.isEmpty()
                                 ? QStringLiteral("Caixa %1").arg(link->tillCode)
                                 : QStringLiteral("Caixa %1 da filial %2 (%3)")
                                       .arg(link->tillCode, link->branch, link->branchName);
        // One arg call fills all the markers in a single pass, so a "%3" inside a name is not
        // taken for a marker. That overload takes strings, hence the port's conversion.
        _details->setText(
            QStringLiteral("%1 ligada a %2:%3, base de dados %4, utilizador %5.")
                .arg(till, link->host, QString::number(link->port), link->database, link->user));
    } else {
        _details->setText(QStringLiteral(
            "Esta caixa não está ligada a um servidor: os dados ficam só neste computador."));
    }
    _link->setVisible(!link);
    _unlink->setVisible(link.has_value());
}

// Returns an empty string on success, otherwise the sentence to show the user.
QString ServerScreen::link(const sync::ServerLink& link, const QString& password) {
    try {
        // Override cursors stack, so this one needs exactly one restore on each way out: after
        // linkTill and in both handlers.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::unique_ptr<sync::PgConnection> connection = _connect(link, password);
        sync::linkTill(_shop, *connection, link, password, sync::defaultPasswordFile());
        QApplication::restoreOverrideCursor();
    } catch (const sync::LinkRefusal& refusal) {
        QApplication::restoreOverrideCursor();
        return refusal.message();
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        return sync::serverFailureMessage(error);
    }
    // Reached only once linkTill has succeeded; a failure leaves the controller and the labels as
    // they were.
    _controller.relink();
    render();
    return {};
}

void ServerScreen::askToLink() {
    ui::FormDialog dialog(QStringLiteral("Ligar ao servidor"), QStringLiteral("Ligar"), this);
    ui::TextField* host = dialog.addTextField(QStringLiteral("Servidor"));
    ui::TextField* port = dialog.addTextField(QStringLiteral("Porta"));
    port->edit()->setText(QStringLiteral("5432"));
    ui::TextField* database = dialog.addTextField(QStringLiteral("Base de dados"));
    ui::TextField* user = dialog.addTextField(QStringLiteral("Utilizador"));
    ui::TextField* password = dialog.addTextField(QStringLiteral("Palavra-passe"), true);
    ui::TextField* code = dialog.addTextField(QStringLiteral("Código da caixa"));
    // The check does the linking itself as its last step, so a server's refusal comes back the
    // same way as a mistyped field. The fields are captured by reference, which holds because
    // exec() returns before they go out of scope.
    dialog.setCheck([&]() -> QString {
        bool portRead = false;
        const int portNumber = port->text().trimmed().toInt(&portRead);
        if (host->text().trimmed().isEmpty() || database->text().trimmed().isEmpty() ||
            user->text().trimmed().isEmpty()) {
            return QStringLiteral("Indique o servidor, a base de dados e o utilizador.");
        }
        // Text such as "54a" leaves portRead false, while "70000" is read but lies out of range.
        if (!portRead || portNumber < 1 || portNumber > 65535) {
            return QStringLiteral("Porta inválida.");
        }
        if (!sync::isValidTillCode(code->text().trimmed())) {
            return QStringLiteral("Código da caixa: de 1 a 8 letras ou algarismos.");
        }
        sync::ServerLink typed;
        typed.host = host->text().trimmed();
        typed.port = portNumber;
        typed.database = database->text().trimmed();
        typed.user = user->text().trimmed();
        // The server's tills table compares codes by case, so " a1 " is sent as "A1" to keep both
        // spellings one till.
        typed.tillCode = code->text().trimmed().toUpper();
        // The password is passed untrimmed, since spaces may belong to it.
        return link(typed, password->text());
    });
    dialog.exec();
}

// When unlinkTill throws, the early return skips the relink, so the controller is not disturbed.
void ServerScreen::unlink() {
    try {
        sync::unlinkTill(_shop);
    } catch (const std::exception& error) {
        _showFailure(error);
        return;
    }
    _controller.relink();
    render();
}

}  // namespace velastra
