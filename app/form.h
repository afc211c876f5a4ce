#pragma once

#include <QDialog>

// The base of the program's window: a fixed frame with only a close box, a
// default button (hence QDialog), no close on Escape, and the keyboard of the
// keypad: arrows move among the controls of one parent in tab order, and a
// button's accelerator letter works without Alt while the focus is on a
// button or a group box.
class TForm : public QDialog {
public:
    explicit TForm(QWidget* parent = nullptr);

protected:
    // Called once the stored layout has created every control.
    void FinishLoading();

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool moveAmongSiblings(QWidget* from, bool forward);
    bool clickAccelerator(const QString& typed);

    bool shown_ = false;
};
