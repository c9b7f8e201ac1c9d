#pragma once

#include <QValidator>

class QLineEdit;

namespace velastra::ui {

// Keeps a line edit to a set of characters: whatever else is typed or pasted is dropped on
// entry and the rest kept, rather than the whole input refused.
class CharacterFilter final : public QValidator {
    Q_OBJECT
public:
    explicit CharacterFilter(QString allowed, QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

private:
    QString _allowed;
};

inline constexpr const char* kDigits = "0123456789";

// Installs a filter owned by `edit` that keeps only the characters of `allowed`.
void keepOnly(QLineEdit* edit, const char* allowed);

}  // namespace velastra::ui
