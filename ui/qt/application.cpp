// The Qt half of the application object: QApplication, the program's icon,
// the message boxes, and the quit signals (SIGTERM, SIGINT, SIGHUP) and the
// session manager's end of session, which end the program at once.

#include "ui/application.h"

#include "ui/qt/accessible.h"
#include "ui/qt/inputhold.h"
#include "ui/qt/widget.h"
#include "ui/tonewait.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Only wakes the event loop; the quit itself happens there.
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// The backstop for an error that reached Qt's dispatch past our own edge, and
// the session manager's "die", which reaches the application as a Quit event.
class QtApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            Application->ShowException(e);
        }
        return false;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Quit && Application && Application->InHandler()) {
            Application->Terminate();
            return true;
        }
        return QApplication::event(e);
    }
};

} // namespace

struct TApplication::Native {
    QtApplication qt;
    TInputHold hold;
    std::unique_ptr<QSocketNotifier> quitSignal;
    Native(int& argc, char** argv) : qt(argc, argv) {}
};

namespace {
TInputHold* theHold = nullptr;
}

TInputHold& InputHold()
{
    return *theHold;
}

TApplication::TApplication(int& argc, char** argv) : native_(std::make_unique<Native>(argc, argv))
{
    Application = this;
    theHold = &native_->hold;
    toneWait_ = std::make_unique<TToneWait>();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pelorin-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelorin.Pelorin"));
    InstallAccessibleInterfaces();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        native_->quitSignal = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(native_->quitSignal.get(), &QSocketNotifier::activated, &native_->qt, [this] {
            char byte;
            [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
            Terminate();
        });
        struct sigaction sa {};
        sa.sa_handler = onQuitSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (const int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaction(sig, &sa, nullptr);
    }
}

TApplication::~TApplication()
{
    mainForm_.reset();
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    native_->quitSignal.reset();
    for (int& fd : signalPipe)
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    toneWait_.reset();
    theHold = nullptr;
    Application = nullptr;
}

void TApplication::SetTitle(const std::string& title)
{
    title_ = title;
    QCoreApplication::setApplicationName(QString::fromStdString(title));
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(title));
}

int TApplication::Run()
{
    if (!mainForm_ || terminated_)
        return 0;
    mainForm_->Show();
    QApplication::exec();
    return 0;
}

void TApplication::handlerDone()
{
    native_->hold.HandlerDone();
}

void TApplication::quitLoop()
{
    native_->hold.Drop();
    QCoreApplication::exit(0);
}

void TApplication::dismissBoxes()
{
    // A message box waiting for OK would hold the end forever.
    while (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (box == Widget(mainForm_.get()))
            break;
        box->reject();
        if (QApplication::activeModalWidget() == box)
            break;
    }
}

void TApplication::showErrorBox(const std::string& text)
{
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : Widget(mainForm_.get());
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_), QString::fromLocal8Bit(text.c_str()),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // A screen reader reads the message when the box appears, and names its icon.
    box.setAccessibleDescription(box.text());
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(QStringLiteral("Error"));
    box.exec();
}

void TApplication::restoreFocus(TControl* control)
{
    if (QWidget* w = Widget(control)) {
        // With no window manager nobody gives the window back its activation.
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }
}

void TApplication::showStartupBox(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"), QString::fromLocal8Bit(text.c_str()),
                    QMessageBox::Ok);
    box.exec();
}
