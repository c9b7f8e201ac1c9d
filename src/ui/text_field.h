#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace velastra::ui {

// A text field with its label above it. The line edit carries the label as its accessible
// name, which is how assistive tools (and tests) find it. A hidden field shows each
// character as "•".
class TextField final : public QWidget {
    Q_OBJECT
public:
    enum class Echo { Shown, Hidden };

    explicit TextField(const QString& label, Echo echo = Echo::Shown, QWidget* parent = nullptr);

    QLineEdit* edit() const { return _edit; }
    QString text() const;

private:
    QLabel* _label;
    QLineEdit* _edit;
};

}  // namespace velastra::ui
