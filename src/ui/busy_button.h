#pragma once

#include <QPushButton>
#include <QVariantAnimation>

namespace velastra::ui {

// A filled button that, while busy, is disabled and shows a small spinning progress ring
// in place of its text.
class BusyButton final : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    bool _busy = false;
    QVariantAnimation _spin;
};

}  // namespace velastra::ui
