/*
 * Judges a new password by length, variety and likeness to the username, in that order, and
 * reports only the first rule broken.
 */
#include "password_rules.h"

#include <algorithm>

namespace velastra {
namespace {

constexpr qsizetype kShortest = 8;

}  // namespace

std::optional<QString> passwordProblem(const QString& password, const QString& username) {
    if (password.size() < kShortest) {
        return QStringLiteral("A palavra-passe deve ter pelo menos 8 caracteres.");
    }
    // The length test must stay ahead of this one: front() may not be called on an empty password.
    if (std::all_of(password.begin(), password.end(),
                    [first = password.front()](QChar c) { return c == first; })) {
        return QStringLiteral("A palavra-passe não pode ser um só carácter repetido.");
    }
    if (password.compare(username.trimmed(), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("A palavra-passe não pode ser igual ao nome de utilizador.");
    }
    return std::nullopt;
}

}  // namespace velastra
