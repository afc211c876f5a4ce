/*
 * Runs Qt around one main window and turns errors and termination signals into ordinary events.
 * Construction sets up a socket pair, through which a signal handler passes a byte to the event
 * loop, where the open dialog is dismissed and the window closed. Handlers run through Dispatch,
 * which shows what they throw and counts nesting in depth_; closes held meanwhile are queued once
 * the count is back at zero. Exceptions that reach notify instead are shown in the same box.
 */
#include "app/application.h"

#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

TApplication* Application = nullptr;

namespace {

int signalPipe[2] = {-1, -1};

// Only wakes the event loop; the quit itself happens there.
void onQuitSignal(int)
{
    const char byte = 1;
    // write may be called from a signal handler, where most Qt and library calls may not. The
    // result is dropped because the handler could do nothing with it.
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

const char* classNameOf(const std::exception& error)
{
    // Classes outside the Exception family report the plain name: a std::runtime_error gives
    // "Exception".
    if (const auto* e = dynamic_cast<const Exception*>(&error))
        return e->ClassName();
    return "Exception";
}

} // namespace

// The backstop for an error that reached Qt's dispatch past our own edge.
class TApplication::QtApplication final : public QApplication {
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
};

TApplication::TApplication(int& argc, char** argv) : qt_(std::make_unique<QtApplication>(argc, argv))
{
    Application = this;
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pelorin-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelorin.Pelorin"));
    // If no pair can be made, no handler is installed and the signals keep their previous effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        quitSignal_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(quitSignal_.get(), &QSocketNotifier::activated, qt_.get(), [this] {
            char byte;
            // One byte is taken per activation; a second signal leaves its byte readable, so the
            // notifier fires again.
            [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
            // A message box waiting for OK would hold the end forever: dismiss it.
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                box->reject();
            if (mainForm_)
                mainForm_->close();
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
    // The window goes while Application and qt_ still exist. The default signal actions come back
    // before the descriptors close, so onQuitSignal cannot write to a closed one, and the notifier
    // goes before the descriptor it watches.
    mainForm_.reset();
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
    quitSignal_.reset();
    for (int& fd : signalPipe)
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    Application = nullptr;
}

void TApplication::SetTitle(const QString& title)
{
    title_ = title;
    QCoreApplication::setApplicationName(title);
    QGuiApplication::setApplicationDisplayName(title);
}

int TApplication::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->show();
    QApplication::exec();
    return 0;
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    // A handler that runs an event loop can be entered again: depth_ goes 1, 2, 1, 0, and only the
    // outermost return releases the closes. The error box opens before the count drops, so
    // InHandler is still true while it shows.
    ++depth_;
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    if (--depth_ == 0) {
        // The list is emptied before the walk, a window deleted meanwhile reads as null, and the
        // close is queued so that it runs from the event loop, not inside this call.
        for (const QPointer<QWidget>& window : std::exchange(heldCloses_, {}))
            if (window)
                QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }
}

void TApplication::HoldClose(QWidget* window)
{
    heldCloses_.emplace_back(window);
}

QString TApplication::BoxText(const QString& message)
{
    if (message.isEmpty() || message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

void TApplication::ShowException(const std::exception& error)
{
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : mainForm_.get();
    QMessageBox box(QMessageBox::Critical, title_, BoxText(QString::fromLocal8Bit(error.what())), QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void TApplication::ReportStartupFailure(const std::exception& error)
{
    // Both values go in through one arg call, so a "%1" inside the message is left as it is.
    const QString text =
        QStringLiteral("%1: %2").arg(QString::fromLatin1(classNameOf(error)), QString::fromLocal8Bit(error.what()));
    std::fprintf(stderr, "Anwendungsfehler: %s\n", text.toLocal8Bit().constData());
    // Flushed before the box blocks, so the line is out while the box waits.
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"), text, QMessageBox::Ok);
    box.exec();
}
