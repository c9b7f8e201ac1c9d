/*
 * Exercises user accounts against real store files: creation, sign-in, switching on and off,
 * password resets, the remembered user and the waits after wrong sign-ins. The fixture opens a
 * shop in a temporary directory and replaces the clock with a value that tests move by tick, so
 * timestamps and waits can be compared exactly. Refusals arrive as RepoError and are compared by
 * their Portuguese sentence. Several tests write raw values straight into the users box to reach
 * states that createUser does not produce.
 */
#include "accounts/auth.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>
#include <sstream>

#include "accounts/password_digest.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "store/box_store.h"
#include "store/settings_keys.h"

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

    // Both boxes have to be open before the tests use them: "users" holds the records and "kv" the
    // remembered id. The clock source reads _now at each call, so a later tick takes effect
    // without setting the source again.
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _shop = std::make_unique<Shop>(_dir.path());
        shop().store().open("kv");
        shop().store().open("users");
        clock::setSource([this] { return _now; });
    }
    // The clock source captures this fixture, so it is cleared here; left in place it would read
    // _now after the fixture is destroyed.
    void TearDown() override {
        clock::setSource({});
        shop().store().closeAll();
    }

    // Moves the clock on, so that each new user is younger than the last.
    void tick(int seconds = 1) { _now = _now.addSecs(seconds); }

    std::shared_ptr<store::RecordBox> kv() { return shop().store().find("kv"); }
    // Dereferences what it finds at once, so the id must belong to a record already in the box.
    Record stored(const QString& id) { return *asRecord(Auth::usersBox(shop())->read(ss(id))); }
    // Runs the action and returns the sentence of the RepoError it throws, or an empty text when
    // it finishes. Comparing the result with "" therefore asserts that nothing was refused. Other
    // exceptions are not caught here and fail the test.
    QString refusalOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const RepoError& refusal) {
            return refusal.sentence();
        }
        return {};
    }

    // Declared before _shop so that it is destroyed after it: the directory is removed once the
    // shop is gone.
    QTemporaryDir _dir;
    std::unique_ptr<Shop> _shop;
    // The 345 milliseconds matter: they reappear in the user id and in the createdAt text.
    QDateTime _now{QDate(2026, 12, 16), QTime(10, 11, 12, 345)};
};

TEST_F(AuthTest, CreateUserStoresTheRecordWithItsFieldsInOrder) {
    const QString id =
        Auth::createUser(shop(), "Maria Tovane", "Segredo1", "farmaceutico", "Maria");

    // The id is "u_", the clock's milliseconds since the epoch and six random characters. Only the
    // random part is matched by pattern; the time must be that of the test's clock.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^u_%1_[A-Za-z0-9]{6}$").arg(_now.toMSecsSinceEpoch()))
            .match(id)
            .hasMatch())
        << ss(id);
    const Record user = stored(id);
    // Walking the record yields its fields in stored order, so the comparison pins the order as
    // well as the names.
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
    // Argon2id at OWASP's minimum; the digest names its own salt.
    EXPECT_EQ(fieldText(user, "salt"), "");
    const QString digest = fieldText(user, "passwordHash");
    // The prefix fixes the cost of the digest: 19456 KiB of memory (19 MiB), two passes and one
    // lane. Changing the cost of new digests means changing this line too.
    EXPECT_TRUE(digest.startsWith("$argon2id$v=19$m=19456,t=2,p=1$")) << ss(digest);
    EXPECT_TRUE(passwordMatches("Segredo1", digest, ""));
    EXPECT_FALSE(passwordMatches("Segredo2", digest, ""));
    EXPECT_EQ(fieldText(user, "createdAt"), "2026-12-16T10:11:12.345");
}

// Records from older copies are still checked against this digest, so its result must stay the
// same to the last bit; a change would lock those users out before their digest is replaced.
TEST_F(AuthTest, HashIsSha256OfPasswordColonSalt) {
    // Digests computed independently of this code.
    EXPECT_EQ(Auth::_hash("senha", ""),
              "4f0dc1c87e8bc724cd28acb1922135b4b803f1628d5eba7e78e9865af3332594");
    EXPECT_EQ(Auth::_hash("Segredo1", "abc"),
              "1ead9a7cb2a8322af37439d453b62134df7e38539e41c62c77396662e82f6a18");
    // The accented letter makes the result depend on how the text is turned into bytes, which the
    // plain ASCII cases above cannot show.
    EXPECT_EQ(Auth::_hash(QStringLiteral("Olá"), "x"),
              "47c0c311c9de59c2083da21199ef026bdead809042d18eb3ddb91ecc79ba7bc9");
}

TEST_F(AuthTest, RandStringDrawsLettersAndDigits) {
    const QString drawn = Auth::_randString(200);
    EXPECT_EQ(drawn.size(), 200);
    // The pattern would also match an empty text; the size check above rules that out.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]*$")).match(drawn).hasMatch());
    // With 62 possible characters there are about 4.8e28 texts of length 16, so two equal draws by
    // chance are not a practical concern.
    EXPECT_NE(Auth::_randString(16), Auth::_randString(16));
}

// A username to try while "ana.silva" exists, and whether createUser must refuse it.
struct UsernameCase {
    const char* candidate;
    bool refused;
};

class UsernameUniqueness : public AuthTest, public ::testing::WithParamInterface<UsernameCase> {};

TEST_P(UsernameUniqueness, OnlyADifferenceInLetterCaseIsRefused) {
    Auth::createUser(shop(), "Ana", "senha-forte", "admin", "ana.silva");
    tick();
    // Taken after the first user is stored: a refusal must leave this number unchanged, an
    // accepted user must raise it by exactly one.
    const auto before = Auth::usersBox(shop())->count();
    const QString refusal = refusalOf([this] {
        Auth::createUser(shop(), "Outra", "outra-senha", "caixa",
                         QString::fromUtf8(GetParam().candidate));
    });
    if (GetParam().refused) {
        EXPECT_EQ(refusal, "Já existe um utilizador com esse username.");
        EXPECT_EQ(Auth::usersBox(shop())->count(), before);
    } else {
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(Auth::usersBox(shop())->count(), before + 1);
    }
}

// Auth folds letter case and nothing else. A trailing space, an accent or an underscore makes a
// different username here; trimming what was typed is left to the screens.
INSTANTIATE_TEST_SUITE_P(
    Usernames, UsernameUniqueness,
    ::testing::Values(UsernameCase{"ana.silva", true}, UsernameCase{"ANA.SILVA", true},
                      UsernameCase{"Ana.Silva", true}, UsernameCase{"ana.silva ", false},
                      UsernameCase{"ana_silva", false}, UsernameCase{"ána.silva", false},
                      UsernameCase{"ana.silva2", false}));

TEST_F(AuthTest, UniquenessIgnoresValuesThatAreNotRecords) {
    // The stray text equals the wanted username, so a check that compared bare values instead of
    // the username field of records would refuse it.
    Auth::usersBox(shop())->write("stray", "ana");
    EXPECT_NO_THROW(Auth::createUser(shop(), "Ana", "senha-forte", "caixa", "ana"));
}

// A sign-in attempt against the single user "maria" with password "Segredo1".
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
    // An assertion, so that a mismatch ends the test before the user is looked into.
    ASSERT_EQ(user.has_value(), GetParam().accepted);
    if (user) {
        EXPECT_EQ(fieldText(*user, "id"), id);
    }
}

// Each case runs on a fresh fixture, so the wrong ones do not add up to the five that start a
// wait. A space after the username or the password is enough to be turned away.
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
    // The password is right, yet the result is empty. No RepoError is thrown, so the caller sees
    // the same answer as for a wrong password.
    EXPECT_FALSE(Auth::validateLogin(shop(), "maria", "Segredo1"));
    EXPECT_FALSE(fieldIsTrue(stored(id), "active"));

    Auth::setActive(shop(), id, true);
    EXPECT_TRUE(Auth::validateLogin(shop(), "maria", "Segredo1"));
}

TEST_F(AuthTest, SetActiveKeepsTheFieldInPlaceOrAppendsIt) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    Auth::setActive(shop(), id, false);
    const Record kept = stored(id);
    // "active" is the fifth field written by createUser, hence index 4. With the size still 8, the
    // value was replaced in place and not added a second time.
    EXPECT_EQ(std::next(kept.begin(), 4)->first.text(), "active");
    EXPECT_EQ(kept.size(), 8u);

    // This record has no "active" field at all, so setActive has nothing to replace and the new
    // field must go to the end.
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
    // A text that reads "true", not the boolean. The salt and digest below match the password, so
    // only this field can cause the refusal.
    user.set("active", "true");
    user.set("salt", "s");
    user.set("passwordHash", ss(Auth::_hash("senha-forte", "s")));
    Auth::usersBox(shop())->write("u_1_text", user);
    EXPECT_FALSE(Auth::validateLogin(shop(), "texto", "senha-forte"));
}

TEST_F(AuthTest, ResetPasswordGivesANewDigest) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    const QString oldDigest = fieldText(stored(id), "passwordHash");

    Auth::resetPassword(shop(), id, "Nova senha 2");

    EXPECT_FALSE(Auth::validateLogin(shop(), "maria", "Segredo1"));
    EXPECT_TRUE(Auth::validateLogin(shop(), "maria", "Nova senha 2"));
    const Record user = stored(id);
    // The salt field stays empty after a reset as well, because the Argon2id digest carries its
    // own salt.
    EXPECT_EQ(fieldText(user, "salt"), "");
    EXPECT_NE(fieldText(user, "passwordHash"), oldDigest);
    EXPECT_TRUE(passwordMatches("Nova senha 2", fieldText(user, "passwordHash"), ""));
}

// An id with no entry and an id whose value is no record get the same refusal.
TEST_F(AuthTest, OperationsOnAMissingUserAreRefused) {
    Auth::usersBox(shop())->write("u_not_a_record", "texto");
    for (const char* id : {"u_missing", "u_not_a_record"}) {
        EXPECT_EQ(refusalOf([&] { Auth::setActive(shop(), id, false); }),
                  "Utilizador não encontrado.");
        // "x" also breaks the minimum length, so this pins the order of the checks: the user is
        // looked up before the new password is judged.
        EXPECT_EQ(refusalOf([&] { Auth::resetPassword(shop(), id, "x"); }),
                  "Utilizador não encontrado.");
    }
    // The refused calls must not have overwritten the value that was not a record.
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
    // Written in reverse on purpose: "u_1" comes first by key although it is stored second, so the
    // result cannot come from the order of writing.
    write("u_2", "ana", "second");
    write("u_1", "ANA", "first");

    const auto user = Auth::validateLogin(shop(), "Ana", "first");
    ASSERT_TRUE(user);
    EXPECT_EQ(fieldText(*user, "id"), "u_1");
    // "ana" is exactly the username of u_2 and "second" its password, but the search stops at u_1,
    // whose "ANA" matches when case is ignored. A later namesake is not tried.
    EXPECT_FALSE(Auth::validateLogin(shop(), "ana", "second"));
}

TEST_F(AuthTest, MissingSaltCountsAsEmpty) {
    // The record has no salt field, and its digest was made with an empty salt, so sign-in has to
    // read the absent field as an empty text.
    Record user;
    user.set("id", "u_1");
    user.set("username", "sem.sal");
    user.set("active", true);
    user.set("passwordHash", ss(Auth::_hash("senha-forte", "")));
    Auth::usersBox(shop())->write("u_1", user);
    EXPECT_TRUE(Auth::validateLogin(shop(), "SEM.SAL", "senha-forte"));
}

TEST_F(AuthTest, CurrentUserFollowsTheRememberedId) {
    EXPECT_FALSE(Auth::currentUser(shop()));

    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    Auth::setCurrentUser(shop(), id);
    // Only the id is kept in "kv". The user itself is read from the users box at each call, so
    // later changes to the record are seen.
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
    // Signing out removes the key instead of storing an empty id.
    EXPECT_FALSE(kv()->containsKey(settings::kCurrentUserId));
    EXPECT_FALSE(Auth::currentUser(shop()));
}

TEST_F(AuthTest, RememberedIdWithoutARecordReadsAsNobody) {
    // setCurrentUser accepts an id without checking that a user exists; currentUser is the one
    // that finds nothing and answers with an empty result.
    Auth::setCurrentUser(shop(), "u_gone");
    EXPECT_FALSE(Auth::currentUser(shop()));
    Auth::usersBox(shop())->write("u_text", "not a record");
    Auth::setCurrentUser(shop(), "u_text");
    EXPECT_FALSE(Auth::currentUser(shop()));
}

TEST_F(AuthTest, SignedInUserSurvivesARestart) {
    const QString id = Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    Auth::setCurrentUser(shop(), id);

    // Closing and reopening the boxes stands for a restart: what is read afterwards has to come
    // from the files.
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
    const QString id = Auth::createFirstAdmin(shop(), "Admin", "senha-forte", "admin");
    EXPECT_EQ(fieldText(stored(id), "role"), "admin");
    // The second call uses another username, so it is refused because the box holds a user and not
    // because of a clash of names.
    EXPECT_EQ(
        refusalOf([this] { Auth::createFirstAdmin(shop(), "Outro", "senha-forte", "outro"); }),
        "Já existem utilizadores.");
    EXPECT_EQ(Auth::usersBox(shop())->count(), 1u);
}

TEST_F(AuthTest, AnyValueCountsAsAUser) {
    // A bare number is ignored when usernames are compared, but it does make the box non-empty,
    // and that is all hasAnyUser and createFirstAdmin go by.
    Auth::usersBox(shop())->write("junk", 42);
    EXPECT_TRUE(Auth::hasAnyUser(shop()));
    EXPECT_EQ(
        refusalOf([this] { Auth::createFirstAdmin(shop(), "Admin", "senha-forte", "admin"); }),
        "Já existem utilizadores.");
}

TEST_F(AuthTest, ListUsersIsOldestFirstAndSkipsOtherValues) {
    const QString admin = Auth::createFirstAdmin(shop(), "Admin", "senha-forte", "admin");
    // The clock goes from 10:11 back to 09:11 for this user and then forward to 11:11 for the
    // next, so order of creation and order of date differ.
    tick(-3600);  // an older record created later still sorts first
    const QString older = Auth::createUser(shop(), "Antigo", "senha-forte", "caixa", "antigo");
    tick(7200);
    const QString newest = Auth::createUser(shop(), "Novo", "senha-forte", "caixa", "novo");
    // Without createdAt the record sorts before the dated ones. Its "zz" key is last in key order,
    // so its first place cannot come from the key.
    Record undated;
    undated.set("id", "zz_undated");
    undated.set("username", "sem.data");
    Auth::usersBox(shop())->write("zz_undated", undated);
    // A text under a key that sorts first; it must be missing from the list.
    Auth::usersBox(shop())->write("aa_text", "not a record");

    std::vector<QString> order;
    for (const Record& user : Auth::listUsers(shop())) {
        order.push_back(fieldText(user, "id"));
    }
    EXPECT_EQ(order, (std::vector<QString>{"zz_undated", older, admin, newest}));
}

TEST_F(AuthTest, MirroredWritesPrintNothingWhileTheMirrorIsOff) {
    std::ostringstream captured;
    // Redirects std::cerr into the local stream, so that output from the three writes below would
    // be caught.
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    const QString id = Auth::createUser(shop(), "Maria", "senha-forte", "caixa", "maria");
    Auth::setActive(shop(), id, false);
    Auth::resetPassword(shop(), id, "nova-senha");
    // Put back before "captured" goes out of scope; otherwise std::cerr would write through a
    // destroyed buffer.
    std::cerr.rdbuf(old);
    EXPECT_EQ(captured.str(), "");
}

// A user of an older copy, whose record holds one salted SHA-256: the same password signs in, the
// record gets an Argon2id digest at that sign-in, and the old digest's bytes leave the file.
TEST_F(AuthTest, AnOldDigestSignsInOnceAndIsReplacedInTheFile) {
    // The old form: one digest by _hash, with the salt in a field of its own.
    const QString oldDigest = Auth::_hash("velha-senha", "sal0123456789abc");
    Record user;
    user.set("id", "u_1_old");
    user.set("name", "Ana");
    user.set("username", "ana");
    user.set("role", "admin");
    user.set("active", true);
    user.set("salt", "sal0123456789abc");
    user.set("passwordHash", ss(oldDigest));
    user.set("createdAt", "2025-01-01T08:00:00.000");
    Auth::usersBox(shop())->write("u_1_old", user);

    // A wrong password must not start the replacement, since the new digest can only be made from
    // a password that has just matched the old one.
    EXPECT_FALSE(Auth::validateLogin(shop(), "ana", "outra-senha"));
    EXPECT_EQ(fieldText(stored("u_1_old"), "passwordHash"), oldDigest) << "kept until it is proven";
    ASSERT_TRUE(Auth::validateLogin(shop(), "ana", "velha-senha"));

    const Record migrated = stored("u_1_old");
    std::vector<std::string> fields;
    for (const auto& [key, value] : migrated) {
        fields.push_back(key.text());
    }
    // The replacement changes the values of two fields and leaves the order of all eight as it
    // was.
    EXPECT_EQ(fields, (std::vector<std::string>{"id", "name", "username", "role", "active", "salt",
                                                "passwordHash", "createdAt"}));
    EXPECT_TRUE(fieldText(migrated, "passwordHash").startsWith("$argon2id$"));
    EXPECT_EQ(fieldText(migrated, "salt"), "");
    // The second sign-in is checked against the new digest, which shows that it was made from the
    // same password.
    EXPECT_TRUE(Auth::validateLogin(shop(), "ana", "velha-senha"));

    // Reading through the box would show only the current value. The raw bytes show whether the
    // replaced digest and salt are still lying in the file.
    QFile file(_dir.path() + "/users.box");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(oldDigest.toLatin1())) << "the old digest is still in the file";
    EXPECT_FALSE(bytes.contains("sal0123456789abc"));
}

TEST_F(AuthTest, NewPasswordsMustBeWorthTheName) {
    struct Case {
        const char* password;
        const char* refusal;  // empty when accepted
    };
    // "curta12" has seven characters, one too few, while "oito8888" has exactly eight and passes.
    // The ten repeated letters are long enough, so they reach the rule on repetition. Blanks count
    // as characters, so blanks followed by an x are accepted.
    const Case cases[] = {
        {"curta12", "A palavra-passe deve ter pelo menos 8 caracteres."},
        {"", "A palavra-passe deve ter pelo menos 8 caracteres."},
        {"aaaaaaaaaa", "A palavra-passe não pode ser um só carácter repetido."},
        {"Maria.Tovane", "A palavra-passe não pode ser igual ao nome de utilizador."},
        {"maria.tovane", "A palavra-passe não pode ser igual ao nome de utilizador."},
        {"oito8888", ""},
        {"        x", ""},
    };
    const QString admin = Auth::createUser(shop(), "Chefe", "senha-forte", "admin", "chefe");
    // Counts the accepted users and numbers the next username, so no case is refused because an
    // earlier one took its name.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        tick();
        const auto before = Auth::usersBox(shop())->count();
        const QString username = QStringLiteral("maria.tovane%1").arg(made);
        // The username rule is judged against the username given.
        const QString refused = refusalOf([&] {
            // For either spelling of "maria.tovane" the username becomes "Maria.Tovane", so the
            // password equals it with case ignored. The other cases get a numbered username that
            // their password does not equal.
            Auth::createUser(
                shop(), "Maria", c.password, "caixa",
                QString::fromUtf8(c.password).compare("maria.tovane", Qt::CaseInsensitive) == 0
                    ? QStringLiteral("Maria.Tovane")
                    : username);
        });
        EXPECT_EQ(refused, QString::fromUtf8(c.refusal));
        EXPECT_EQ(Auth::usersBox(shop())->count(), before + (refused.isEmpty() ? 1 : 0));
        made += refused.isEmpty() ? 1 : 0;
        // The same rules for a reset and for the first administrator's password.
        if (QString::fromUtf8(c.refusal).contains("8 caracteres")) {
            // The reset is tried on the administrator made above, whose old password must still
            // work after the loop.
            EXPECT_EQ(refusalOf([&] { Auth::resetPassword(shop(), admin, c.password); }),
                      QString::fromUtf8(c.refusal));
        }
    }
    EXPECT_TRUE(Auth::validateLogin(shop(), "chefe", "senha-forte"))
        << "a refused reset changes nothing";
    // createFirstAdmin works only on an empty box, so the users made above are removed first.
    shop().store().find("users")->removeAll(Auth::usersBox(shop())->keys());
    // "admin" is both too short and equal to the username; the length is the rule that gets
    // reported.
    EXPECT_EQ(refusalOf([this] { Auth::createFirstAdmin(shop(), "Admin", "admin", "admin"); }),
              "A palavra-passe deve ter pelo menos 8 caracteres.");
    EXPECT_EQ(refusalOf([this] {
                  Auth::createFirstAdmin(shop(), "Admin", "administrador", "Administrador");
              }),
              "A palavra-passe não pode ser igual ao nome de utilizador.");
}

// Five wrong sign-ins in a row make the sixth wait 30 s, then 60, 120, ... at most 15 minutes;
// the wait holds across a restart and a right password after it signs in and clears the count.
TEST_F(AuthTest, WrongSignInsMakeTheNextWaitLongerAndLonger) {
    // One user whose wrong tries are followed from the first wait to the longest and back to none.
    Auth::createUser(shop(), "Maria", "Segredo1", "caixa", "maria");
    const QString wait30 = "Demasiadas tentativas. Tente de novo dentro de 30 s.";
    // Four wrong tries return an empty result and throw nothing.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        EXPECT_EQ(
            refusalOf([this] { EXPECT_FALSE(Auth::validateLogin(shop(), "maria", "errada")); }), "")
            << attempt;
    }
    // The fifth wrong try itself throws the refusal with the 30 s wait. "MARIA" counts together
    // with "maria", so changing the letter case does not start a new count.
    EXPECT_EQ(refusalOf([this] { Auth::validateLogin(shop(), "MARIA", "errada"); }), wait30);
    // Even the right password waits, and waiting does not count as a try.
    tick(10);
    // 10 of the 30 seconds have passed, so 20 remain. The try just refused neither restarted nor
    // lengthened the wait.
    EXPECT_EQ(refusalOf([this] { Auth::validateLogin(shop(), "maria", "Segredo1"); }),
              "Demasiadas tentativas. Tente de novo dentro de 20 s.");

    // Across a restart.
    shop().store().closeAll();
    shop().store().open("kv");
    shop().store().open("users");
    // The clock has not moved since the last check, so the same 20 s show that the wait was read
    // back from the files.
    EXPECT_EQ(refusalOf([this] { Auth::validateLogin(shop(), "maria", "Segredo1"); }),
              "Demasiadas tentativas. Tente de novo dentro de 20 s.");

    // Each wrong one after a wait doubles the next, up to 15 minutes.
    const int waits[] = {60, 120, 240, 480, 900, 900};
    // Brings the total to exactly 30 s, at which point a password is judged again.
    tick(20);
    // Each wrong try comes at the very end of the wait before it. After 480 s doubling would give
    // 960, which the limit cuts to 900, and the next wait stays there.
    for (const int wait : waits) {
        EXPECT_EQ(refusalOf([this] { Auth::validateLogin(shop(), "maria", "errada"); }),
                  QStringLiteral("Demasiadas tentativas. Tente de novo dentro de %1 s.").arg(wait));
        tick(wait);
    }
    // Other usernames are not held back.
    Auth::createUser(shop(), "Rui", "senha-forte", "caixa", "rui");
    EXPECT_TRUE(Auth::validateLogin(shop(), "rui", "senha-forte"));

    // The last tick of the loop has ended the final 900 s, so the right password is judged and
    // accepted.
    EXPECT_TRUE(Auth::validateLogin(shop(), "maria", "Segredo1"));
    // Had the count not been cleared, the first of these wrong tries would already throw a wait.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        EXPECT_EQ(refusalOf([this] { Auth::validateLogin(shop(), "maria", "errada"); }), "")
            << "the count starts again after a right password";
    }
}

TEST_F(AuthTest, TheLastActiveAdministratorStays) {
    const QString first = Auth::createUser(shop(), "Ana", "senha-forte", "admin", "ana");
    tick();
    const QString cashier = Auth::createUser(shop(), "Rui", "senha-forte", "caixa", "rui");
    const QString kept = "Tem de haver pelo menos um administrador activo.";
    // With one administrator, switching it off and giving it another role are both refused, and
    // the record must stay as it was.
    EXPECT_EQ(refusalOf([&] { Auth::setActive(shop(), first, false); }), kept);
    EXPECT_EQ(refusalOf([&] { Auth::updateUser(shop(), first, "Ana", "caixa"); }), kept);
    EXPECT_EQ(fieldText(stored(first), "role"), "admin");
    EXPECT_TRUE(fieldIsTrue(stored(first), "active"));

    // A name and a role can be corrected; with a second administrator the first may go.
    EXPECT_EQ(refusalOf([&] { Auth::updateUser(shop(), cashier, "  Rui Matola ", "admin"); }), "");
    EXPECT_EQ(fieldText(stored(cashier), "name"), "Rui Matola");
    EXPECT_EQ(fieldText(stored(cashier), "role"), "admin");
    EXPECT_EQ(refusalOf([&] { Auth::updateUser(shop(), cashier, " ", "admin"); }),
              "Indique o nome.");
    EXPECT_EQ(refusalOf([&] { Auth::setActive(shop(), first, false); }), "");
    // The first administrator still has the role "admin" but is switched off, so it does not count
    // and the second one has become the last.
    EXPECT_EQ(refusalOf([&] { Auth::updateUser(shop(), cashier, "Rui", "caixa"); }), kept);
}

}  // namespace
}  // namespace velastra
