#pragma once

#include <QString>

namespace velastra::ui {
class MainWindow;
}

namespace velastra::backup {
class DailyCopy;
}

namespace velastra {

class Shop;

// Starts today's automatic copy of the shop's boxes, unless it exists, once the window is
// up, and each new day's at midnight while the program stays open. A failure is one console
// line and one message in the window's message bar; start-up goes on either way. Returns the
// daily copy, owned by the window; isRunning() says whether today's was due.
backup::DailyCopy* startDailyCopy(ui::MainWindow& window, Shop& shop);

}  // namespace velastra
