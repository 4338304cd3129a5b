// Asks every window on the X screen to close, as a window manager's close
// button does: a WM_DELETE_WINDOW message to each mapped top-level window
// that takes it. bench/compare_open.sh ends each timed program this way
// before any signal, so the program runs its own clean-up (its temporary
// folders). Under Xvfb without a window manager the top-level windows are
// the root's children; every window on that private screen belongs to the
// program being timed. Exit code 0 when a window was asked, 1 when none was.
//
//   xclose
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main()
{
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xclose: cannot open the display\n");
    return 2;
  }
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  int asked = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
        continue;
      Atom* list = nullptr;
      int n = 0;
      bool takesDelete = false;
      if (XGetWMProtocols(display, children[i], &list, &n)) {
        for (int k = 0; k < n; ++k)
          takesDelete = takesDelete || list[k] == deleteWindow;
        XFree(list);
      }
      if (!takesDelete)
        continue;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(deleteWindow);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      ++asked;
    }
    if (children)
      XFree(children);
  }
  XCloseDisplay(display);
  return asked > 0 ? 0 : 1;
}
