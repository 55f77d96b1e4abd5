/*
 * Queries and changes the screen mode through XRandR on the display named by DISPLAY. Each call
 * opens its own connection, closed by the unique_ptr's deleter, so it sees changes made meanwhile.
 * PrimaryOutput picks the output whose modes are listed or changed, and ModeInfo turns that
 * output's mode ids into sizes. ChangeResolution changes only the width and height of the output's
 * current CRTC; position and rotation are kept. X errors raised by the change are ignored for the
 * span of the change.
 */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>

#include "machine.h"

// XRandR on the display the program shows its window on (DISPLAY), each call
// with a connection of its own, so that it sees changes made meanwhile.
namespace setting {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// XOpenDisplay(nullptr) reads DISPLAY; on failure the pointer is null, and unique_ptr never calls
// the deleter on null.
DisplayConnection Connect() { return DisplayConnection(XOpenDisplay(nullptr)); }

// The primary output, or the first connected one.
RROutput PrimaryOutput(Display* display, XRRScreenResources* resources) {
  // Gives 0 when no output is marked primary, which leads to the search for a connected one.
  RROutput primary = XRRGetOutputPrimary(display, DefaultRootWindow(display));
  if (primary) return primary;
  for (int i = 0; i < resources->noutput; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    bool connected = info && info->connection == RR_Connected;
    if (info) XRRFreeOutputInfo(info);
    if (connected) return resources->outputs[i];
  }
  // With no connected output the first is used; with no outputs at all, 0.
  return resources->noutput > 0 ? resources->outputs[0] : 0;
}

// A refused change must not end the program: X errors of the change are
// ignored (the handler is the process's, so it is put back at once).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// An output lists only mode ids; the sizes live in the screen resources' mode table, searched
// linearly by id.
const XRRModeInfo* ModeInfo(XRRScreenResources* resources, RRMode id) {
  for (int i = 0; i < resources->nmode; ++i) {
    if (resources->modes[i].id == id) return &resources->modes[i];
  }
  return nullptr;
}

}  // namespace

Resolution CurrentResolution() {
  DisplayConnection display = Connect();
  // {0, 0} stands for "no display" to the caller.
  if (!display) return {0, 0};
  int screen = DefaultScreen(display.get());
  return {DisplayWidth(display.get(), screen), DisplayHeight(display.get(), screen)};
}

std::vector<Resolution> DisplayModes() {
  std::vector<Resolution> modes;
  DisplayConnection display = Connect();
  if (!display) return modes;
  XRRScreenResources* resources = XRRGetScreenResources(display.get(), DefaultRootWindow(display.get()));
  if (!resources) return modes;
  if (XRROutputInfo* output = XRRGetOutputInfo(display.get(), resources, PrimaryOutput(display.get(), resources))) {
    for (int i = 0; i < output->nmode; ++i) {
      const XRRModeInfo* mode = ModeInfo(resources, output->modes[i]);
      if (!mode) continue;
      Resolution size{static_cast<int>(mode->width), static_cast<int>(mode->height)};
      // One size can appear as several modes, for example at different refresh rates; only its
      // first appearance is kept.
      if (std::find(modes.begin(), modes.end(), size) == modes.end()) modes.push_back(size);
    }
    XRRFreeOutputInfo(output);
  }
  XRRFreeScreenResources(resources);
  return modes;
}

void ChangeResolution(int width, int height) {
  DisplayConnection display = Connect();
  if (!display) return;
  Window root = DefaultRootWindow(display.get());
  XRRScreenResources* resources = XRRGetScreenResources(display.get(), root);
  if (!resources) return;
  RROutput output_id = PrimaryOutput(display.get(), resources);
  XRROutputInfo* output = XRRGetOutputInfo(display.get(), resources, output_id);
  // An output that is not driving a CRTC has crtc 0, and then nothing is changed.
  XRRCrtcInfo* crtc = output && output->crtc ? XRRGetCrtcInfo(display.get(), resources, output->crtc) : nullptr;
  RRMode chosen = 0;
  // The loop stops at the first mode of exactly the asked size.
  for (int i = 0; output && i < output->nmode && !chosen; ++i) {
    const XRRModeInfo* mode = ModeInfo(resources, output->modes[i]);
    if (mode && static_cast<int>(mode->width) == width && static_cast<int>(mode->height) == height) chosen = mode->id;
  }
  if (crtc && chosen) {
    // Syncing first makes errors from earlier requests reach the previous handler, not
    // IgnoreXError.
    XSync(display.get(), False);
    XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
    // The screen grows first when the new mode is larger, and shrinks after.
    int screen = DefaultScreen(display.get());
    int mm_width = DisplayWidthMM(display.get(), screen), mm_height = DisplayHeightMM(display.get(), screen);
    int old_width = DisplayWidth(display.get(), screen), old_height = DisplayHeight(display.get(), screen);
    // Example: going from 1920x1080 to 1600x1200, the screen first becomes 1920x1200, so that the
    // CRTC fits before and after the change.
    if (width > old_width || height > old_height) {
      XRRSetScreenSize(display.get(), root, std::max(width, old_width), std::max(height, old_height), mm_width,
                       mm_height);
    }
    Status status = XRRSetCrtcConfig(display.get(), resources, output->crtc, CurrentTime, crtc->x, crtc->y, chosen,
                                     crtc->rotation, &output_id, 1);
    if (status == RRSetConfigSuccess) {
      // The physical size scales with the pixels: 520 mm at 1920 px becomes 520*1280/1920 = 346 mm
      // at 1280 px. The max(1, ...) keeps it positive and avoids a zero divisor.
      XRRSetScreenSize(display.get(), root, width, height, std::max(1, mm_width * width / std::max(old_width, 1)),
                       std::max(1, mm_height * height / std::max(old_height, 1)));
    }
    // Syncing before restoring makes the errors of these requests arrive while IgnoreXError is
    // still installed.
    XSync(display.get(), False);
    XSetErrorHandler(previous);
  }
  if (crtc) XRRFreeCrtcInfo(crtc);
  if (output) XRRFreeOutputInfo(output);
  XRRFreeScreenResources(resources);
}

}  // namespace setting
