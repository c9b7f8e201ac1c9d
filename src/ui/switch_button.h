#pragma once

#include <QAbstractButton>

namespace velastra::ui {

// An on/off control drawn as a switch; each press flips it.
class SwitchButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velastra::ui
