#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QStandardPaths>

#include <iostream>

#include "cloud/cloud.h"
#include "common/box_names.h"
#include "store/box_store.h"
#include "store/store_error.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velastra");

    try {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        velastra::store::BoxStore::initialize(home.toStdString());
        for (const char* name : velastra::boxes::kStartupOrder) {
            velastra::store::BoxStore::open(name);
        }
        velastra::Cloud::init();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        QMessageBox::critical(nullptr, "Velastra", QString::fromStdString(error.what()));
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle("Velastra");
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
