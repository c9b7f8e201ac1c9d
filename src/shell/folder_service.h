#pragma once

#include <QString>

#include <optional>

namespace velastra {

// The platform's folder chooser, behind an interface so that tests can answer it.
class FolderService {
public:
    virtual ~FolderService() = default;
    // Lets the user choose an existing folder, starting in `start`; nothing when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& start) = 0;
};

// The platform's own dialog, modal over the active window.
class DialogFolderService final : public FolderService {
public:
    std::optional<QString> chooseFolder(const QString& title, const QString& start) override;
};

}  // namespace velastra
