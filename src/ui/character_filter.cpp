/*
 * Filters a line edit's text in place on each validation, keeping the cursor beside the same
 * character.
 */
#include "character_filter.h"

#include <QLineEdit>

#include <utility>

namespace velastra::ui {

CharacterFilter::CharacterFilter(QString allowed, QObject* parent)
    : QValidator(parent), _allowed(std::move(allowed)) {}

QValidator::State CharacterFilter::validate(QString& input, int& position) const {
    QString kept;
    kept.reserve(input.size());
    int cursor = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (_allowed.contains(input[i])) {
            kept += input[i];
        } else if (i < position) {
            // Only characters dropped before the cursor move it: "1a2" with the cursor at 3
            // becomes "12" with it at 2.
            --cursor;
        }
    }
    input = kept;
    position = cursor;
    // Acceptable even when nothing is left, so emptiness must be checked elsewhere.
    return Acceptable;
}

void keepOnly(QLineEdit* edit, const char* allowed) {
    edit->setValidator(new CharacterFilter(QString::fromLatin1(allowed), edit));
}

}  // namespace velastra::ui
