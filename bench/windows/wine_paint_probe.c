/* An LD_PRELOAD probe for a program under Wine that tells when it puts painted
 * images into its windows on the screen. Wine's X11 driver links libX11 and
 * sends a window's painted surface with XShmPutImage (or XPutImage without
 * MIT-SHM); the probe interposes those, XCopyArea, and the calls that map
 * windows. A put counts only when its destination is a window this process
 * has mapped, so puts into pixmaps or into windows not yet shown do not
 * count. Every call goes on to libX11 unchanged.
 *
 * Wine flushes a window's surface in pieces (the frame and caption as the
 * window maps, the client area when the program next waits for messages), so
 * the first put is not yet the whole window: the launcher takes the end of
 * the first burst of puts as the first painted frame.
 *
 * Built for the host, not for Windows: bench/windows/startup.py compiles it.
 *
 *   PAINT_PROBE_FD=n    writes "put <seconds>.<nanoseconds> <width>x<height>\n"
 *                       of CLOCK_MONOTONIC to descriptor n at every put that
 *                       counts.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* libX11's types as far as the probe needs them. */
typedef struct _XDisplay Display;
typedef unsigned long XID;
typedef void* GC;
typedef struct _XImage XImage;

enum { kMaxWindows = 512 };

static XID mapped[kMaxWindows];
static int mappedCount;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static void* Next(const char* name) {
  void* next = dlsym(RTLD_NEXT, name);
  if (!next) {
    fprintf(stderr, "wine_paint_probe: %s not found\n", name);
    abort();
  }
  return next;
}

#define NEXT(name)                      \
  static __typeof__(&name) next_;       \
  if (!next_) {                         \
    void* found = Next(#name);          \
    __builtin_memcpy(&next_, &found, sizeof found); \
  }

static void RememberMapped(XID window) {
  pthread_mutex_lock(&lock);
  int known = 0;
  for (int i = 0; i < mappedCount; ++i) known |= mapped[i] == window;
  if (!known && mappedCount < kMaxWindows) mapped[mappedCount++] = window;
  pthread_mutex_unlock(&lock);
}

static int IsMapped(XID drawable) {
  pthread_mutex_lock(&lock);
  int found = 0;
  for (int i = 0; i < mappedCount; ++i) found |= mapped[i] == drawable;
  pthread_mutex_unlock(&lock);
  return found;
}

/* Before a put goes on: reports it when it goes into a shown window. Requests
 * reach the server in order, so a put after the map request lands on the
 * screen (no window manager holds the map back). */
static void Seen(XID drawable, unsigned width, unsigned height) {
  if (!IsMapped(drawable)) return;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  const char* fdText = getenv("PAINT_PROBE_FD");
  if (!fdText || !*fdText) return;
  char line[96];
  const int length = snprintf(line, sizeof line, "put %lld.%09ld %ux%u\n", (long long)t.tv_sec,
                              t.tv_nsec, width, height);
  /* A line this short reaches a pipe in one piece from any thread. */
  if (length > 0 && write(atoi(fdText), line, (size_t)length) < 0) perror("wine_paint_probe");
}

int XMapWindow(Display* display, XID window) {
  NEXT(XMapWindow);
  RememberMapped(window);
  return next_(display, window);
}

int XMapRaised(Display* display, XID window) {
  NEXT(XMapRaised);
  RememberMapped(window);
  return next_(display, window);
}

int XPutImage(Display* display, XID drawable, GC gc, XImage* image, int srcX, int srcY,
              int dstX, int dstY, unsigned width, unsigned height) {
  NEXT(XPutImage);
  Seen(drawable, width, height);
  return next_(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height);
}

int XShmPutImage(Display* display, XID drawable, GC gc, XImage* image, int srcX, int srcY,
                 int dstX, int dstY, unsigned width, unsigned height, int sendEvent) {
  NEXT(XShmPutImage);
  Seen(drawable, width, height);
  return next_(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
}

int XCopyArea(Display* display, XID source, XID drawable, GC gc, int srcX, int srcY,
              unsigned width, unsigned height, int dstX, int dstY) {
  NEXT(XCopyArea);
  Seen(drawable, width, height);
  return next_(display, source, drawable, gc, srcX, srcY, width, height, dstX, dstY);
}
