/*
 * Opens the default X display and adds the three test modes through XRandR to the primary output,
 * or to the first output when no primary is set. The connection stays open until the destructor,
 * because the server drops the modes along with it.
 */
#include "xvfb_modes_posix.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

namespace testsupport {

AddedModes::AddedModes() : display_(XOpenDisplay(nullptr)) {
  Display* display = static_cast<Display*>(display_);
  if (!display) return;
  Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  RROutput output = XRRGetOutputPrimary(display, root);
  if (!output && resources->noutput > 0) output = resources->outputs[0];
  struct Size {
    unsigned width, height, refresh;
  } sizes[] = {{1024, 768, 60}, {800, 600, 60}, {1024, 768, 75}};
  for (const Size& size : sizes) {
    XRRModeInfo info{};
    std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) + "_" +
                       std::to_string(size.refresh) + "_qor";
    info.width = size.width;
    info.height = size.height;
    info.hTotal = size.width;
    info.vTotal = size.height;
    // hTotal and vTotal equal the visible size, so the refresh rate is dotClock / (hTotal *
    // vTotal). For example, 1024 * 768 * 75 gives 58982400, which yields 75 Hz.
    info.dotClock = static_cast<unsigned long>(size.width) * size.height * size.refresh;
    info.name = name.data();
    info.nameLength = static_cast<unsigned>(name.size());
    RRMode mode = XRRCreateMode(display, root, &info);
    XRRAddOutputMode(display, output, mode);
  }
  XRRFreeScreenResources(resources);
  XSync(display, False);
}

AddedModes::~AddedModes() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace testsupport
