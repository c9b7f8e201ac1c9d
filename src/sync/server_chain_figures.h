#pragma once

#include <QString>

#include <memory>

#include "reports/chain_figures.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

class PgConnection;

// The chain's figures from this till's server, through an owner's login (a member of the
// owners' role, made by `velastra-server add-owner`) typed once while the program runs and
// never stored: the till's own login reads its branch alone. One connection, made at the
// sign-in and again after a failure, on the caller's thread: a question waits for the server
// at most the link's connection time-out.
class ServerChainFigures final : public ChainFiguresSource {
public:
    explicit ServerChainFigures(Shop& shop);
    ~ServerChainFigures() override;

    bool isChainTill() const override;
    BranchFigures ownBranch() const override;
    bool isSignedIn() const override { return !_account.isEmpty(); }
    void signIn(const QString& account, const QString& password) override;
    std::vector<BranchFigures> branches() override;
    ChainFigures figures(const std::optional<QString>& branch, const ReportPeriod& period) override;

private:
    PgConnection& connection();
    // Runs `question` on the connection; one kept from before that is found gone (a server
    // restarted, a standby promoted) is made again once before the failure is said.
    template <typename Question>
    auto ask(Question question);
    std::unique_ptr<PgConnection> connect(const QString& account, const QString& password) const;

    Shop& _shop;
    QString _account;
    QString _password;
    std::unique_ptr<PgConnection> _connection;
};

}  // namespace velastra::sync
