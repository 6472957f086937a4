#include "platform/mpris/HandOver.h"

#include <dbus/dbus.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/mpris/MprisUri.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longer waits are no start-up anybody waits for: a caller that says so is not believed.
constexpr int64_t kLongestWaitUs = 60'000'000;

struct ConnectionClose {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A connection of its own, closed again: a caller that becomes the player opens the one it keeps.
Connection sessionBus() {
    DBusError error;
    dbus_error_init(&error);
    Connection bus(dbus_bus_get_private(DBUS_BUS_SESSION, &error));
    dbus_error_free(&error);
    // A bus that goes away must not end the caller, which libdbus would do by default.
    if (bus) dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    return bus;
}

// Sends message and waits for its answer until deadline; nothing once it has passed or for an
// error answer.
Message callBefore(DBusConnection* bus, DBusMessage* message, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(
        bus, message, static_cast<int>(left.count()), &error));
    dbus_error_free(&error);
    return reply;
}

std::optional<std::string> nameOwner(DBusConnection* bus, Clock::time_point deadline) {
    Message ask(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetNameOwner"));
    const char* name = handOverPlayerName;
    if (!ask || !dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return std::nullopt;
    const Message reply = callBefore(bus, ask.get(), deadline);
    const char* owner = nullptr;
    if (!reply ||
        !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID)) {
        return std::nullopt;
    }
    return std::string(owner);
}

std::string uriForArgument(const std::string& file) {
    if (file.rfind("file://", 0) == 0 || file.rfind("smb://", 0) == 0) return file;
    if (isUncPath(file)) return uriForPath(file);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return uriForPath(error ? file : absolute.string());
}

// The call Open(as uris, x sentAtUs, x waitUs) -> b taken. The URIs are percent-encoded ASCII,
// so every file name is valid D-Bus text whatever its bytes.
Message openCall(const std::string& owner, const std::vector<std::string>& files, int64_t sentAtUs,
                 std::chrono::milliseconds wait) {
    Message call(
        dbus_message_new_method_call(owner.c_str(), handOverObjectPath, handOverInterface, "Open"));
    if (!call) return nullptr;
    DBusMessageIter arguments, uris;
    dbus_message_iter_init_append(call.get(), &arguments);
    if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "s", &uris)) return nullptr;
    for (const std::string& file : files) {
        const std::string uri = uriForArgument(file);
        const char* text = uri.c_str();
        if (!dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &text)) {
            dbus_message_iter_abandon_container(&arguments, &uris);
            return nullptr;
        }
    }
    const dbus_int64_t sent = sentAtUs;
    const dbus_int64_t waitUs = std::chrono::microseconds(wait).count();
    if (!dbus_message_iter_close_container(&arguments, &uris) ||
        !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT64, &sent) ||
        !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT64, &waitUs)) {
        return nullptr;
    }
    return call;
}

}  // namespace

int64_t handOverClockUs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

bool handOverStillWanted(int64_t sentAtUs, int64_t waitUs, int64_t nowUs) {
    if (waitUs < 0 || waitUs > kLongestWaitUs) return false;
    // Sent by this machine's clock, so never after now; such a time is no real hand-over.
    if (sentAtUs > nowUs) return false;
    return nowUs - sentAtUs <= waitUs;
}

bool handOverToRunningPlayer(const std::vector<std::string>& files,
                             std::chrono::milliseconds wait) {
    const int64_t sentAtUs = handOverClockUs();
    const Clock::time_point waited = Clock::now() + wait;
    const Connection bus = sessionBus();
    if (!bus) return false;
    // The owner's unique name: the player that owns the name now, not one that takes it later.
    const std::optional<std::string> owner = nameOwner(bus.get(), waited);
    if (!owner) return false;
    const Message call = openCall(*owner, files, sentAtUs, wait);
    if (!call) return false;
    const Message reply = callBefore(bus.get(), call.get(), waited + handOverAnswerGrace);
    dbus_bool_t taken = FALSE;
    return reply &&
           dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &taken,
                                 DBUS_TYPE_INVALID) &&
           taken;
}
