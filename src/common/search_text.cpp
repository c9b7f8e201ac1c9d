#include "search_text.h"

namespace velastra {

QString searchFolded(const QString& text) {
    // Decomposed, an accented letter is its base letter followed by marks, which are dropped.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            folded += c;
        }
    }
    return folded.toCaseFolded();
}

}  // namespace velastra
