/*
 * Tells a shop that has lost its users from a new one, finds the file those users were last kept
 * in, and shows a screen that offers to restore a daily copy. The screen is handed both paths when
 * it is made and looks up neither itself. Its button runs the restore, and only a restore that
 * succeeded leads on to signing in; after any other answer the screen stays, so the button can be
 * tried again.
 */
#include "users_lost_screen.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

#include "backup/backup_folder.h"
#include "backup_actions.h"
#include "common/box_names.h"
#include "routes.h"
#include "store/format.h"
#include "ui/centered_column.h"
#include "ui/screen_stack.h"
#include "common/shop.h"

namespace velastra {

bool usersLost(const Shop& shop) {
    if (!shop.box(boxes::kUsers)->isEmpty()) {
        return false;
    }
    // With no users and these four empty too, the shop counts as new and the answer is false; a
    // single sale is enough for true.
    for (const char* name : {boxes::kProducts, boxes::kSales, boxes::kStockLog, boxes::kExpenses}) {
        if (!shop.box(name)->isEmpty()) {
            return true;
        }
    }
    return false;
}

QString keptUsersFile(const QString& dataDirectory) {
    const QString box = QLatin1String(boxes::kUsers) + QLatin1String(store::format::kBoxSuffix);
    // QDir::Time puts the latest modified file first, so the stamp in a file's name does not
    // decide which is newest.
    const QFileInfoList kept =
        QDir(dataDirectory)
            .entryInfoList({box + QStringLiteral(".cut-*"), box + QStringLiteral(".unreadable-*")},
                           QDir::Files, QDir::Time);
    return backup::shownPath(kept.isEmpty() ? dataDirectory + QLatin1Char('/') + box
                                            : kept.constFirst().absoluteFilePath());
}

UsersLostScreen::UsersLostScreen(Shop& shop, QString keptFile, QString latestCopy, ModuleServices services,
                                 QWidget* parent)
    : ui::Screen(QStringLiteral("Velastra"), parent),
      _shop(shop),
      _latestCopy(std::move(latestCopy)),
      _services(std::move(services)),
      _button(new QPushButton(QStringLiteral("Restaurar a última cópia diária"))) {
    auto* area = new ui::CenteredColumn(520, this);
    auto* heading = new QLabel(QStringLiteral("Os utilizadores não puderam ser lidos."));
    heading->setObjectName(QStringLiteral("headline"));
    heading->setWordWrap(true);
    auto* kept = new QLabel(QStringLiteral("O ficheiro dos utilizadores foi guardado em ") +
                            keptFile + QLatin1Char('.'));
    kept->setWordWrap(true);
    kept->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Reads the member, because the parameter was already moved from in the initializer list.
    auto* offer =
        new QLabel(QStringLiteral("Restaure a última cópia diária (") +
                   QFileInfo(_latestCopy).fileName() + QStringLiteral(") para voltar a entrar."));
    offer->setWordWrap(true);
    QVBoxLayout* column = area->column();
    column->addWidget(heading);
    column->addWidget(kept);
    column->addWidget(offer);
    column->addSpacing(8);
    column->addWidget(_button);
    body()->addWidget(area);
    connect(_button, &QPushButton::clicked, this, &UsersLostScreen::_restore);
}

void UsersLostScreen::_restore() {
    const RestoreAnswer answer = restoreWithConfirmation(_shop, this, _latestCopy);
    // The message and the outcome are judged separately: an answer with neither changes nothing on
    // screen.
    if (!answer.message.isEmpty()) {
        std::cerr << "Restore refused: " << answer.message.toStdString() << '\n';
        _toast(answer.message);
    }
    if (answer.restored) {
        // Comes last, as this screen is among those replaced.
        stack()->replaceAll(makeSignIn(_shop, _services));
    }
}

}  // namespace velastra
