#pragma once

#include <QComboBox>

namespace velastra::ui {

// A drop-down drawn like the text fields, with the icon font's arrow at its right end
// (the style sheet that gives it the fields' border leaves no arrow of the style's own).
// Its list opens at least as wide as its widest entry, even where the drop-down itself is
// narrower, and tall enough for every entry up to maxVisibleItems(), and stays on the screen.
class ChoiceBox final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velastra::ui
