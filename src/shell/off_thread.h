#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velastra {

// Runs `work` on a thread of its own while a "busy" dialog with `label` and no cancel button
// shows over `parent`'s window, which takes no input meanwhile but goes on handling its other
// events. Returns when the work has ended; an exception it threw is thrown again here.
void runOffThread(QWidget* parent, const QString& label, const std::function<void()>& work);

}  // namespace velastra
