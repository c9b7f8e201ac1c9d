#pragma once

#include <QString>

#include <optional>

namespace velastra {

class Shop;

// Wrong sign-ins counted per username (lower-cased, as typed) in the settings box
// ("sign_in_failures"), so that the count holds across restarts. From the fifth wrong one in a
// row, sign-in for that username waits: 30 s, doubling at each further wrong one, at most 15
// minutes. A right password after the wait clears the count. Usernames that exist and those
// that do not are counted alike, so that the wait tells nothing about which exist.
class SignInThrottle {
public:
    SignInThrottle() = delete;

    // The whole seconds still to wait before `username` may try again, or nothing.
    static std::optional<qint64> secondsToWait(Shop& shop, const QString& username);
    static void noteFailure(Shop& shop, const QString& username);
    static void noteSuccess(Shop& shop, const QString& username);

    // "Demasiadas tentativas. Tente de novo dentro de N s."
    static QString waitMessage(qint64 seconds);
};

}  // namespace velastra
