#pragma once

#include <QLabel>

namespace velastra::ui {

// A paragraph on a tinted band, at the top of a screen or a form, that says why something
// there is not offered (the catalogue of a till that may not change it).
class Notice final : public QLabel {
    Q_OBJECT
public:
    explicit Notice(const QString& text = QString(), QWidget* parent = nullptr);
};

}  // namespace velastra::ui
