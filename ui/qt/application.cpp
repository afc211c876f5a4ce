// The Qt half of the application: QApplication, the program's icon, the
// event loop, the message boxes, the hold on input while a tone plays, and the
// quit signals (SIGTERM, SIGINT, SIGHUP) and the session manager's end of
// session, which end the program at once.

#include "ui/application.h"

#include "ui/peer.h"
#include "ui/qt/accessible.h"
#include "ui/qt/inputhold.h"
#include "ui/qt/peers.h"
#include "ui/qt/platform.h"
#include "ui/qt/widget.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

void GiveProgramIcon()
{
    static bool given = false;
    if (std::exchange(given, true))
        return;
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pelorin-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

namespace {

int signalPipe[2] = {-1, -1};

// Only wakes the event loop; the quit itself happens there.
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

// The session manager's "die", which reaches the application as a Quit event.
class QtApplication final : public QApplication {
public:
    using QApplication::QApplication;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Quit && Application) {
            Application->Terminate();
            return true;
        }
        return QApplication::event(e);
    }
};

class QtToolkit final : public TToolkit {
public:
    QtToolkit(int& argc, char** argv) : qt_(argc, argv)
    {
        start_.Done();
        // Lets the desktop match the window to its menu entry and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.pelorin.Pelorin"));
        InstallAccessibleInterfaces();
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
            quitSignal_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
            QObject::connect(quitSignal_.get(), &QSocketNotifier::activated, &qt_, [] {
                char byte;
                [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
                Application->Terminate();
            });
            struct sigaction sa {};
            sa.sa_handler = onQuitSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            for (const int sig : {SIGTERM, SIGINT, SIGHUP})
                sigaction(sig, &sa, nullptr);
        }
    }

    ~QtToolkit() override
    {
        for (const int sig : {SIGTERM, SIGINT, SIGHUP})
            std::signal(sig, SIG_DFL);
        quitSignal_.reset();
        for (int& fd : signalPipe)
            if (fd >= 0)
                ::close(std::exchange(fd, -1));
    }

    std::unique_ptr<TFormPeer> MakeForm(TForm& form, const TFormLayout& layout) override
    {
        return std::make_unique<QtForm>(form, layout);
    }

    std::unique_ptr<TPeer> MakeControl(TControl& control, const TLayoutItem& item, const TFormLayout& layout) override
    {
        return MakeQtControl(control, item, layout);
    }

    void SetTitle(const std::string& title) override
    {
        // No display name: Qt would add it to every window title, the
        // start-up report's "Anwendungsfehler" among them.
        QCoreApplication::setApplicationName(QString::fromStdString(title));
    }

    void RunLoop() override
    {
        holdInput();
        QApplication::exec();
    }

    void QuitLoop() override { QCoreApplication::exit(0); }

    void Later(std::function<void()> job) override { QTimer::singleShot(0, &context_, std::move(job)); }

    void ShowBox(const TForm* owner, const std::string& caption, const std::string& text) override
    {
        QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : Widget(owner);
        GiveProgramIcon();
        QMessageBox box(QMessageBox::Critical, QText(caption), QText(text), QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("ErrorBox"));
        // A screen reader reads the message when the box appears; it names the icon.
        if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
            icon->setAccessibleName(QStringLiteral("Error"));
        box.exec();
    }

    void DismissBoxes() override
    {
        // A message box waiting for OK would hold the end forever.
        while (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->reject();
            if (QApplication::activeModalWidget() == box)
                break;
        }
    }

    void WaitOnce(std::chrono::milliseconds most) override
    {
        holdInput();
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(most, &loop, &QEventLoop::quit);
        loop.exec();
        loop_ = nullptr;
    }

    void Wake() override
    {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                if (loop_)
                    loop_->quit();
            },
            Qt::QueuedConnection);
    }

private:
    void holdInput()
    {
        if (!hold_)
            hold_ = std::make_unique<TInputHold>(Application->Gate());
    }

    QtPlatformStart start_;
    QtApplication qt_;
    std::unique_ptr<TInputHold> hold_; // made once the gate is there
    QObject context_;
    QEventLoop* loop_ = nullptr;
    std::unique_ptr<QSocketNotifier> quitSignal_;
};

} // namespace

std::unique_ptr<TToolkit> MakeToolkit(int& argc, char** argv)
{
    return std::make_unique<QtToolkit>(argc, argv);
}
