#pragma once

#include <QWidget>

class QVBoxLayout;

namespace velastra::ui {

// A column centred across the available width and never wider than `maxWidth`, starting
// at the top, with the page's standard padding.
class CenteredColumn final : public QWidget {
    Q_OBJECT
public:
    explicit CenteredColumn(int maxWidth, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return _column; }

private:
    QVBoxLayout* _column;
};

}  // namespace velastra::ui
