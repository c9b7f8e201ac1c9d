#pragma once

#include <QString>

#include <optional>

namespace velastra {

// What is wrong with a password about to be set for `username` (a new user, a reset, the first
// administrator): the sentence that says which rule it breaks, or nothing when it may be used.
// Passwords set before these rules keep working; only new ones are judged.
std::optional<QString> passwordProblem(const QString& password, const QString& username);

}  // namespace velastra
