#pragma once

#include <QByteArray>
#include <QString>

namespace velastra {

// The platform's way to hand a finished file to the user, behind an interface so that tests
// can see what would be offered.
class ShareService {
public:
    virtual ~ShareService() = default;

    // Lets the user save or share `bytes` as a file, proposing `fileName`; returns once the
    // user has done so or declined. Throws when the file cannot be written.
    virtual void offerFile(const QByteArray& bytes, const QString& fileName) = 0;
};

}  // namespace velastra
