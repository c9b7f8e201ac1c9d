#pragma once

#include <QPushButton>

#include "icons.h"

class QListView;

namespace velastra::ui {

// A raised button with an icon and a label that floats over the bottom right corner of its
// parent, above the parent's other children, and keeps its place when the parent is resized.
class FloatingButton final : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kRightGap = 12;
    static constexpr int kBottomGap = 16;

    FloatingButton(Icon icon, const QString& text, QWidget* parent);

    // The gap between the button's lower edge and the parent's.
    void setBottomGap(int gap);
    int bottomGap() const { return _bottomGap; }

    // Lets the list scroll its last row up above the button, which would otherwise cover the
    // ends of the rows beneath it for good.
    void leaveRoomBelow(QListView* list) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    int _bottomGap = kBottomGap;
};

}  // namespace velastra::ui
