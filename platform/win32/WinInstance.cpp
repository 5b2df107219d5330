// The cross-process half of FindWindowW and SetForegroundWindow: a socket per user, display and
// class in the abstract namespace that a registered class listens on, and the one request it
// accepts. One instance per display, as Windows has one per desktop: a start on another display
// neither finds nor raises this one.
//
// Abstract names can be taken by anybody, so both ends check that the other is the same user
// (SO_PEERCRED). A name squatted by another user only means that no instance is found.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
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
std::string g_tag; // empty for the program

// "\0tarvimond.<uid>.<display>.<class>", with "tarvimond-<tag>" in front for a tagged process;
// false when the name does not fit.
bool MakeAddress(const std::u16string& className, sockaddr_un* address, socklen_t* length)
{
    const std::string prefix = g_tag.empty() ? "tarvimond" : "tarvimond-" + g_tag;
    const std::string name =
        prefix + "." + std::to_string(geteuid()) + "." + winlayer::DisplayName() + "." + Utf16ToUtf8(className);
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
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return {};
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

void SetInstanceTag(std::string tag) { g_tag = std::move(tag); }
