#pragma once

#include <QDir>
#include <QString>

#include <functional>

#include "common/shop.h"
#include "ui/main_window.h"
#include "ui/screen.h"

class QDialog;

namespace velastra::showcase {

// The window on show and the folder its pictures go to, with the gestures of a person who
// moves through the screens. Pictures are numbered in the order they are taken.
class Showcase {
public:
    Showcase(Shop& shop, ui::MainWindow& window, const QDir& out)
        : _shop(shop), _window(window), _out(out) {}

    Shop& shop() const { return _shop; }
    ui::MainWindow& window() const { return _window; }
    const QDir& out() const { return _out; }

    // The screen that the user sees: the top of the stack, or what the root shows.
    ui::Screen* screen() const;
    template <typename T>
    T* visible() const {
        return qobject_cast<T*>(screen());
    }

    // Saves what `widget` (the whole window unless given) shows as "<n>-<name>.png".
    void save(const QString& name, QWidget* widget = nullptr);
    // Clicks whatever `open` clicks, saves the modal dialog that opens once `fill` has filled
    // it, and dismisses it without its confirm button, so that nothing is changed.
    void saveDialog(const QString& name, const std::function<void()>& open,
                    const std::function<void(QDialog*)>& fill = {});
    // Turns each page of the PDF `file` in the output folder into "<n>-<name>-<page>.png".
    void savePdfPages(const QString& name, const QString& file);

    // Signs out when someone is signed in, then signs `username` in on the sign-in screen;
    // an empty name only signs out.
    void signInAs(const QString& username);
    // From the home screen: opens the module card `title`.
    void openCard(const QString& title);
    // Goes back until the home screen (or the sign-in screen) shows.
    void backToStart();
    // Lets queued work run for `ms` milliseconds, so that what was asked for is drawn.
    static void settle(int ms = 150);

private:
    Shop& _shop;
    QString nextName(const QString& name);

    ui::MainWindow& _window;
    QDir _out;
    int _taken = 0;
};

}  // namespace velastra::showcase
