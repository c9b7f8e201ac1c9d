#pragma once

#include "ui/screen.h"

namespace velastra {

// An empty screen with a module's title, standing in for a module not built yet.
class PlaceholderScreen final : public ui::Screen {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);
};

}  // namespace velastra
