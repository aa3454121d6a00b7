/* An LD_PRELOAD probe that tells when a program's window is first on the
 * screen and when the program first puts an image into it: the MapNotify
 * event of its window, and the moment Qt's xcb backing store hands the first
 * painted frame to the X server.
 *
 * It interposes the calls that put pixels into a drawable (MIT-SHM put image,
 * core put image, copy area), the calls that create and map windows, and the
 * calls that read events. A put counts only when its destination is a window
 * the program created and has mapped, so images put into pixmaps (cursors,
 * icons, a backing store's own pixmap) or into a window not yet on the screen
 * do not count; a MapNotify counts when it names a window of the program.
 * Every call goes on to libxcb unchanged.
 *
 *   PAINT_PROBE_FD=n     writes "map <seconds>.<nanoseconds>\n" of
 *                        CLOCK_MONOTONIC to file descriptor n when the first
 *                        MapNotify of a window of the program is read, and
 *                        "frame <seconds>.<nanoseconds>\n" at the first put
 *                        that counts; closes n after both.
 *   PAINT_PROBE_STOP=1   after that put, flushes it to the server and stops
 *                        the program with SIGSTOP, for a screenshot of
 *                        exactly the first frame.
 *   PAINT_PROBE_EXIT=1   after that put, flushes it and ends the program
 *                        (_exit), so that a profiler's figures end at the
 *                        first frame.
 *   PAINT_PROBE_LOG=path appends one line per interposed call (time, call,
 *                        drawable, size, "own" for a window of the program)
 *                        for inspection.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

enum { kMaxWindows = 256 };

static _Atomic uint32_t windows[kMaxWindows];
static atomic_bool mapped[kMaxWindows];
static atomic_int windowCount;
static atomic_flag reportedFrame = ATOMIC_FLAG_INIT;
static atomic_flag reportedMap = ATOMIC_FLAG_INIT;
static atomic_int reports;

static void Now(struct timespec* t) { clock_gettime(CLOCK_MONOTONIC, t); }

static void Log(const struct timespec* t, const char* call, uint32_t drawable, int width,
                int height, int own) {
  const char* path = getenv("PAINT_PROBE_LOG");
  if (!path || !*path) return;
  FILE* log = fopen(path, "a");
  if (!log) return;
  fprintf(log, "%lld.%09ld %s drawable=0x%x %dx%d%s\n", (long long)t->tv_sec, t->tv_nsec, call,
          drawable, width, height, own ? " own" : "");
  fclose(log);
}

static void RememberWindow(uint32_t window) {
  const int slot = atomic_fetch_add(&windowCount, 1);
  if (slot < kMaxWindows) atomic_store(&windows[slot], window);
}

static int FindWindow(uint32_t drawable) {
  int count = atomic_load(&windowCount);
  if (count > kMaxWindows) count = kMaxWindows;
  for (int i = 0; i < count; ++i)
    if (atomic_load(&windows[i]) == drawable) return i;
  return -1;
}

static void MarkMapped(uint32_t window) {
  const int slot = FindWindow(window);
  if (slot >= 0) atomic_store(&mapped[slot], true);
}

/* Requests reach the server in order, so a put after the map request of a
 * window (with no window manager to hold the map back) lands on the screen. */
static int IsMappedWindow(uint32_t drawable) {
  const int slot = FindWindow(drawable);
  return slot >= 0 && atomic_load(&mapped[slot]);
}

/* Writes one line the first time `flag` is passed; says whether it was the
 * first. A line this short reaches a pipe in one piece from any thread. */
static int Report(atomic_flag* flag, const char* what, const struct timespec* t) {
  if (atomic_flag_test_and_set(flag)) return 0;
  const char* fdText = getenv("PAINT_PROBE_FD");
  if (!fdText || !*fdText) return 1;
  const int fd = atoi(fdText);
  char line[64];
  const int length =
      snprintf(line, sizeof line, "%s %lld.%09ld\n", what, (long long)t->tv_sec, t->tv_nsec);
  if (length > 0 && write(fd, line, (size_t)length) < 0) perror("paint_probe: write");
  if (atomic_fetch_add(&reports, 1) == 1) close(fd);
  return 1;
}

/* Called before a put goes on; says whether it is the first frame. */
static int Seen(const char* call, uint32_t drawable, int width, int height) {
  struct timespec t;
  Now(&t);
  const int counted = IsMappedWindow(drawable);
  const int first = counted && Report(&reportedFrame, "frame", &t);
  Log(&t, call, drawable, width, height, counted);
  return first;
}

/* Called after the first frame went on: with PAINT_PROBE_STOP set, the frame
 * is sent to the server and the program stops itself, so that a screenshot
 * shows exactly that frame; with PAINT_PROBE_EXIT, it ends. */
static void AfterFirst(xcb_connection_t* c) {
  const char* stop = getenv("PAINT_PROBE_STOP");
  const char* end = getenv("PAINT_PROBE_EXIT");
  if (stop && *stop) {
    xcb_flush(c);
    raise(SIGSTOP);
  }
  if (end && *end) {
    xcb_flush(c);
    _exit(0);
  }
}

/* The definition of `name` that the probe stands in front of. Qt loads its xcb
 * backend with dlopen, so libxcb-shm (and maybe libxcb) lie outside the global
 * scope that RTLD_NEXT searches; then the library is asked by its name. */
static void* Next(const char* name, const char* library) {
  void* next = dlsym(RTLD_NEXT, name);
  if (!next) {
    void* handle = dlopen(library, RTLD_LAZY);
    if (handle) next = dlsym(handle, name);
  }
  if (!next) {
    fprintf(stderr, "paint_probe: %s not found\n", name);
    abort();
  }
  return next;
}

/* The next definition of `name`: dlsym gives an object pointer, copied into a
 * function pointer as POSIX allows. */
#define NEXT_IN(name, library)            \
  static __typeof__(&name) next_;         \
  if (!next_) {                           \
    void* found = Next(#name, library);   \
    memcpy(&next_, &found, sizeof found); \
  }
#define NEXT(name) NEXT_IN(name, "libxcb.so.1")
#define NEXT_SHM(name) NEXT_IN(name, "libxcb-shm.so.0")

/* --- windows ------------------------------------------------------------ */

xcb_void_cookie_t xcb_create_window(xcb_connection_t* c, uint8_t depth, xcb_window_t wid,
                                    xcb_window_t parent, int16_t x, int16_t y, uint16_t width,
                                    uint16_t height, uint16_t border_width, uint16_t _class,
                                    xcb_visualid_t visual, uint32_t value_mask,
                                    const void* value_list) {
  NEXT(xcb_create_window);
  RememberWindow(wid);
  return next_(c, depth, wid, parent, x, y, width, height, border_width, _class, visual, value_mask,
               value_list);
}

xcb_void_cookie_t xcb_create_window_checked(xcb_connection_t* c, uint8_t depth, xcb_window_t wid,
                                            xcb_window_t parent, int16_t x, int16_t y,
                                            uint16_t width, uint16_t height, uint16_t border_width,
                                            uint16_t _class, xcb_visualid_t visual,
                                            uint32_t value_mask, const void* value_list) {
  NEXT(xcb_create_window_checked);
  RememberWindow(wid);
  return next_(c, depth, wid, parent, x, y, width, height, border_width, _class, visual, value_mask,
               value_list);
}

xcb_void_cookie_t xcb_create_window_aux(xcb_connection_t* c, uint8_t depth, xcb_window_t wid,
                                        xcb_window_t parent, int16_t x, int16_t y, uint16_t width,
                                        uint16_t height, uint16_t border_width, uint16_t _class,
                                        xcb_visualid_t visual, uint32_t value_mask,
                                        const xcb_create_window_value_list_t* value_list) {
  NEXT(xcb_create_window_aux);
  RememberWindow(wid);
  return next_(c, depth, wid, parent, x, y, width, height, border_width, _class, visual, value_mask,
               value_list);
}

xcb_void_cookie_t xcb_create_window_aux_checked(xcb_connection_t* c, uint8_t depth,
                                                xcb_window_t wid, xcb_window_t parent, int16_t x,
                                                int16_t y, uint16_t width, uint16_t height,
                                                uint16_t border_width, uint16_t _class,
                                                xcb_visualid_t visual, uint32_t value_mask,
                                                const xcb_create_window_value_list_t* value_list) {
  NEXT(xcb_create_window_aux_checked);
  RememberWindow(wid);
  return next_(c, depth, wid, parent, x, y, width, height, border_width, _class, visual, value_mask,
               value_list);
}

xcb_void_cookie_t xcb_map_window(xcb_connection_t* c, xcb_window_t window) {
  NEXT(xcb_map_window);
  MarkMapped(window);
  struct timespec t;
  Now(&t);
  Log(&t, "xcb_map_window", window, 0, 0, FindWindow(window) >= 0);
  return next_(c, window);
}

xcb_void_cookie_t xcb_map_window_checked(xcb_connection_t* c, xcb_window_t window) {
  NEXT(xcb_map_window_checked);
  MarkMapped(window);
  struct timespec t;
  Now(&t);
  Log(&t, "xcb_map_window_checked", window, 0, 0, FindWindow(window) >= 0);
  return next_(c, window);
}

/* --- putting pixels ----------------------------------------------------- */

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                    uint16_t total_width, uint16_t total_height, uint16_t src_x,
                                    uint16_t src_y, uint16_t src_width, uint16_t src_height,
                                    int16_t dst_x, int16_t dst_y, uint8_t depth, uint8_t format,
                                    uint8_t send_event, xcb_shm_seg_t shmseg, uint32_t offset) {
  NEXT_SHM(xcb_shm_put_image);
  const int first = Seen("xcb_shm_put_image", drawable, src_width, src_height);
  const xcb_void_cookie_t cookie =
      next_(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height, dst_x,
            dst_y, depth, format, send_event, shmseg, offset);
  if (first) AfterFirst(c);
  return cookie;
}

xcb_void_cookie_t xcb_shm_put_image_checked(xcb_connection_t* c, xcb_drawable_t drawable,
                                            xcb_gcontext_t gc, uint16_t total_width,
                                            uint16_t total_height, uint16_t src_x, uint16_t src_y,
                                            uint16_t src_width, uint16_t src_height, int16_t dst_x,
                                            int16_t dst_y, uint8_t depth, uint8_t format,
                                            uint8_t send_event, xcb_shm_seg_t shmseg,
                                            uint32_t offset) {
  NEXT_SHM(xcb_shm_put_image_checked);
  const int first = Seen("xcb_shm_put_image_checked", drawable, src_width, src_height);
  const xcb_void_cookie_t cookie =
      next_(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height, dst_x,
            dst_y, depth, format, send_event, shmseg, offset);
  if (first) AfterFirst(c);
  return cookie;
}

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable,
                                xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t dst_x,
                                int16_t dst_y, uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                const uint8_t* data) {
  NEXT(xcb_put_image);
  const int first = Seen("xcb_put_image", drawable, width, height);
  const xcb_void_cookie_t cookie =
      next_(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
  if (first) AfterFirst(c);
  return cookie;
}

xcb_void_cookie_t xcb_put_image_checked(xcb_connection_t* c, uint8_t format,
                                        xcb_drawable_t drawable, xcb_gcontext_t gc, uint16_t width,
                                        uint16_t height, int16_t dst_x, int16_t dst_y,
                                        uint8_t left_pad, uint8_t depth, uint32_t data_len,
                                        const uint8_t* data) {
  NEXT(xcb_put_image_checked);
  const int first = Seen("xcb_put_image_checked", drawable, width, height);
  const xcb_void_cookie_t cookie =
      next_(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
  if (first) AfterFirst(c);
  return cookie;
}

xcb_void_cookie_t xcb_copy_area(xcb_connection_t* c, xcb_drawable_t src_drawable,
                                xcb_drawable_t dst_drawable, xcb_gcontext_t gc, int16_t src_x,
                                int16_t src_y, int16_t dst_x, int16_t dst_y, uint16_t width,
                                uint16_t height) {
  NEXT(xcb_copy_area);
  const int first = Seen("xcb_copy_area", dst_drawable, width, height);
  const xcb_void_cookie_t cookie =
      next_(c, src_drawable, dst_drawable, gc, src_x, src_y, dst_x, dst_y, width, height);
  if (first) AfterFirst(c);
  return cookie;
}

xcb_void_cookie_t xcb_copy_area_checked(xcb_connection_t* c, xcb_drawable_t src_drawable,
                                        xcb_drawable_t dst_drawable, xcb_gcontext_t gc,
                                        int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y,
                                        uint16_t width, uint16_t height) {
  NEXT(xcb_copy_area_checked);
  const int first = Seen("xcb_copy_area_checked", dst_drawable, width, height);
  const xcb_void_cookie_t cookie =
      next_(c, src_drawable, dst_drawable, gc, src_x, src_y, dst_x, dst_y, width, height);
  if (first) AfterFirst(c);
  return cookie;
}

/* --- reading events ----------------------------------------------------- */

static xcb_generic_event_t* Read(xcb_generic_event_t* event) {
  if (event && (event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
    const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
    struct timespec t;
    Now(&t);
    const int own = FindWindow(map->window) >= 0;
    Log(&t, "MapNotify", map->window, 0, 0, own);
    if (own) Report(&reportedMap, "map", &t);
  }
  return event;
}

xcb_generic_event_t* xcb_wait_for_event(xcb_connection_t* c) {
  NEXT(xcb_wait_for_event);
  return Read(next_(c));
}

xcb_generic_event_t* xcb_poll_for_event(xcb_connection_t* c) {
  NEXT(xcb_poll_for_event);
  return Read(next_(c));
}

xcb_generic_event_t* xcb_poll_for_queued_event(xcb_connection_t* c) {
  NEXT(xcb_poll_for_queued_event);
  return Read(next_(c));
}
