#pragma once

// The Qt half's window, and what its files share.

#include "ui/peer.h"

#include <QDialog>
#include <QHash>
#include <QMargins>

#include <memory>
#include <optional>
#include <string_view>

QString QText(std::string_view utf8);
// The layout's font where it exists, else a sans-serif of like metrics.
QFont StoredFont(const TFont& stored);
// The program's icon, in every size a desktop may ask for, given to its
// windows once. Reading its six images takes some milliseconds, so the main
// window is given it after its first paint, and a box before it shows.
void GiveProgramIcon();

// The window: a QDialog, for its default button, with a fixed frame and only
// a close box. Every key pressed in it goes to the window's rules first.
class QtForm final : public QDialog, public TFormPeer {
public:
    QtForm(TForm& form, const TFormLayout& layout);

    void SetCaption(const std::string& caption) override;
    TRect Screen() const override;
    TRect Frame() const override;
    void MoveTo(int left, int top) override;
    void Show() override;
    void Hide() override;
    void Activate() override;
    TControl* FocusedControl() const override;
    void Finish() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm& form_;
    QHash<const QObject*, TControl*> controls_;
    // The window manager's frame, asked for before the first show; none
    // where it does not say (no manager, or no X window).
    mutable std::optional<QMargins> frame_;
    bool painted_ = false;
};

// A widget for one row of the layout table, its parent's already made.
std::unique_ptr<TPeer> MakeQtControl(TControl& control, const TLayoutItem& item, const TFormLayout& layout);
