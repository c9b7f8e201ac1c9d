#pragma once

#include <QString>

#include <stdexcept>

namespace velastra {

// A repository's refusal, carrying the sentence meant for the user ("Produto não encontrado.").
class RepoError : public std::runtime_error {
public:
    explicit RepoError(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), _sentence(sentence) {}

    const QString& sentence() const { return _sentence; }

private:
    QString _sentence;
};

// The text a screen shows for a failure it caught: "Exception: " and the sentence for a
// refusal, the error's own text for anything else.
QString errorText(const std::exception& error);

}  // namespace velastra
