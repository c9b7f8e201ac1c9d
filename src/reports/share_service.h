#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velastra {

// A finished file: the name it is proposed or written under, and its bytes.
struct SharedFile {
    QString fileName;
    QByteArray bytes;
};

// The platform's way to hand a finished file to the user, behind an interface so that tests
// can see what would be offered.
class ShareService {
public:
    virtual ~ShareService() = default;

    // Lets the user save or share `bytes` as a file, proposing `fileName`; returns once the
    // user has done so or declined. Throws when the file cannot be written.
    virtual void offerFile(const QByteArray& bytes, const QString& fileName) = 0;
    // Lets the user choose one folder and writes every file there under its own name,
    // replacing a file of that name; returns the folder, or nothing when the user declined
    // (then nothing is written). Throws when a file cannot be written; the files before it
    // stay written.
    virtual std::optional<QString> saveFilesInFolder(const std::vector<SharedFile>& files) = 0;
};

}  // namespace velastra
