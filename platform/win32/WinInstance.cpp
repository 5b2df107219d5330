// The cross-process half of FindWindowW and SetForegroundWindow: a socket per user, display and
// class in the abstract namespace that a registered class listens on, and the one request it
// accepts. One instance per display, as Windows has one per desktop: a start on another display
// neither finds nor raises this one, and every name of one display (":1", ":1.0", "unix:1") is
// the same display. A process started with $TARVIMOND_INSTANCE_TAG takes names of that tag, apart
// from the program's, so that the tests' programs and a game on the display never meet.
//
// Abstract names can be taken by anybody, so both ends check that the other is the same user
// (SO_PEERCRED). A name squatted by another user only means that no instance is found.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinWindow.h"

namespace {

constexpr char kRaiseRequest[] = "raise";
constexpr size_t kRaiseLength = sizeof kRaiseRequest - 1;
constexpr size_t kMaxPending = 8;
constexpr DWORD kPendingLifetime = 1000;
constexpr int kAcceptsPerPoll = 8;

struct Pending {
    int fd;
    DWORD since;
};

struct Listener {
    std::u16string className;
    int fd;
    std::vector<Pending> pending;
};

std::vector<Listener> g_listeners;
std::optional<std::string> g_tag; // SetInstanceTag's, else the environment's; empty for the program

std::string InstanceTag()
{
    if (g_tag)
        return *g_tag;
    const char* tag = std::getenv("TARVIMOND_INSTANCE_TAG");
    return tag ? tag : "";
}

// X's "[protocol/][host]:number[.screen]" as the server it reaches, the way Xlib parses it: the
// screen dropped, and the local socket (no host, or "unix") under no host. "localhost:1" stays
// apart from ":1": it goes over TCP, which the local server :1 seldom listens on, and under SSH
// forwarding it is the proxy of a remote desktop. A name X cannot parse is kept as written.
std::string XDisplayKey(std::string_view written)
{
    constexpr auto npos = std::string_view::npos;
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == npos;
    };
    std::string_view protocol;
    std::string_view name = written;
    if (const size_t slash = name.rfind('/'); slash != npos) {
        protocol = name.substr(0, slash);
        name.remove_prefix(slash + 1);
    }
    const size_t colon = name.rfind(':');
    if (colon == npos)
        return std::string(written);
    const std::string_view host = name.substr(0, colon);
    const std::string_view rest = name.substr(colon + 1);
    const size_t dot = rest.find('.');
    std::string_view number = rest.substr(0, dot);
    if (!digits(number) || (dot != npos && !digits(rest.substr(dot + 1))))
        return std::string(written);
    number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
    const bool local = protocol == "unix" || host.empty() || host == "unix";
    return (local ? std::string() : std::string(host)) + ":" + std::string(number);
}

// The display the instance is one of: X's server, else Wayland's socket name.
std::string DisplayKey()
{
    if (const char* x = std::getenv("DISPLAY"); x && *x)
        return XDisplayKey(x);
    return winlayer::DisplayName();
}

// "\0tarvimond.<uid>.<display>.<class>", with "tarvimond-<tag>" in front for a tagged process;
// false when the name does not fit.
bool MakeAddress(const std::u16string& className, sockaddr_un* address, socklen_t* length)
{
    const std::string tag = InstanceTag();
    const std::string prefix = tag.empty() ? "tarvimond" : "tarvimond-" + tag;
    const std::string name =
        prefix + "." + std::to_string(geteuid()) + "." + DisplayKey() + "." + Utf16ToUtf8(className);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path + 1, name.data(), name.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

bool PeerIsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == geteuid();
}

int NewSocket() { return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// A connection to the instance that listens for the class, checked to belong to this user.
int ConnectToInstance(const std::u16string& className)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeAddress(className, &address, &length))
        return -1;
    const int fd = NewSocket();
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || !PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

void ClosePending(Listener& listener)
{
    for (const Pending& pending : listener.pending)
        close(pending.fd);
    listener.pending.clear();
}

void Accept(Listener& listener)
{
    for (int i = 0; i < kAcceptsPerPoll; ++i) {
        const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!PeerIsSameUser(fd) || listener.pending.size() >= kMaxPending) {
            close(fd);
            continue;
        }
        listener.pending.push_back(Pending{fd, GetTickCount()});
    }
}

// True when a pending connection delivered the raise request. Anything else is dropped unread.
bool ReadPending(Listener& listener)
{
    bool raise = false;
    const DWORD now = GetTickCount();
    std::erase_if(listener.pending, [&](const Pending& pending) {
        char buffer[16];
        const ssize_t size = recv(pending.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && now - pending.since < kPendingLifetime)
            return false;
        if (size == static_cast<ssize_t>(kRaiseLength) && std::memcmp(buffer, kRaiseRequest, kRaiseLength) == 0)
            raise = true;
        close(pending.fd);
        return true;
    });
    return raise;
}

} // namespace

namespace winlayer {

std::string DisplayName()
{
    const std::vector<std::string> named = NamedDisplays();
    return named.empty() ? std::string() : named.front();
}

void ListenForClass(const std::u16string& className)
{
    if (IsListeningForClass(className))
        return;
    sockaddr_un address;
    socklen_t length = 0;
    if (!MakeAddress(className, &address, &length))
        return;
    const int fd = NewSocket();
    if (fd < 0)
        return;
    // The name is taken when another instance (or anybody else) listens already.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    g_listeners.push_back(Listener{className, fd, {}});
}

void StopListeningForClass(const std::u16string& className)
{
    std::erase_if(g_listeners, [&](Listener& listener) {
        if (!SameName(listener.className, className))
            return false;
        ClosePending(listener);
        close(listener.fd);
        return true;
    });
}

bool IsListeningForClass(const std::u16string& className)
{
    for (const Listener& listener : g_listeners)
        if (SameName(listener.className, className))
            return true;
    return false;
}

bool ProbeInstance(const std::u16string& className)
{
    const int fd = ConnectToInstance(className);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool SendRaiseRequest(const std::u16string& className)
{
    const int fd = ConnectToInstance(className);
    if (fd < 0)
        return false;
    const bool sent =
        send(fd, kRaiseRequest, kRaiseLength, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(kRaiseLength);
    close(fd);
    return sent;
}

void PollInstanceRequests()
{
    std::vector<std::u16string> raised;
    for (Listener& listener : g_listeners) {
        Accept(listener);
        if (ReadPending(listener))
            raised.push_back(listener.className);
    }
    // Raising runs window code, which may register or unregister classes.
    for (const std::u16string& className : raised)
        RaiseWindowOfClass(className);
}

int InstanceWaitDescriptor() { return g_listeners.empty() ? -1 : g_listeners.front().fd; }

void ResetInstance()
{
    for (Listener& listener : g_listeners) {
        ClosePending(listener);
        close(listener.fd);
    }
    g_listeners.clear();
}

} // namespace winlayer

std::vector<std::string> NamedDisplays()
{
    std::vector<std::string> named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            named.emplace_back(value);
    return named;
}

void SetInstanceTag(std::string tag) { g_tag = std::move(tag); }
