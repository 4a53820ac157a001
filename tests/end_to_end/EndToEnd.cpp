/*
 * Helpers for end-to-end tests of the game. An RGB Image has PNG and BMP file I/O, and pixel
 * queries clip a rectangle to the image and then count, average or locate the pixels that pass a
 * predicate. Project maps a camera-space point into the 800x600 window. A Screen finds windows on
 * the X server, grabs their pixels and fakes input through XTest, and each of its calls returns an
 * empty or zero result when there is no connection. A GameProcess forks the game in its folder and
 * keeps its exit status once reaped.
 */
#include "tests/end_to_end/EndToEnd.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

// Callers keep x and y inside the image; channels sit interleaved r, g, b at 3*(y*width+x) and are
// cast to 8 bits without clamping.
void Image::Set(int x, int y, Rgb c) {
    uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
    p[0] = uint8_t(c.r);
    p[1] = uint8_t(c.g);
    p[2] = uint8_t(c.b);
}

bool Image::SavePng(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by longjmp back here, which makes setjmp return nonzero and leaves ok
    // false; the cleanup below runs on both paths.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width_), png_uint_32(height_), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Each row is the packed 3*width bytes starting at y*width*3, matching the RGB layout
        // declared in the header.
        for (int y = 0; y < height_; ++y) png_write_row(png, &rgb_[size_t(y) * width_ * 3]);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

std::optional<Image> Image::LoadPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    // Asking for PNG_FORMAT_RGB makes libpng convert any source format to 3 bytes per pixel, the
    // layout rgb_ uses; a row stride of 0 means packed rows.
    png.format = PNG_FORMAT_RGB;
    Image image(int(png.width), int(png.height));
    if (!png_image_finish_read(&png, nullptr, image.rgb_.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::optional<Image> Image::LoadBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory; a missing file gives an empty buffer, which the size
    // check below rejects.
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reads a little-endian 32-bit field, the byte order of BMP headers.
    auto u32 = [&](size_t at) { return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24; };
    // Requires the 54 bytes of file and info headers, the BM signature and 24 bits per pixel at
    // offset 28.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || d[28] != 24) return std::nullopt;
    const int width = int(u32(18)), height = int(u32(22));
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, rounded up to 16.
    const size_t offset = u32(10), stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // A negative height (top-down rows) is rejected along with sizes over 10000 and pixel data
    // running past the end of the file.
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000 || offset + stride * height > d.size())
        return std::nullopt;
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stored bottom-up and each pixel as blue, green, red, so image row y comes
            // from file row height-1-y with its bytes swapped.
            const uint8_t* p = &d[offset + size_t(height - 1 - y) * stride + size_t(x) * 3];
            image.Set(x, y, {p[2], p[1], p[0]});
        }
    return image;
}

bool Near(Rgb c, Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

namespace {
// Limits a rectangle to the image; an area wholly outside it can end with x1 < x0, which the loops
// treat as empty.
Rect Clip(const Image& image, Rect a) {
    return {std::max(0, a.x0), std::max(0, a.y0), std::min(image.Width(), a.x1), std::min(image.Height(), a.y1)};
}
}  // namespace

int Count(const Image& image, Rect area, const Test& test) {
    const Rect a = Clip(image, area);
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) n += test(image.At(x, y)) ? 1 : 0;
    return n;
}

double Fraction(const Image& image, Rect area, const Test& test) {
    const Rect a = Clip(image, area);
    // Pixels in the clipped area, or 0.0 when it is empty, so nothing is divided by zero; a 10x10
    // area with 25 passing pixels gives 0.25.
    const int all = std::max(0, a.x1 - a.x0) * std::max(0, a.y1 - a.y0);
    return all ? double(Count(image, a, test)) / all : 0.0;
}

std::optional<Point> Centroid(const Image& image, Rect area, const Test& test, int minimum) {
    const Rect a = Clip(image, area);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            if (test(image.At(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    // minimum is raised to at least 1, so the division below never sees n = 0.
    if (n < std::max(1, minimum)) return std::nullopt;
    return Point{sx / n, sy / n};
}

int LeftmostX(const Image& image, Rect area, const Test& test) {
    const Rect a = Clip(image, area);
    // Columns form the outer loop, so the first passing pixel found lies in the smallest column.
    for (int x = a.x0; x < a.x1; ++x)
        for (int y = a.y0; y < a.y1; ++y)
            if (test(image.At(x, y))) return x;
    return -1;
}

Point Project(double x, double y, double z) {
    // Half of the pi/2.5 radian (72 degree) vertical view is 36 degrees, whose tangent, about
    // 0.7265, is the half height of the view at distance 1.
    const double halfHeight = std::tan(M_PI / 2.5 / 2.0);  // Irrlicht's default field of view
    const double aspect = 800.0 / 600.0;
    // Dividing by z gives the perspective, and dividing by the half extents maps the visible range
    // to -1..1, with the horizontal extent widened by the 4:3 aspect.
    const double ndcX = x / z / (halfHeight * aspect), ndcY = y / z / halfHeight;
    // Window y grows downward, hence the minus. Project(1, 0, 2) gives ndcX = 0.5/0.9687, about
    // 0.516, so x is about 606 and y is 300; a point on the axis lands at (400, 300).
    return {400.0 + ndcX * 400.0, 300.0 - ndcY * 300.0};
}

// --- the X server ---

#define DPY static_cast<Display*>(display_)

// Xvfb drops a new connection now and then when another client leaves at the same moment: a few tries.
Screen::Screen() {
    // XOpenDisplay(nullptr) connects to the server named by DISPLAY; display_ stays null when all
    // five attempts fail.
    for (int attempt = 0; attempt < 5 && !display_; ++attempt) {
        if (attempt) Sleep(std::chrono::milliseconds(20));
        display_ = XOpenDisplay(nullptr);
    }
}

Screen::~Screen() {
    if (display_) XCloseDisplay(DPY);
}

namespace {
std::string WindowTitle(Display* display, Window window) {
    std::string title;
    // The EWMH title is read first as UTF8_STRING, up to 1024 32-bit units; a window without one
    // falls back to WM_NAME through XFetchName.
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False), utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // With 8-bit data, count is the number of bytes, so the title is copied at its exact
        // length.
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

void Collect(Display* display, Window window, const std::string& title, std::vector<Window>& found) {
    XWindowAttributes attributes{};
    // A window is kept only when viewable and its title contains title; an empty title matches
    // every viewable window.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        WindowTitle(display, window).find(title) != std::string::npos)
        found.push_back(window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    // The walk is depth first with each window before its children, and XQueryTree lists children
    // from bottom to top of the stacking order.
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) Collect(display, children[i], title, found);
    if (children) XFree(children);
}

// A window that vanishes while we look at it is no reason to end the test program.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

unsigned long Screen::FindWindow(const std::string& title) {
    if (!display_) return 0;
    // The handler replaces Xlib's for the whole process and is not put back afterwards.
    XSetErrorHandler(IgnoreErrors);
    std::vector<Window> found;
    Collect(DPY, DefaultRootWindow(DPY), title, found);
    // Stacking order: the last one is the newest on top.
    return found.empty() ? 0 : found.back();
}

Image Screen::Grab(unsigned long window) {
    // A zero window, as FindWindow returns when nothing matched, gives an empty Image.
    if (!display_ || !window) return {};
    XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(DPY, window, &attributes)) return {};
    // Uses the window's own size, so the whole window is read from its origin.
    return Grab(window, {0, 0, attributes.width, attributes.height});
}

Image Screen::Grab(unsigned long window, Rect area) {
    // An empty or inverted rectangle gives an empty Image before any request reaches the server.
    if (!display_ || !window || area.x1 <= area.x0 || area.y1 <= area.y0) return {};
    XSetErrorHandler(IgnoreErrors);
    const int width = area.x1 - area.x0, height = area.y1 - area.y0;
    XImage* shot = XGetImage(DPY, window, area.x0, area.y0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!shot) return {};
    Image image(width, height);
    // Counts how far a channel mask must shift down to put its lowest set bit at bit 0: a red mask
    // of 0xff0000 gives 16.
    auto shift = [](unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++s;
        return s;
    };
    const int rs = shift(shot->red_mask), gs = shift(shot->green_mask), bs = shift(shot->blue_mask);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.Set(x, y, {int((p & shot->red_mask) >> rs), int((p & shot->green_mask) >> gs),
                             int((p & shot->blue_mask) >> bs)});
        }
    XDestroyImage(shot);
    return image;
}

void Screen::MovePointer(unsigned long window, int x, int y) {
    if (!display_) return;
    int rootX = x, rootY = y;
    Window child = 0;
    // XTest moves the pointer in root coordinates, so window coordinates are translated first; if
    // that fails, they are used unchanged.
    XTranslateCoordinates(DPY, window, DefaultRootWindow(DPY), x, y, &rootX, &rootY, &child);
    // Screen -1 means the pointer's current screen; XSync then waits until the server has handled
    // the event.
    XTestFakeMotionEvent(DPY, -1, rootX, rootY, CurrentTime);
    XSync(DPY, False);
}

void Screen::Button(int button, bool down) {
    if (!display_) return;
    XTestFakeButtonEvent(DPY, unsigned(button), down ? True : False, CurrentTime);
    XSync(DPY, False);
}

void Screen::Click(int button, std::chrono::milliseconds held) {
    Button(button, true);
    // Press and release are each synced to the server, so held is how long the button stays down
    // there.
    Sleep(held);
    Button(button, false);
}

void Screen::Key(const std::string& keysymName, std::chrono::milliseconds held) {
    if (!display_) return;
    // The key is named by a keysym such as Return or BackSpace and mapped to a keycode of the
    // current keyboard mapping.
    const KeyCode code = XKeysymToKeycode(DPY, XStringToKeysym(keysymName.c_str()));
    XTestFakeKeyEvent(DPY, code, True, CurrentTime);
    XSync(DPY, False);
    Sleep(held);
    XTestFakeKeyEvent(DPY, code, False, CurrentTime);
    XSync(DPY, False);
}

bool Screen::Close(unsigned long window) {
    if (!display_) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(DPY, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(DPY, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the window's owner; the result only says whether it
    // was sent, not whether the program closed the window.
    const bool sent = XSendEvent(DPY, window, False, NoEventMask, &event) != 0;
    XSync(DPY, False);
    return sent;
}

void Screen::Destroy(unsigned long window) {
    if (!display_) return;
    XDestroyWindow(DPY, window);
    // XSync makes the destruction take effect on the server before this returns.
    XSync(DPY, False);
}

#undef DPY

// --- the game's process ---

GameProcess::~GameProcess() {
    // Only a child not yet reaped by Running() is killed and waited for.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool GameProcess::Start(const std::string& gameDir, const std::vector<std::pair<std::string, std::string>>& env) {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // In the child, the log is truncated on each start and takes both stdout and stderr; if it
        // cannot be opened, output goes where the test's own goes.
        const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // Exit code 126 means the folder could not be entered, and 127 that the game could not be
        // executed; Running() records either as the status.
        if (chdir(gameDir.c_str()) != 0) _exit(126);
        // execl does not search PATH, so the game must be ./skarvel3d in gameDir.
        execl("./skarvel3d", "skarvel3d", static_cast<char*>(nullptr));
        _exit(127);
    }
    // true only means the fork worked; whether the exec did shows later in the exit status.
    return true;
}

bool GameProcess::Running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    // A non-blocking wait reaps the child once it has ended; the status is stored because a pid
    // can be reaped only once.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // exit(3) gives 3, and death by SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> GameProcess::WaitForExit(std::chrono::milliseconds limit) {
    // The wait's own result is dropped: status_ already shows whether the game ended within limit.
    WaitUntil([this] { return !Running(); }, limit);
    return status_;
}

std::string GameProcess::Log() const {
    // Reads the whole log as it is now; a missing file gives an empty string.
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Polls like kit::WaitUntil with the interval fixed at 40 ms; ready is tested before the deadline,
// so it runs at least once.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        Sleep(std::chrono::milliseconds(40));
    }
}

void Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace e2e
