#pragma once

#include <QLabel>

namespace velastra::sync {

class SyncController;

// The one line that tells a linked till's link: hidden while unlinked.
class ServerStatusLine final : public QLabel {
    Q_OBJECT

public:
    explicit ServerStatusLine(SyncController& controller, QWidget* parent = nullptr);

private:
    void show(const QString& text);
};

}  // namespace velastra::sync
