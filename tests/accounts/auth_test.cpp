#include "accounts/auth.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>
#include <sstream>

#include "common/clock.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "common/shop.h"

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace velastra {
namespace {

using store::Record;

// Real boxes "kv" and "users" in a directory of the test's own.
class AuthTest : public ::testing::Test {
protected:
    Shop& shop() const { return *_shop; }

    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _shop = std::make_unique<Shop>(_dir.path());
        shop().store().open("kv");
        shop().store().open("users");
        clock::setSource([this] { return _now; });
    }
    void TearDown() override {
        clock::setSource({});
        shop().store().closeAll();
    }

    // Moves the clock on, so that each new user is younger than the last.
    void tick(int seconds = 1) { _now = _now.addSecs(seconds); }

    std::shared_ptr<store::RecordBox> kv() { return shop().store().find("kv"); }
    Record stored(const QString& id) { return *asRecord(Auth::usersBox(shop())->read(ss(id))); }
    QString refusalOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const RepoError& refusal) {
            return refusal.sentence();
        }
        return {};
    }

    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
    QDateTime _now{QDate(2026, 12, 16), QTime(10, 11, 12, 345)};
};

TEST_F(AuthTest, CreateUserStoresTheRecordWithItsFieldsInOrder) {
    const QString id = Auth::createUser(shop(), "Maria Tovane", "Segredo1", "farmaceutico", "Maria");

    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^u_%1_[A-Za-z0-9]{6}$").arg(_now.toMSecsSinceEpoch()))
            .match(id)
            .hasMatch())
        << ss(id);
    const Record user = stored(id);
    std::vector<std::string> fields;
    for (const auto& [key, value] : user) {
        fields.push_back(key.text());
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"id", "name", "username", "role", "active", "salt",
                                                "passwordHash", "createdAt"}));
    EXPECT_EQ(fieldText(user, "id"), id);
    EXPECT_EQ(fieldText(user, "name"), "Maria Tovane");
    EXPECT_EQ(fieldText(user, "username"), "Maria");  // letter case kept as typed
    EXPECT_EQ(fieldText(user, "role"), "farmaceutico");
    EXPECT_TRUE(fieldIsTrue(user, "active"));
    const QString salt = fieldText(user, "salt");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{16}$")).match(salt).hasMatch());
    EXPECT_EQ(fieldText(user, "passwordHash"), Auth::_hash("Segredo1", salt));
    EXPECT_EQ(fieldText(user, "createdAt"), "2026-12-16T10:11:12.345");
}

TEST_F(AuthTest, HashIsSha256OfPasswordColonSalt) {
    // Digests computed independently of this code.
    EXPECT_EQ(Auth::_hash("senha", ""),
              "4f0dc1c87e8bc724cd28acb1922135b4b803f1628d5eba7e78e9865af3332594");
    EXPECT_EQ(Auth::_hash("Segredo1", "abc"),
              "1ead9a7cb2a8322af37439d453b62134df7e38539e41c62c77396662e82f6a18");
    EXPECT_EQ(Auth::_hash(QStringLiteral("Olá"), "x"),
              "47c0c311c9de59c2083da21199ef026bdead809042d18eb3ddb91ecc79ba7bc9");
}

TEST_F(AuthTest, RandStringDrawsLettersAndDigits) {
    const QString drawn = Auth::_randString(200);
    EXPECT_EQ(drawn.size(), 200);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]*$")).match(drawn).hasMatch());
    EXPECT_NE(Auth::_randString(16), Auth::_randString(16));
}

struct UsernameCase {
    const char* candidate;
    bool refused;
};

class UsernameUniqueness : public AuthTest, public ::testing::WithParamInterface<UsernameCase> {};

TEST_P(UsernameUniqueness, OnlyADifferenceInLetterCaseIsRefused) {
    Auth::createUser(shop(), "Ana", "x", "admin", "ana.silva");
    tick();
    const auto before = Auth::usersBox(shop())->count();
    const QString refusal = refusalOf(
        [this] { Auth::createUser(shop(), "Outra", "y", "caixa", QString::fromUtf8(GetParam().candidate)); });
    if (GetParam().refused) {
        EXPECT_EQ(refusal, "Já existe um utilizador com esse username.");
        EXPECT_EQ(Auth::usersBox(shop())->count(), before);
    } else {
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(Auth::usersBox(shop())->count(), before + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Usernames, UsernameUniqueness,
    ::testing::Values(UsernameCase{"ana.silva", true}, UsernameCase{"ANA.SILVA", true},
                      UsernameCase{"Ana.Silva", true}, UsernameCase{"ana.silva ", false},
                      UsernameCase{"ana_silva", false}, UsernameCase{"ána.silva", false},
                      UsernameCase{"ana.silva2", false}));

TEST_F(AuthTest, UniquenessIgnoresValuesThatAreNotRecords) {
    Auth::usersBox(shop())->write("stray", "ana");
    EXPECT_NO_THROW(Auth::createUser(shop(), "Ana", "x", "caixa", "ana"));
}

struct LoginCase {
    const char* username;
    const char* password;
    bool accepted;
};

class LoginCheck : public AuthTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginCheck, UsernameIgnoresCaseAndPasswordIsExact) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    const auto user = Auth::validateLogin(shop(), QString::fromUtf8(GetParam().username),
                                          QString::fromUtf8(GetParam().password));
    ASSERT_EQ(user.has_value(), GetParam().accepted);
    if (user) {
        EXPECT_EQ(fieldText(*user, "id"), id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logins, LoginCheck,
    ::testing::Values(LoginCase{"maria", "Segredo1", true}, LoginCase{"MARIA", "Segredo1", true},
                      LoginCase{"MaRiA", "Segredo1", true}, LoginCase{"maria", "segredo1", false},
                      LoginCase{"maria", "SEGREDO1", false}, LoginCase{"maria", "Segredo1 ", false},
                      LoginCase{"maria", "", false}, LoginCase{"maria ", "Segredo1", false},
                      LoginCase{"joao", "Segredo1", false}, LoginCase{"", "", false}));

TEST_F(AuthTest, SwitchedOffUserCannotSignInUntilSwitchedOnAgain) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");

    Auth::setActive(shop(), id, false);
    EXPECT_FALSE(Auth::validateLogin(shop(), "maria", "Segredo1"));
    EXPECT_FALSE(fieldIsTrue(stored(id), "active"));

    Auth::setActive(shop(), id, true);
    EXPECT_TRUE(Auth::validateLogin(shop(), "maria", "Segredo1"));
}

TEST_F(AuthTest, SetActiveKeepsTheFieldInPlaceOrAppendsIt) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    Auth::setActive(shop(), id, false);
    const Record kept = stored(id);
    EXPECT_EQ(std::next(kept.begin(), 4)->first.text(), "active");
    EXPECT_EQ(kept.size(), 8u);

    Record legacy;
    legacy.set("id", "u_1_legacy");
    legacy.set("username", "velho");
    Auth::usersBox(shop())->write("u_1_legacy", legacy);
    Auth::setActive(shop(), "u_1_legacy", true);
    const Record updated = stored("u_1_legacy");
    EXPECT_EQ(std::prev(updated.end())->first.text(), "active");
    EXPECT_TRUE(fieldIsTrue(updated, "active"));
}

TEST_F(AuthTest, OnlyTheBooleanTrueCountsAsActive) {
    Record user;
    user.set("id", "u_1_text");
    user.set("username", "texto");
    user.set("active", "true");
    user.set("salt", "s");
    user.set("passwordHash", ss(Auth::_hash("pw", "s")));
    Auth::usersBox(shop())->write("u_1_text", user);
    EXPECT_FALSE(Auth::validateLogin(shop(), "texto", "pw"));
}

TEST_F(AuthTest, ResetPasswordReplacesSaltAndDigest) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    const QString oldSalt = fieldText(stored(id), "salt");

    Auth::resetPassword(shop(), id, "Nova 2");

    EXPECT_FALSE(Auth::validateLogin(shop(), "maria", "Segredo1"));
    EXPECT_TRUE(Auth::validateLogin(shop(), "maria", "Nova 2"));
    const Record user = stored(id);
    EXPECT_NE(fieldText(user, "salt"), oldSalt);
    EXPECT_EQ(fieldText(user, "salt").size(), 16);
    EXPECT_EQ(fieldText(user, "passwordHash"), Auth::_hash("Nova 2", fieldText(user, "salt")));
}

TEST_F(AuthTest, OperationsOnAMissingUserAreRefused) {
    Auth::usersBox(shop())->write("u_not_a_record", "texto");
    for (const char* id : {"u_missing", "u_not_a_record"}) {
        EXPECT_EQ(refusalOf([&] { Auth::setActive(shop(), id, false); }), "Utilizador não encontrado.");
        EXPECT_EQ(refusalOf([&] { Auth::resetPassword(shop(), id, "x"); }), "Utilizador não encontrado.");
    }
    EXPECT_EQ(Auth::usersBox(shop())->read("u_not_a_record")->text(), "texto");
}

TEST_F(AuthTest, FirstNamesakeInKeyOrderDecidesTheSignIn) {
    // Two usernames differing only in case can only come from data written elsewhere.
    auto write = [this](const char* id, const char* username, const char* password) {
        Record user;
        user.set("id", id);
        user.set("username", username);
        user.set("active", true);
        user.set("salt", "salt");
        user.set("passwordHash", ss(Auth::_hash(password, "salt")));
        Auth::usersBox(shop())->write(id, user);
    };
    write("u_2", "ana", "second");
    write("u_1", "ANA", "first");

    const auto user = Auth::validateLogin(shop(), "Ana", "first");
    ASSERT_TRUE(user);
    EXPECT_EQ(fieldText(*user, "id"), "u_1");
    EXPECT_FALSE(Auth::validateLogin(shop(), "ana", "second"));
}

TEST_F(AuthTest, MissingSaltCountsAsEmpty) {
    Record user;
    user.set("id", "u_1");
    user.set("username", "sem.sal");
    user.set("active", true);
    user.set("passwordHash", ss(Auth::_hash("pw", "")));
    Auth::usersBox(shop())->write("u_1", user);
    EXPECT_TRUE(Auth::validateLogin(shop(), "SEM.SAL", "pw"));
}

TEST_F(AuthTest, CurrentUserFollowsTheRememberedId) {
    EXPECT_FALSE(Auth::currentUser(shop()));

    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    Auth::setCurrentUser(shop(), id);
    EXPECT_EQ(kv()->read(settings::kCurrentUserId)->text(), ss(id));
    auto user = Auth::currentUser(shop());
    ASSERT_TRUE(user);
    EXPECT_EQ(fieldText(*user, "username"), "maria");

    // A copy: changing it changes nothing stored.
    user->set("name", "Outra");
    EXPECT_EQ(fieldText(*Auth::currentUser(shop()), "name"), "Maria");

    // The active flag is not looked at.
    Auth::setActive(shop(), id, false);
    EXPECT_TRUE(Auth::currentUser(shop()));

    Auth::logout(shop());
    EXPECT_FALSE(kv()->containsKey(settings::kCurrentUserId));
    EXPECT_FALSE(Auth::currentUser(shop()));
}

TEST_F(AuthTest, RememberedIdWithoutARecordReadsAsNobody) {
    Auth::setCurrentUser(shop(), "u_gone");
    EXPECT_FALSE(Auth::currentUser(shop()));
    Auth::usersBox(shop())->write("u_text", "not a record");
    Auth::setCurrentUser(shop(), "u_text");
    EXPECT_FALSE(Auth::currentUser(shop()));
}

TEST_F(AuthTest, SignedInUserSurvivesARestart) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    Auth::setCurrentUser(shop(), id);

    shop().store().closeAll();
    shop().store().open("kv");
    shop().store().open("users");

    const auto user = Auth::currentUser(shop());
    ASSERT_TRUE(user);
    EXPECT_EQ(fieldText(*user, "id"), id);
    EXPECT_TRUE(Auth::validateLogin(shop(), "maria", "Segredo1"));
}

TEST_F(AuthTest, FirstAdminOnlyWhileTheBoxIsEmpty) {
    EXPECT_FALSE(Auth::hasAnyUser(shop()));
    const QString id = Auth::createFirstAdmin(shop(), "Admin", "pw", "admin");
    EXPECT_EQ(fieldText(stored(id), "role"), "admin");
    EXPECT_EQ(refusalOf([this] { Auth::createFirstAdmin(shop(), "Outro", "pw", "outro"); }),
              "Já existem utilizadores.");
    EXPECT_EQ(Auth::usersBox(shop())->count(), 1u);
}

TEST_F(AuthTest, AnyValueCountsAsAUser) {
    Auth::usersBox(shop())->write("junk", 42);
    EXPECT_TRUE(Auth::hasAnyUser(shop()));
    EXPECT_EQ(refusalOf([this] { Auth::createFirstAdmin(shop(), "Admin", "pw", "admin"); }),
              "Já existem utilizadores.");
}

TEST_F(AuthTest, ListUsersIsOldestFirstAndSkipsOtherValues) {
    const QString admin = Auth::createFirstAdmin(shop(), "Admin", "pw", "admin");
    tick(-3600);  // an older record created later still sorts first
    const QString older = Auth::createUser(shop(), "Antigo", "pw", "caixa", "antigo");
    tick(7200);
    const QString newest = Auth::createUser(shop(), "Novo", "pw", "caixa", "novo");
    Record undated;
    undated.set("id", "zz_undated");
    undated.set("username", "sem.data");
    Auth::usersBox(shop())->write("zz_undated", undated);
    Auth::usersBox(shop())->write("aa_text", "not a record");

    std::vector<QString> order;
    for (const Record& user : Auth::listUsers(shop())) {
        order.push_back(fieldText(user, "id"));
    }
    EXPECT_EQ(order, (std::vector<QString>{"zz_undated", older, admin, newest}));
}

TEST_F(AuthTest, MirroredWritesPrintNothingWhileTheMirrorIsOff) {
    std::ostringstream captured;
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    const QString id = Auth::createUser(shop(), "Maria", "pw", "caixa", "maria");
    Auth::setActive(shop(), id, false);
    Auth::resetPassword(shop(), id, "novo");
    std::cerr.rdbuf(old);
    EXPECT_EQ(captured.str(), "");
}

}  // namespace
}  // namespace velastra
