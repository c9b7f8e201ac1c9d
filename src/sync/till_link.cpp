#include "till_link.h"

#include <set>

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/record_ids.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "pg_connection.h"
#include "server_exchange.h"
#include "shared_boxes.h"
#include "stock_agreement.h"
#include "store/settings_keys.h"
#include "sync_state.h"
#include "till/cash_sessions.h"

namespace velastra::sync {

bool holdsRecords(Shop& shop) {
    for (const char* name : {boxes::kProducts, boxes::kSales, boxes::kStockLog, boxes::kExpenses}) {
        if (!shop.box(name)->isEmpty()) {
            return true;
        }
    }
    return false;
}

namespace {

// A few keys of records this till holds: the server of its own shop holds them too.
std::vector<std::pair<std::string, std::string>> sampleKeys(Shop& shop) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const char* name : {boxes::kProducts, boxes::kSales, boxes::kStockLog, boxes::kExpenses}) {
        std::size_t taken = 0;
        shop.box(name)->forEachValue([&](const store::Key& key, const Value&) {
            keys.emplace_back(name, key.text());
            return ++taken < 20;
        });
    }
    return keys;
}

// The till's own copy of the CA file, beside the password file, so that the link survives
// the original being moved.
QString keepServerCa(const QString& original, const QString& passwordFile) {
    const QString copy = serverCaCopy(passwordFile);
    try {
        storeServerCa(original, copy);
    } catch (const std::exception& error) {
        throw LinkRefusal(QStringLiteral("O certificado do servidor (CA) não pôde ser guardado: ") +
                          QString::fromStdString(error.what()));
    }
    return copy;
}

// The users made at this till before it was linked are sent like any other: a branch's
// (named so in their records) at a till that may not change the chain's users, the chain's at
// one that may. Those of another branch stay this till's alone.
void sendUsersMadeHere(Shop& shop, const std::vector<std::string>& keys, const ServerLink& link) {
    const auto users = shop.box(boxes::kUsers);
    std::vector<std::pair<store::Key, Value>> named;
    std::vector<std::string> sent;
    for (const std::string& key : keys) {
        std::optional<Record> user = asRecord(users->read(key));
        if (!user) {
            continue;
        }
        const QString branch = fieldText(*user, kBranchField);
        if (!link.editsChain && branch.isEmpty()) {
            user->set(kBranchField, Value(ss(link.branch)));
            named.emplace_back(key, Value(std::move(*user)));
        } else if (!branch.isEmpty() && branch != link.branch) {
            continue;
        }
        sent.push_back(key);
    }
    if (!named.empty()) {
        users->writeAll(std::move(named));
    }
    noteSharedEdit(shop, boxes::kUsers, sent);
}

}  // namespace

QString serverFailureMessage(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const ServerRefusal*>(&error)) {
        return QString::fromStdString(refusal->message());
    }
    if (const auto* failure = dynamic_cast<const PgError*>(&error)) {
        if (failure->isLoginRevoked()) {
            return QStringLiteral(
                "A conta do servidor foi revogada: só volta a entrar com a nova palavra-passe "
                "dada por velastra-server free-till.");
        }
        if (failure->isAuthentication()) {
            // PostgreSQL answers an unknown account exactly as a wrong password, so that
            // nobody learns its accounts' names by trying them: the till cannot tell which.
            return QStringLiteral("A conta do servidor ou a sua palavra-passe está errada.");
        }
        if (failure->isCaUnreadable()) {
            return QStringLiteral("O certificado do servidor (CA) não pôde ser lido.");
        }
        if (failure->isCertificateRefused()) {
            return QStringLiteral(
                "O certificado do servidor não foi aceite: a ligação foi recusada.");
        }
        if (failure->isConnectionLost()) {
            return QStringLiteral("Servidor inacessível.");
        }
        // What the server's own state refuses, named so that whoever keeps it knows.
        const std::string& state = failure->sqlState();
        if (state == "25006") {
            return QStringLiteral("O servidor só aceita leituras (base de dados só de leitura).");
        }
        if (state == "53100") {
            return QStringLiteral("O disco do servidor está cheio.");
        }
        if (state == "53300") {
            return QStringLiteral("O servidor tem ligações a mais.");
        }
        if (state == "57014") {
            return QStringLiteral("O servidor demorou demais a responder.");
        }
    }
    return QStringLiteral("O servidor recusou o pedido.");
}

LinkOutcome linkTill(Shop& shop, PgConnection& connection, ServerLink link, const QString& password,
                     const QString& passwordFile) {
    if (!isValidTillCode(link.tillCode)) {
        throw LinkRefusal(QStringLiteral("Código da caixa: de 1 a 8 letras ou algarismos."));
    }
    // An opening names the till's code as it is when the drawer is opened: under another code
    // it would never be found again, nor closed.
    if (linkedTillCode(shop) != link.tillCode && CashSessions::anyOpen(shop)) {
        throw LinkRefusal(QStringLiteral("Feche a caixa antes de ligar ao servidor."));
    }
    if (!link.caFile.isEmpty()) {
        // Before the till's code is claimed, so that a failure here leaves no claim behind.
        link.caFile = keepServerCa(link.caFile, passwordFile);
    }
    ServerExchange server(connection);
    // A new till of a shop whose server holds records: what it was set up with at its first
    // start (its first administrator, the shop's texts as typed there) gives way to the shop's.
    bool joining = false;
    bool branchIsNew = false;
    // Linked again as the till it was, to the shop it was linked to: it goes on from where it
    // stood, and what it holds is on the server already.
    bool goesOn = false;
    // This till's users that the server does not hold: made here, they go to the server.
    std::vector<std::string> usersMadeHere;
    try {
        server.checkSchema();
        const QString shopId = QString::fromStdString(server.shopId());
        const std::optional<ServerLink> before = readServerLink(shop);
        const std::optional<ServerLink> previous = before ? before : readKeptServerLink(shop);
        const bool serverHoldsRecords = server.holdsRecords();
        joining = serverHoldsRecords && !holdsRecords(shop);
        if (!joining && serverHoldsRecords && !server.holdsAnyOf(sampleKeys(shop))) {
            throw LinkRefusal(QStringLiteral(
                "Esta caixa tem registos e o servidor tem os de outra loja: não é possível "
                "juntar as duas histórias. Ligue uma caixa vazia."));
        }
        if (link.token.isEmpty()) {
            // The token names this computer to the server: kept across "Desligar", so that it
            // links again as the till it was.
            link.token = previous && !previous->token.isEmpty()
                             ? previous->token
                             : ids::secureRandom(24, ids::kLettersAndDigits);
        }
        TillClaim claim;
        try {
            claim = server.claimTill(link.tillCode.toStdString(), link.token.toStdString());
        } catch (const PgError& error) {
            if (error.sqlState() != "42501") {
                throw;
            }
            throw LinkRefusal(QStringLiteral("A conta %1 não é a de uma caixa deste servidor: "
                                             "crie-a com velastra-server add-till.")
                                  .arg(link.user));
        }
        if (claim.code != link.tillCode.toStdString()) {
            throw LinkRefusal(QStringLiteral("A conta do servidor é a da caixa %1.")
                                  .arg(QString::fromStdString(claim.code)));
        }
        if (!claim.claimed) {
            throw LinkRefusal(QStringLiteral("O código da caixa %1 já é usado por outra caixa.")
                                  .arg(link.tillCode));
        }
        goesOn = previous && previous->shopId == shopId && previous->tillCode == link.tillCode;
        joining = joining && !goesOn;
        link.shopId = shopId;
        link.branch = QString::fromStdString(claim.branch);
        link.branchName = QString::fromStdString(claim.branchName);
        link.editsChain = claim.editsChain;
        branchIsNew = !server.holdsBranchRecords();
        std::vector<std::string> userKeys;
        for (const store::Key& key : shop.box(boxes::kUsers)->keys()) {
            if (key.isText()) {
                userKeys.push_back(key.text());
            }
        }
        const std::set<std::string> held = server.heldKeys(boxes::kUsers, userKeys);
        for (const std::string& key : userKeys) {
            if (!held.contains(key)) {
                usersMadeHere.push_back(key);
            }
        }
    } catch (const LinkRefusal&) {
        throw;
    } catch (const std::exception& error) {
        throw LinkRefusal(serverFailureMessage(error));
    }
    try {
        storeServerPassword(passwordFile, link, password);
    } catch (const std::exception& error) {
        throw LinkRefusal(QStringLiteral("A palavra-passe não pôde ser guardada: ") +
                          QString::fromStdString(error.what()));
    }
    const auto kv = shop.box(settings::kBox);
    if (!goesOn) {
        // Where the till stood with another server, or as another till, says nothing here.
        kv->removeAll({settings::kSyncState, settings::kSyncEdited, settings::kSyncSentEdits,
                       settings::kSyncBases});
    }
    std::vector<store::Key> sharedSettings;
    for (const store::Key& key : kv->keys()) {
        if (key.isText() && isSharedSetting(key.text())) {
            sharedSettings.push_back(key);
        }
    }
    if (joining && !branchIsNew) {
        // The branch's texts as its other tills show them: those the server holds arrive with
        // the first pull, and where it holds none, the other tills show the default too.
        kv->removeAll(sharedSettings);
    }
    writeServerLink(shop, link);
    kv->removeAll({settings::kServerLinkKept});
    SyncState state = SyncState::load(shop);
    state.pullFirst = true;
    state.save(shop);
    LinkOutcome outcome;
    if (!goesOn) {
        sendUsersMadeHere(shop, usersMadeHere, link);
    }
    if (goesOn || (joining && !branchIsNew)) {
        return outcome;
    }
    if (!joining) {
        const std::optional<Value> user = kv->read(settings::kCurrentUserId);
        outcome.adjustedProducts =
            agreeStockWithMovements(shop, user && user->isText() ? qs(user->text()) : QString());
    }
    // What this till held before the link is the shop's too: every shared record is sent,
    // the catalogue and the users by a till that may change them. The first till of a new
    // branch gives the branch its texts.
    if (!joining && link.editsChain) {
        for (const char* name : {boxes::kProducts, boxes::kUsers}) {
            std::vector<std::string> keys;
            for (const store::Key& key : shop.box(name)->keys()) {
                keys.push_back(key.text());
            }
            noteSharedEdit(shop, name, keys);
        }
    }
    std::vector<std::string> settingsKeys;
    for (const store::Key& key : sharedSettings) {
        settingsKeys.push_back(key.text());
    }
    noteSharedEdit(shop, settings::kBox, settingsKeys);
    return outcome;
}

void unlinkTill(Shop& shop) {
    const auto kv = shop.box(settings::kBox);
    if (const std::optional<Value> link = kv->read(settings::kServerLink)) {
        // Kept before the link goes, so that no moment loses both.
        kv->write(settings::kServerLinkKept, *link);
    }
    kv->removeAll({settings::kServerLink, settings::kSyncLastContact});
}

}  // namespace velastra::sync
