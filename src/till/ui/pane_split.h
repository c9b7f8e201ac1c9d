#pragma once

#include <QWidget>

class QFrame;

namespace velastra {

// Two panes and a 1-pixel divider, placed by the width they are given: from kWideFrom on
// side by side (3 parts to 2), below it stacked, the second pane kNarrowSecondHeight high.
class PaneSplit final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 980;
    static constexpr int kNarrowSecondHeight = 360;

    PaneSplit(QWidget* first, QWidget* second, QWidget* parent = nullptr);

    bool isSideBySide() const { return width() >= kWideFrom; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* _first;
    QWidget* _second;
    QFrame* _divider;
};

}  // namespace velastra
