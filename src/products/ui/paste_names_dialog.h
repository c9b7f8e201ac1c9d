#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace velastra {

// "Colar lista de nomes (um por linha)": one multi-line field, 520 wide and 8 to 20 lines
// tall, empty at first with an example as its hint. Only "Importar" answers yes.
class PasteNamesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit PasteNamesDialog(QWidget* parent);

    QString text() const;
    QPlainTextEdit* editor() const { return _editor; }

private:
    QPlainTextEdit* _editor;
};

}  // namespace velastra
