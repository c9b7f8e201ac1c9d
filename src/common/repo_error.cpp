/*
 * Chooses the text for a caught error by its dynamic type, so a refusal is recognised through a
 * base reference too.
 */
#include "repo_error.h"

namespace velastra {

QString errorText(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const RepoError*>(&error)) {
        return QStringLiteral("Exception: ") + refusal->sentence();
    }
    return QString::fromStdString(error.what());
}

}  // namespace velastra
