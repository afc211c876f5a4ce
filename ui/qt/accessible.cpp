#include "ui/qt/accessible.h"

#include <QAccessibleWidget>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>

namespace {

class DefaultButton final : public QAccessibleWidget {
public:
    explicit DefaultButton(QPushButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.defaultButton = true;
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            if (button()->isEnabled())
                button()->animateClick();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction())
            return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
        return {};
    }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

// The error box, which Qt's own interface never calls modal. A reader reads
// its title, then its message from the text beside the icon.
class ErrorBox final : public QAccessibleWidget {
public:
    explicit ErrorBox(QMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = widget()->isModal();
        return s;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QMessageBox"))
        if (auto* box = qobject_cast<QMessageBox*>(object))
            return new ErrorBox(box);
    if (className == QLatin1String("QPushButton"))
        if (auto* b = qobject_cast<QPushButton*>(object); b && b->isDefault())
            return new DefaultButton(b);
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces()
{
    QAccessible::installFactory(factory);
}

void BecameDefault(QPushButton* button)
{
    // Qt made the button's interface when the button was made, before it was
    // the default one: it is made again, by the factory above, when next asked for.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}
