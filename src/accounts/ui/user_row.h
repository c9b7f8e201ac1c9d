#pragma once

#include <QFrame>

#include "store/value.h"

class QToolButton;

namespace velastra {

namespace ui {
class SwitchButton;
}

// One account in the user management list: an icon for whether it may sign in, the name
// and username, the role's label, the on/off switch named "Activo", the "Resetar senha" button
// and the "Editar" button that edits the name and role, each with its name beside its icon.
class UserRow final : public QFrame {
    Q_OBJECT
public:
    // `self` marks the signed-in user's own row, whose switch is disabled. A `viewOnly` row
    // (a user this till may not manage) has its switch and reset disabled, the user's own
    // reset aside, and "Ver" in the place of "Editar".
    UserRow(const store::Record& user, bool self, bool viewOnly = false, QWidget* parent = nullptr);

    QString userId() const { return _userId; }
    ui::SwitchButton* switchButton() const { return _switch; }
    QToolButton* resetButton() const { return _reset; }
    QToolButton* editButton() const { return _edit; }

signals:
    void switchPressed();
    void resetPressed();
    void editPressed();

private:
    QString _userId;
    ui::SwitchButton* _switch;
    QToolButton* _reset;
    QToolButton* _edit;
};

}  // namespace velastra
