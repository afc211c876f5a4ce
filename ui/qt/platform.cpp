#include "ui/qt/platform.h"

#include "base/posix/library.h"
#include "ui/application.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The protocol through which Qt asks the compositor to draw the frame.
constexpr const char* kServerFrames = "zxdg_decoration_manager_v1";

void noteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, kServerFrames) == 0)
        *static_cast<bool*>(data) = true;
}

void noteGlobalGone(void*, wl_registry*, uint32_t) {}

// The Wayland client library, loaded only for the question below: a start
// under X needs none of it.
struct WaylandClient {
    decltype(&wl_display_connect) connect = nullptr;
    decltype(&wl_display_roundtrip) roundtrip = nullptr;
    decltype(&wl_display_disconnect) disconnect = nullptr;
    decltype(&wl_proxy_marshal_flags) marshalFlags = nullptr;
    decltype(&wl_proxy_get_version) version = nullptr;
    decltype(&wl_proxy_add_listener) addListener = nullptr;
    decltype(&wl_proxy_destroy) destroy = nullptr;
    const wl_interface* registryInterface = nullptr;

    bool Load()
    {
        void* lib = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
        return lib && TakeSymbol(lib, "wl_display_connect", connect) &&
            TakeSymbol(lib, "wl_display_roundtrip", roundtrip) && TakeSymbol(lib, "wl_display_disconnect", disconnect) &&
            TakeSymbol(lib, "wl_proxy_marshal_flags", marshalFlags) && TakeSymbol(lib, "wl_proxy_get_version", version) &&
            TakeSymbol(lib, "wl_proxy_add_listener", addListener) && TakeSymbol(lib, "wl_proxy_destroy", destroy) &&
            TakeSymbol(lib, "wl_registry_interface", registryInterface);
    }
};

// True when there is a compositor and it draws no frames.
bool compositorLeavesFramesToClients()
{
    WaylandClient wl;
    if (!wl.Load())
        return false;
    wl_display* display = wl.connect(nullptr);
    if (!display)
        return false;
    bool frames = false;
    static constexpr wl_registry_listener listener{noteGlobal, noteGlobalGone};
    auto* asProxy = reinterpret_cast<wl_proxy*>(display);
    wl_proxy* registry =
        wl.marshalFlags(asProxy, WL_DISPLAY_GET_REGISTRY, wl.registryInterface, wl.version(asProxy), 0, nullptr);
    wl.addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&listener)), &frames);
    const bool answered = wl.roundtrip(display) >= 0;
    wl.destroy(registry);
    wl.disconnect(display);
    return answered && !frames;
}

// A message of Qt's, held while the start may still fail.
struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};

bool watching = false;
std::vector<Held> held;
QString cause;

void watch(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const bool platform = context.category && std::strncmp(context.category, "qt.qpa", 6) == 0;
    // Returning from a fatal message would let Qt abort, so the program ends here, without running
    // destructors.
    if (type == QtFatalMsg) {
        // Qt names the plugin that failed, and why, in a warning before this.
        QString why = cause.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0) : cause;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            why = QStringLiteral("no display: neither WAYLAND_DISPLAY nor DISPLAY is set");
        TApplication::ReportStartupFailure(
            Exception("Cannot open a window: " + why.toStdString() + " (no Qt platform plugin could start)"));
        std::_Exit(1);
    }
    // The first platform warning is kept as the cause; later ones are only held.
    if (platform && type == QtWarningMsg && cause.isEmpty())
        cause = text;
    // The category is copied, as the context is only good during the call.
    held.push_back({type, context.category, text});
}

void choosePlatform()
{
    // Both displays are needed: xcb connects through DISPLAY, and the compositor is asked through
    // WAYLAND_DISPLAY.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    if (compositorLeavesFramesToClients())
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

} // namespace

QtPlatformStart::QtPlatformStart()
{
    choosePlatform();
    watching = true;
    qInstallMessageHandler(watch);
}

void QtPlatformStart::Done()
{
    // A second call, such as the destructor's, does nothing.
    if (!std::exchange(watching, false))
        return;
    // Comes before the replay, or watch() would hold the messages again.
    qInstallMessageHandler(nullptr);
    for (const Held& h : std::exchange(held, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.isEmpty() ? nullptr : h.category.constData());
        qt_message_output(h.type, context, h.text);
    }
}

QtPlatformStart::~QtPlatformStart()
{
    Done();
}
