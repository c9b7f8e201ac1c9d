// Users belong where they are managed: a branch's users are made, switched off and given new
// passwords at its tills and read by no other branch's; the chain's stay the head office's,
// but each user sets their own password at any till; linking locks nobody out.
#include <gtest/gtest.h>

#include <QLabel>

#include "accounts/auth.h"
#include "accounts/password_digest.h"
#include "accounts/password_proof.h"
#include "accounts/renamed_users.h"
#include "accounts/ui/login_screen.h"
#include "common/box_names.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "server_fixture.h"
#include "store/entry_codec.h"
#include "sync/server_exchange.h"
#include "sync/server_schema.h"

namespace velastra::test {
namespace {

class BranchUsers : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        sync::addBranch(*connect(), "2", "Matola");
    }

    // The head office's till, with the chain's first administrator, and linked.
    TestTill& headOffice() {
        TestTill& head = till("A1", "1", true);
        head.link();
        _dona = Auth::createFirstAdmin(head.shop(), "Dona", "senha-forte", "dona");
        head.sync();
        return head;
    }

    // The head office with a chain cashier, Celeste ("senha-da-celeste"), and a linked till of
    // branch 2 where she is signed in.
    struct ChainCashier {
        TestTill& head;
        TestTill& matola;
        QString id;
    };
    ChainCashier chainCashierAtMatola() {
        TestTill& head = headOffice();
        const QString cashier =
            Auth::createUser(head.shop(), "Celeste", "senha-da-celeste", "caixa", "celeste");
        TestTill& matola = till("B1", "2", false);
        matola.link();
        syncAll();
        Auth::setCurrentUser(matola.shop(), cashier);
        return {head, matola, cashier};
    }

    QString _dona;
};

std::optional<Record> userNamed(TestTill& till, const QString& username) {
    for (const Record& user : Auth::listUsers(till.shop())) {
        if (fieldText(user, userfield::kUsername) == username) {
            return user;
        }
    }
    return std::nullopt;
}

std::string entryOf(const QString& key, const Record& record) {
    store::Bytes bytes;
    const Value value(record);
    store::encodeEntry(bytes, ss(key), &value);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A user's change pushed by hand as the login `db`: the server's answer.
std::string pushUser(sync::PgConnection& db, const QString& key, const Record& user,
                     const std::string& facts) {
    return runAs(db, kPushOneByHand,
                 {sync::PgParam::text("users"), sync::PgParam::text(ss(key)),
                  sync::PgParam::raw(entryOf(key, user)), sync::PgParam::none(),
                  sync::PgParam::text("0"), sync::PgParam::none(),
                  facts.empty() ? sync::PgParam::none() : sync::PgParam::text(facts)})
        .answer;
}

TEST_F(BranchUsers, AUserMadeAtABranchIsItsAloneAndNoOtherBranchReadsTheirDigest) {
    TestTill& head = headOffice();
    TestTill& baixa = till("A2", "1", false);
    TestTill& matola = till("B1", "2", false);
    TestTill& matola2 = till("B2", "2", false);
    for (TestTill* each : {&baixa, &matola, &matola2}) {
        each->link();
    }
    syncAll();

    const QString celeste =
        Auth::createUser(matola.shop(), "Celeste", "senha-da-celeste", "caixa", "celeste");
    const Record made = *userNamed(matola, "celeste");
    EXPECT_EQ(fieldText(made, kBranchField), "2");
    EXPECT_EQ(made.begin()->first.text(), "id");
    EXPECT_EQ(std::prev(made.end())->first.text(), kBranchField) << "after the other fields";
    EXPECT_EQ(fieldText(*userNamed(head, "dona"), kBranchField), "")
        << "older records as they were";
    syncAll();

    EXPECT_TRUE(Auth::validateLogin(matola2.shop(), "celeste", "senha-da-celeste"));
    EXPECT_TRUE(Auth::validateLogin(matola.shop(), "dona", "senha-forte"));
    for (TestTill* other : {&head, &baixa}) {
        EXPECT_FALSE(userNamed(*other, "celeste")) << ss(other->code());
    }
    const std::string digest = ss(fieldText(made, userfield::kPasswordHash));
    auto owner = connect();
    EXPECT_EQ(owner
                  ->exec("SELECT branch FROM velastra.records WHERE box = 'users' AND key = $1",
                         {sync::PgParam::text(ss(celeste))})
                  .bytes(0, 0),
              "2");

    // As the other branch's logins, every way to read the records: the digest is not there.
    struct Read {
        const char* what;
        std::string sql;
    };
    const std::vector<Read> reads = {
        {"the users' rows",
         "SELECT count(*)::text FROM velastra.records WHERE box = 'users' AND "
         "position(convert_to($1, 'UTF8') IN entry) > 0"},
        {"every row",
         "SELECT count(*)::text FROM velastra.records WHERE "
         "position(convert_to($1, 'UTF8') IN coalesce(entry, '')) > 0"},
        {"the feed",
         "SELECT count(*)::text FROM velastra.fetch('', 0, 100000) f WHERE "
         "position(convert_to($1, 'UTF8') IN coalesce(f.entry, '')) > 0"},
    };
    for (TestTill* other : {&head, &baixa}) {
        auto db = other->connect();
        for (const Read& read : reads) {
            const Outcome outcome = runAs(*db, read.sql, {sync::PgParam::text(digest)});
            EXPECT_EQ(outcome.refusal, "") << read.what;
            EXPECT_EQ(outcome.answer, "0") << read.what << " at " << ss(other->code());
        }
    }
    auto atMatola2 = matola2.connect();
    EXPECT_EQ(runAs(*atMatola2, reads[0].sql, {sync::PgParam::text(digest)}).answer, "1");

    // Nobody writes another branch's users, nor a branch's till the chain's.
    Record forged = made;
    forged.set(userfield::kRole, Value("admin"));
    auto atBaixa = baixa.connect();
    auto atHead = head.connect();
    auto atMatola = matola.connect();
    EXPECT_EQ(pushUser(*atBaixa, celeste, forged, R"({"branch":"2"})"), "refused");
    EXPECT_EQ(pushUser(*atHead, celeste, forged, R"({"branch":"2"})"), "refused");
    EXPECT_EQ(pushUser(*atMatola, "u_planted", forged, ""), "refused") << "a chain user";
    EXPECT_EQ(pushUser(*atMatola, _dona, *userNamed(matola, "dona"), R"({"branch":"2"})"), "clash")
        << "a chain user's key taken for the branch";
    EXPECT_EQ(pushUser(*atMatola, celeste, made, R"({"branch":"2","role":"admin"})"), "refused");
}

TEST_F(BranchUsers, EveryUserSetsTheirOwnPasswordAtAnyTillAndNothingElse) {
    auto [head, matola, cashier] = chainCashierAtMatola();
    try {
        Auth::changeOwnPassword(matola.shop(), "errada", "outra-senha-boa");
        ADD_FAILURE() << "changed without the password";
    } catch (const RepoError& refusal) {
        EXPECT_EQ(refusal.sentence(), "A senha actual está errada.");
    }
    Auth::changeOwnPassword(matola.shop(), "senha-da-celeste", "outra-senha-boa");
    syncAll();
    for (TestTill* at : {&head, &matola}) {
        EXPECT_TRUE(Auth::validateLogin(at->shop(), "celeste", "outra-senha-boa"))
            << ss(at->code());
        EXPECT_FALSE(Auth::validateLogin(at->shop(), "celeste", "senha-da-celeste"));
    }
    // Another chain user's password stays the head office's to set.
    EXPECT_THROW(Auth::resetPassword(matola.shop(), _dona, "tomada-de-conta"), RepoError);

    // By hand, the branch's login changes a chain user's digest and nothing else, and only
    // with the proof of the password the server holds: every till holds the digests, so a
    // cashier who read another's could otherwise take over any chain user.
    auto db = matola.connect();
    const Record held = *userNamed(matola, "celeste");
    const QString digest = QString::fromUtf8(
        "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
        "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
    const std::string verifier = ss(proofVerifier(passwordProof(cashier, "mais-uma-senha")));
    const auto factsWith = [&](const QString& proof) {
        return R"({"digest":")" + ss(digest) + R"(","proof":")" + ss(proof) + R"(","verifier":")" +
               verifier + R"("})";
    };
    struct Case {
        const char* what;
        const char* field;
        const char* value;
        std::string facts;
        std::string answer;
    };
    const std::string proven = factsWith(passwordProof(cashier, "outra-senha-boa"));
    const std::vector<Case> cases = {
        {"the role", userfield::kRole, "admin", proven, "refused"},
        {"the name", userfield::kName, "Celestina", proven, "refused"},
        {"the username", userfield::kUsername, "celestx", proven, "refused"},
        {"the digest without a proof", nullptr, nullptr, R"({"digest":")" + ss(digest) + R"("})",
         "refused"},
        {"the digest with the proof of another password", nullptr, nullptr,
         factsWith(passwordProof(cashier, "senha-da-celeste")), "refused"},
        {"the digest with the proof of another user's password", nullptr, nullptr,
         factsWith(passwordProof(_dona, "outra-senha-boa")), "refused"},
        {"the digest with the proof of the password held", nullptr, nullptr, proven, "stored"},
    };
    for (const Case& attempt : cases) {
        Record changed = held;
        changed.set(userfield::kPasswordHash, Value(ss(digest)));
        if (attempt.field != nullptr) {
            changed.set(attempt.field, Value(attempt.value));
        }
        EXPECT_EQ(pushUser(*db, cashier, changed, attempt.facts), attempt.answer) << attempt.what;
    }
    // The proof went no further than the server: no till reads it, nor the verifier.
    EXPECT_EQ(runAs(*db,
                    "SELECT count(*)::text FROM velastra.records WHERE box = 'users' AND "
                    "(facts ? 'proof' OR facts ? 'verifier')")
                  .answer,
              "0");
    EXPECT_EQ(runAs(*db, "SELECT count(*) FROM velastra.user_verifiers").refusal, "42501");
}

// A chain user's own new password, set at a till of a branch while the server was away, goes
// with the proof of the one the server holds, however many times it changed meanwhile.
TEST_F(BranchUsers, AChainUsersPasswordChangedTwiceOfflineAtABranchReachesEveryTill) {
    auto [head, matola, cashier] = chainCashierAtMatola();
    Auth::changeOwnPassword(matola.shop(), "senha-da-celeste", "segunda-senha-boa");
    Auth::changeOwnPassword(matola.shop(), "segunda-senha-boa", "terceira-senha-boa");
    // Without the password it replaces, a chain user's own password is not set at this till.
    EXPECT_THROW(Auth::resetPassword(matola.shop(), cashier, "sem-a-senha-antiga"), RepoError);
    syncAll();
    for (TestTill* at : {&head, &matola}) {
        EXPECT_TRUE(Auth::validateLogin(at->shop(), "celeste", "terceira-senha-boa"))
            << ss(at->code());
    }
    // Set again at the head office, it is proven from there on by the new one.
    Auth::resetPassword(head.shop(), cashier, "quarta-senha-boa");
    syncAll();
    Auth::changeOwnPassword(matola.shop(), "quarta-senha-boa", "quinta-senha-boa");
    syncAll();
    EXPECT_TRUE(Auth::validateLogin(head.shop(), "celeste", "quinta-senha-boa"));
}

// The chain's first administrator, made at the head office's first start before it was
// linked: once signed in there, their own password can be set at any till.
TEST_F(BranchUsers, AChainUserMadeBeforeTheLinkSetsTheirPasswordAtABranchOnceSignedInAtTheHead) {
    TestTill& head = till("A1", "1", true);
    const QString dona = Auth::createFirstAdmin(head.shop(), "Dona", "senha-forte", "dona");
    head.link();
    TestTill& matola = till("B1", "2", false);
    matola.link();
    syncAll();

    ASSERT_TRUE(Auth::validateLogin(head.shop(), "dona", "senha-forte"));
    syncAll();
    Auth::setCurrentUser(matola.shop(), dona);
    Auth::changeOwnPassword(matola.shop(), "senha-forte", "senha-da-filial");
    syncAll();
    EXPECT_TRUE(Auth::validateLogin(head.shop(), "dona", "senha-da-filial"));
    EXPECT_FALSE(Auth::validateLogin(head.shop(), "dona", "senha-forte"));
}

TEST_F(BranchUsers, ABranchsAdministratorsManageItsUsersAtAnyOfItsTills) {
    TestTill& head = headOffice();
    TestTill& matola = till("B1", "2", false);
    TestTill& matola2 = till("B2", "2", false);
    matola.link();
    matola2.link();
    syncAll();
    const QString manager =
        Auth::createUser(matola.shop(), "Gestor", "senha-do-gestor", "admin", "gestor");
    const QString cashier = Auth::createUser(matola.shop(), "Rui", "senha-do-rui", "caixa", "rui");
    syncAll();

    Auth::setCurrentUser(matola2.shop(), manager);
    Auth::resetPassword(matola2.shop(), cashier, "nova-senha-do-rui");
    Auth::updateUser(matola2.shop(), cashier, "Rui Mabote", "caixa");
    syncAll();
    EXPECT_TRUE(Auth::validateLogin(matola.shop(), "rui", "nova-senha-do-rui"));
    Auth::setCurrentUser(matola.shop(), cashier);
    Auth::setActive(matola2.shop(), cashier, false);
    matola2.sync();
    EXPECT_TRUE(matola.sync().currentUserSignedOut) << "switched off, signed out";
    EXPECT_FALSE(Auth::validateLogin(matola.shop(), "rui", "nova-senha-do-rui"));
    EXPECT_EQ(fieldText(*userNamed(matola, "rui"), userfield::kName), "Rui Mabote");
    EXPECT_FALSE(userNamed(head, "rui"));

    // The chain's users stay the head office's.
    try {
        Auth::setActive(matola2.shop(), _dona, false);
        ADD_FAILURE() << "a branch switched off a chain user";
    } catch (const RepoError& refusal) {
        EXPECT_EQ(refusal.sentence(), QString::fromUtf8(kChainEditRefused));
    }
}

TEST_F(BranchUsers, AJoiningTillsFirstAdministratorIsSentSeenAndSwitchedOffAndNobodyIsLockedOut) {
    TestTill& head = till("A1", "1", true);
    head.link();
    const QString chainAdmin = Auth::createFirstAdmin(head.shop(), "Dona", "senha-forte", "admin");
    head.addProduct("Paracetamol 500mg", 10);
    head.sync();

    // Set up at its first start, with an administrator of the same username, then linked.
    TestTill& matola = till("B1", "2", false);
    const QString own = Auth::createFirstAdmin(matola.shop(), "Gestor", "senha-do-gestor", "Admin");
    Auth::setCurrentUser(matola.shop(), own);
    matola.link();
    matola.sync();

    EXPECT_EQ(Auth::listUsers(matola.shop()).size(), 2U);
    EXPECT_TRUE(Auth::currentUser(matola.shop())) << "still signed in";
    EXPECT_EQ(fieldText(*Auth::currentUser(matola.shop()), userfield::kUsername), "Admin-B1");
    EXPECT_TRUE(Auth::validateLogin(matola.shop(), "Admin-B1", "senha-do-gestor"));
    EXPECT_TRUE(Auth::validateLogin(matola.shop(), "admin", "senha-forte"));
    EXPECT_EQ(renamedUsersNotice(matola.shop()),
              "O username «Admin» já era de outro utilizador da cadeia: o utilizador desta caixa "
              "entra agora como «Admin-B1».");
    {
        LoginScreen signIn(matola.shop(), [] { return std::unique_ptr<ui::Screen>(); });
        auto* said = signIn.findChild<QLabel*>(QStringLiteral("renamedUsers"));
        ASSERT_NE(said, nullptr) << "the sign-in screen says so";
        EXPECT_EQ(said->text(), renamedUsersNotice(matola.shop()));
    }

    // Sent as the branch's: another till of the branch signs them in, the head office never
    // sees them, and the branch's other till switches them off.
    TestTill& matola2 = till("B2", "2", false);
    matola2.link();
    syncAll();
    EXPECT_TRUE(Auth::validateLogin(matola2.shop(), "Admin-B1", "senha-do-gestor"));
    EXPECT_FALSE(userNamed(head, "Admin-B1"));
    EXPECT_FALSE(userNamed(head, "Admin"));
    Auth::setCurrentUser(matola2.shop(), own);
    Auth::setActive(matola2.shop(), own, false);
    syncAll();
    EXPECT_FALSE(Auth::validateLogin(matola.shop(), "Admin-B1", "senha-do-gestor"));
    EXPECT_TRUE(Auth::validateLogin(matola.shop(), "admin", "senha-forte"));
    (void)chainAdmin;

    // Signed in under the new name, the notice has said its part.
    forgetRenamedUser(matola.shop(), "admin-b1");
    EXPECT_TRUE(renamedUsersNotice(matola.shop()).isEmpty());
    LoginScreen signIn(matola.shop(), [] { return std::unique_ptr<ui::Screen>(); });
    EXPECT_EQ(signIn.findChild<QLabel*>(QStringLiteral("renamedUsers")), nullptr);
}

}  // namespace
}  // namespace velastra::test
