// The GTK 3 side of the window layer, which the message boxes and the modal dialogs share: GTK
// brought up once per process, and the end of a modal run by SIGTERM or SIGINT. The program
// never includes this.
#pragma once

#include <functional>

namespace winlayer {

// GTK on the display, brought up on the first call that finds one; false when no display can be
// opened (a later call tries again). GTK is kept from switching the process to the user's locale,
// since the program formats and parses its numbers without one.
bool InitGtk();

// While one lives, SIGTERM and SIGINT no longer go to the handlers that were in place (SDL's,
// which turn them into WM_CLOSE for the message loop, or the default one, which would end the
// program without its exit status): they call end from GTK's main loop, which answers the box or
// dialog that is up with its last button, so that the program goes the way that answer takes.
// Once the outermost watch ends, the handlers are put back and, when a signal came, the main
// window is sent WM_CLOSE and every later box and dialog is answered at once: the program is on
// its way out. Watches nest; a signal ends them all.
class ModalSignalWatch {
public:
    explicit ModalSignalWatch(std::function<void()> end);
    ~ModalSignalWatch();
    ModalSignalWatch(const ModalSignalWatch&) = delete;
    ModalSignalWatch& operator=(const ModalSignalWatch&) = delete;

private:
    std::function<void()> m_end;
};

// Whether SIGTERM or SIGINT came while a box or dialog of this process was up.
bool EndingOnSignal();
// Forgets that a signal came (for tests).
void ResetModalSignals();

} // namespace winlayer
