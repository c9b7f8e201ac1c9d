/*
 * Shows how the till is linked to its server and lets the user make or remove that link. render()
 * rebuilds the texts and buttons from what the shop has stored, so it runs at construction, after
 * each change of the link and on every pullChecked signal. askToLink() gathers the form's fields
 * and passes them to link(), which returns a sentence on failure and an empty string on success.
 * link() and unlink() change the stored link first, then tell the controller to relink, then
 * render. Connecting and choosing a file are functions given to the constructor, with defaults
 * when none is given.
 */
#include "server_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/shop.h"
#include "server_status_line.h"
#include "sync/link_safety.h"
#include "sync/pg_connection.h"
#include "sync/server_link.h"
#include "sync/sync_controller.h"
#include "sync/sync_state.h"
#include "sync/till_link.h"
#include "ui/centered_column.h"
#include "ui/form_dialog.h"
#include "ui/text_field.h"

namespace velastra {
namespace {

// Two fields side by side, the first taking `firstShare` of the width: the link form's eight
// fields in pairs keep it and its buttons on a 768-pixel screen.
QWidget* fieldPair(ui::TextField* first, ui::TextField* second, int firstShare = 1,
                   int secondShare = 1) {
    // The row starts without a parent: its layout takes both fields under it, and the caller adds
    // the row to the dialog. Shares of 3 and 1 give the first field about three quarters of the
    // width left beside the 12-pixel gap.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(first, firstShare);
    line->addWidget(second, secondShare);
    return row;
}

ui::TextField* shownField(const QString& label) {
    return new ui::TextField(label, ui::TextField::Echo::Shown);
}

}  // namespace

// The default way to connect. What it throws is caught in link() and becomes the sentence shown to
// the user.
std::unique_ptr<sync::PgConnection> connectWithTypedPassword(const sync::ServerLink& link,
                                                             const QString& password) {
    return std::make_unique<sync::PgConnection>(link.linkingOptions(password));
}

// Returns an empty string when the user cancels, which askToLink() takes as leaving the field
// alone.
QString askForCaFile(QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Certificado do servidor (CA)"), QString(),
        QStringLiteral("Certificados (*.pem *.crt *.cer);;Todos os ficheiros (*)"));
}

ServerScreen::ServerScreen(Shop& shop, sync::SyncController& controller, Connect connect,
                           ChooseFile chooseCaFile, QWidget* parent)
    : ui::Screen(QStringLiteral("Servidor"), parent),
      _shop(shop),
      _controller(controller),
      _connect(connect ? std::move(connect) : Connect(connectWithTypedPassword)),
      _chooseCaFile(chooseCaFile ? std::move(chooseCaFile) : ChooseFile(askForCaFile)),
      _status(new sync::ServerStatusLine(controller)),
      _details(new QLabel),
      _notice(new QLabel),
      _link(new QPushButton(QStringLiteral("Ligar"))),
      _unlink(new QPushButton(QStringLiteral("Desligar"))) {
    auto* area = new ui::CenteredColumn(640);
    QVBoxLayout* column = area->column();
    _details->setWordWrap(true);
    // Plain text, because the label shows names that were typed or came from the server: a "<b>"
    // in one must appear as it is, not as formatting.
    _details->setTextFormat(Qt::PlainText);
    column->addWidget(_status);
    column->addWidget(_details);
    _notice->setWordWrap(true);
    _notice->setTextFormat(Qt::PlainText);
    _notice->hide();
    column->addWidget(_notice);
    column->addWidget(_link);
    column->addWidget(_unlink);
    column->addStretch();
    body()->addWidget(area);
    QObject::connect(_link, &QPushButton::clicked, this, &ServerScreen::askToLink);
    QObject::connect(_unlink, &QPushButton::clicked, this, &ServerScreen::unlink);
    // The counts of refused and disagreeing records come from the stored sync state, so the text
    // is read again on this signal.
    QObject::connect(&_controller, &sync::SyncController::pullChecked, this, &ServerScreen::render);
    render();
}

// Nothing about the link is kept in the screen itself. The notice is left alone here, so a pull
// that renders again does not remove what the last linking reported.
void ServerScreen::render() {
    const std::optional<sync::ServerLink> link = sync::readServerLink(_shop);
    if (link) {
        // Code A1 without a branch gives "Caixa A1"; with branch B2 named Centro it gives "Caixa
        // A1 da filial B2 (Centro)".
        const QString till = link->branch.isEmpty()
                                 ? QStringLiteral("Caixa %1").arg(link->tillCode)
                                 : QStringLiteral("Caixa %1 da filial %2 (%3)")
                                       .arg(link->tillCode, link->branch, link->branchName);
        const QString encryption =
            link->caFile.isEmpty()
                ? QStringLiteral(
                      "Ligação sem o certificado do servidor: cifrada se o servidor o "
                      "oferecer, mas sem o verificar; use-a só nesta máquina ou na rede "
                      "local.")
                : QStringLiteral("Ligação cifrada e verificada (certificado do servidor).");
        // Starts with a space because it follows the full stop after the account's name; without a
        // standby it is empty and leaves no gap.
        const QString standby =
            link->standbyHost.isEmpty()
                ? QString()
                : QStringLiteral(" Reserva: %1:%2.")
                      .arg(link->standbyHost, QString::number(link->standbyPort));
        // What the checks of pulled records left out or found disagreeing, once there is any.
        const sync::SyncState state = sync::SyncState::load(_shop);
        // Each line brings its own leading newline, so that with both counts at zero the text ends
        // after the encryption sentence.
        QString checks;
        if (state.refused > 0) {
            checks += QStringLiteral("\nRegistos recusados do servidor: %1").arg(state.refused);
        }
        if (state.factsDisagreeing > 0) {
            checks += QStringLiteral("\nRegistos cujos factos não conferem: %1")
                          .arg(state.factsDisagreeing);
        }
        // All eight texts are filled in one pass: a "%2" within a database or branch name is not
        // taken for a place to fill.
        _details->setText(
            QStringLiteral("%1 ligada a %2:%3, base de dados %4, conta do servidor %5.%6\n%7%8")
                .arg(till, link->host, QString::number(link->port), link->database, link->user,
                     standby, encryption, checks));
    } else {
        _details->setText(QStringLiteral(
            "Esta caixa não está ligada a um servidor: os dados ficam só neste computador."));
    }
    // Exactly one of the two buttons shows, so a linked till must be unlinked here before it can
    // be linked again.
    _link->setVisible(!link);
    _unlink->setVisible(link.has_value());
}

// Makes the link and returns the sentence to show on failure, or an empty string once it is
// stored. The screen and the controller are touched only after linkTill has succeeded.
QString ServerScreen::link(const sync::ServerLink& link, const QString& password,
                           bool confirmedNearby) {
    sync::LinkOutcome outcome;
    try {
        // Override cursors stack in Qt, so each way out below restores this one exactly once.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Before any connection: nothing unencrypted goes beyond the local network.
        sync::checkLinkSafety(link, confirmedNearby);
        // This connection serves the linking alone: it is destroyed at the end of the try block,
        // before the controller is told to relink.
        const std::unique_ptr<sync::PgConnection> connection = _connect(link, password);
        outcome = sync::linkTill(_shop, *connection, link, password, sync::defaultPasswordFile());
        QApplication::restoreOverrideCursor();
    } catch (const sync::LinkRefusal& refusal) {
        QApplication::restoreOverrideCursor();
        // Caught ahead of std::exception, from which LinkRefusal also derives:
        // serverFailureMessage does not know the type and would replace its sentence with the
        // general "O servidor recusou o pedido."
        return refusal.message();
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        return sync::serverFailureMessage(error);
    }
    _controller.relink();
    render();
    _notice->setText(linkNotice(outcome));
    // A link that adjusted no stock gives an empty text, and the hidden label then takes no room
    // in the column.
    _notice->setVisible(!_notice->text().isEmpty());
    return {};
}

// The dialog lives on the stack and exec() blocks until it closes, so the lambdas below may hold
// references to it and to the local field pointers.
void ServerScreen::askToLink() {
    ui::FormDialog dialog(QStringLiteral("Ligar ao servidor"), QStringLiteral("Ligar"), this);
    ui::TextField* host = shownField(QStringLiteral("Servidor"));
    ui::TextField* port = shownField(QStringLiteral("Porta"));
    port->edit()->setText(QStringLiteral("5432"));
    dialog.addWidget(fieldPair(host, port, 3, 1));
    ui::TextField* standby = dialog.addTextField(QStringLiteral("Servidor de reserva (opcional)"));
    standby->edit()->setPlaceholderText(QStringLiteral("endereço ou endereço:porta"));
    ui::TextField* database = shownField(QStringLiteral("Base de dados"));
    // The server's account of this till (velastra_loja_a), not a person's.
    ui::TextField* user = shownField(QStringLiteral("Conta do servidor"));
    dialog.addWidget(fieldPair(database, user));
    auto* password =
        new ui::TextField(QStringLiteral("Palavra-passe"), ui::TextField::Echo::Hidden);
    ui::TextField* code = shownField(QStringLiteral("Código da caixa"));
    dialog.addWidget(fieldPair(password, code));
    // The server is typed first, though its field is not the form's first added.
    host->edit()->setFocus();
    auto* caRow = new QWidget;
    auto* caFile = new ui::TextField(QStringLiteral("Certificado do servidor (CA)"),
                                     ui::TextField::Echo::Shown, caRow);
    auto* choose = new QPushButton(QStringLiteral("Escolher…"), caRow);
    // Qt makes push buttons in a dialog auto-default, so Enter in a field could otherwise open the
    // file chooser instead of confirming the form.
    choose->setAutoDefault(false);
    auto* caLayout = new QHBoxLayout(caRow);
    caLayout->setContentsMargins(0, 0, 0, 0);
    caLayout->addWidget(caFile, 1);
    caLayout->addWidget(choose, 0, Qt::AlignBottom);
    dialog.addWidget(caRow);
    QObject::connect(choose, &QPushButton::clicked, &dialog, [this, &dialog, caFile] {
        const QString chosen = _chooseCaFile(&dialog);
        if (!chosen.isEmpty()) {
            caFile->edit()->setText(chosen);
        }
    });
    dialog.addText(
        QStringLiteral("Com o certificado, a ligação é cifrada e o servidor verificado. Sem ele, "
                       "a ligação só é cifrada se o servidor o oferecer, e o servidor não é "
                       "verificado."));
    auto* nearby = new QCheckBox(
        QStringLiteral("Confirmo que o servidor está nesta máquina ou na rede local da farmácia."));
    dialog.addWidget(nearby);
    // The linking itself is the last step of the check, so a refusal from the server comes back
    // the same way as a badly filled field. The cheap tests run first, and no connection is tried
    // until they pass.
    dialog.setCheck([&]() -> QString {
        bool portRead = false;
        // An empty field or "54x2" leaves portRead false; "0" and "70000" are read as numbers and
        // fail the range test below.
        const int portNumber = port->text().trimmed().toInt(&portRead);
        if (host->text().trimmed().isEmpty() || database->text().trimmed().isEmpty() ||
            user->text().trimmed().isEmpty()) {
            return QStringLiteral("Indique o servidor, a base de dados e a conta do servidor.");
        }
        if (!portRead || portNumber < 1 || portNumber > 65535) {
            return QStringLiteral("Porta inválida.");
        }
        if (!sync::isValidTillCode(code->text().trimmed())) {
            return QStringLiteral("Código da caixa: de 1 a 8 letras ou algarismos.");
        }
        // The main server's port is passed along, so it has to be validated before this. No value
        // means the text could not be read, unlike an empty host, which render() takes as no
        // standby.
        const std::optional<std::pair<QString, int>> reserve =
            sync::readServerAddress(standby->text().trimmed(), portNumber);
        if (!reserve) {
            return QStringLiteral("Servidor de reserva inválido: use endereço ou endereço:porta.");
        }
        sync::ServerLink typed;
        typed.standbyHost = reserve->first;
        typed.standbyPort = reserve->second;
        typed.host = host->text().trimmed();
        typed.port = portNumber;
        typed.database = database->text().trimmed();
        typed.user = user->text().trimmed();
        // linkTill compares the code exactly with the one the server claims for the account, so
        // "a1" is sent as "A1".
        typed.tillCode = code->text().trimmed().toUpper();
        if (const QString ca = caFile->text().trimmed(); !ca.isEmpty()) {
            // A relative path such as "ca.pem" is resolved here, against the current working
            // directory. An empty field leaves caFile empty, which means a link without
            // verification.
            typed.caFile = QFileInfo(ca).absoluteFilePath();
        }
        // The password goes as typed, untrimmed, since a space may belong to it. The token stays
        // empty, so linkTill reuses the one kept from an earlier link or makes a new one.
        return link(typed, password->text(), nearby->isChecked());
    });
    dialog.exec();
}

// Zero gives no text, 1 the singular sentence, and 3 the plural beginning "3 produtos tinham".
QString ServerScreen::linkNotice(const sync::LinkOutcome& outcome) {
    if (outcome.adjustedProducts == 0) {
        return {};
    }
    if (outcome.adjustedProducts == 1) {
        return QStringLiteral(
            "1 produto tinha um stock diferente da soma dos seus movimentos: recebeu um "
            "movimento \"Acerto de ligação\", para que todas as caixas mostrem o mesmo stock.");
    }
    return QStringLiteral(
               "%1 produtos tinham um stock diferente da soma dos seus movimentos: cada um "
               "recebeu um movimento \"Acerto de ligação\", para que todas as caixas mostrem o "
               "mesmo stock.")
        .arg(outcome.adjustedProducts);
}

// When unlinkTill throws, the controller is not told to relink and the screen stays as it was.
void ServerScreen::unlink() {
    try {
        sync::unlinkTill(_shop);
    } catch (const std::exception& error) {
        _showFailure(error);
        return;
    }
    _controller.relink();
    // The notice spoke of the link just removed, and render() would not clear it.
    _notice->hide();
    render();
}

}  // namespace velastra
