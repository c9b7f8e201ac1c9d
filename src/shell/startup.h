#pragma once

#include <QString>

#include <memory>

#include "modules.h"
#include "store/record_box.h"

class QApplication;

namespace velastra::ui {
class MainWindow;
}

namespace velastra {

class Shop;

// The per-user application-support directory; throws StoreError when the platform has none.
QString applicationSupportDirectory();

// Opens the shop's box. A box file holding a value whose type cannot be read is moved aside
// in the shop's directory as "<name>.box.unreadable-<local time>" (nothing is ever deleted)
// and the box is opened empty. Any other failure, and any failure of that recovery, is
// thrown unchanged.
std::shared_ptr<store::RecordBox> _openBoxSafe(Shop& shop, const char* name);

// Opens the shop's six boxes one after another in their start-up order, completes the stock
// changes of a sale or void that was cut short, and starts the cloud mirror. Throws the
// failure that stops start-up.
void openStore(Shop& shop);

// Starts noting the few facts of every movement and sale that the movements and reports
// screens order and sum, on other threads once the first screen is up: years of records are
// then not read again when those screens open.
void gatherFactsInBackground(Shop& shop);

// Writes the failure that stopped start-up to the console and, where someone can see it,
// shows it in an error dialog: a Windows desktop program has no visible console.
void reportStartupFailure(const QString& error, bool interactive);

// Whether the platform shows windows to a person. On the offscreen and minimal platforms
// nobody could answer a dialog.
bool isInteractivePlatform();

// Makes the C library hand large buffers back to the system as soon as they are freed. The
// lists a screen builds over years of records (keys, dates, figures) are tens of megabytes
// and live only while it is open; by default the library grows its heap for them after the
// first and keeps that memory for good.
void returnLargeBuffersWhenFreed();

// The application's window: the root decision as its first screen, and the lock that covers
// it when the signed-in user leaves the till.
std::unique_ptr<ui::MainWindow> makeMainWindow(Shop& shop, const ModuleServices& services);

// The whole program after the application object exists: fonts, theme, the store, then the
// window with the root decision. Returns the exit status.
int runApplication(QApplication& app);

}  // namespace velastra
