#pragma once

#include <QFrame>

#include <functional>

#include "ui/icons.h"

namespace velastra {

// A bordered card 230 wide with a large icon above its centred title. A click anywhere on
// it, or Enter or Space while it has the focus, runs its action.
class ModuleCard final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 230;

    ModuleCard(ui::Icon icon, const QString& title, std::function<void()> action,
               QWidget* parent = nullptr);

    QString title() const { return _title; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString _title;
    std::function<void()> _action;
};

}  // namespace velastra
