// xdotool, ImageMagick's import and xclip do what the user would; the close
// request is the WM_DELETE_WINDOW message a window manager sends.
#include "tests/app/Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#ifndef OMBREL_PROGRAM
#error "the build passes OMBREL_PROGRAM, the path of ombrel"
#endif

// Runs the program under test as a child process and works its windows from outside, through shell
// commands and direct Xlib calls. A TOmbrel starts the process, FindWindow polls until a title
// shows up, and the id it returns is what the free functions click, photograph, measure or close.
// Those functions keep no state between calls: each runs its own command or opens its own X
// connection. Failures come back as zero, false or empty results, except that the TOmbrel
// constructor throws.
TShellResult Shell(const std::string &command) {
    TShellResult result;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.Out.append(buffer, got);
    int status = pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TColor TShot::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return clBlack;
    // Rows lie one after another, three bytes to a pixel: with a width of 492, x 20 and y 2 start
    // at byte (2 * 492 + 20) * 3 = 3012.
    const unsigned char *p = &Rgb[(std::size_t(y) * Width + x) * 3];
    return RGB(p[0], p[1], p[2]);
}

TOmbrel::TOmbrel(const std::vector<std::string> &args, const std::vector<std::string> &env) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/ombrel-stderr-XXXXXX";
    int errFd = mkstemp(pattern);
    if (errFd < 0)
        throw std::runtime_error("cannot make a file for standard error");
    ErrFile = pattern;
    std::vector<std::string> argv = {OMBREL_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into argv's strings, so argv must not change between here and execv.
    std::vector<char *> argp;
    for (std::string &a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    Pid = fork();
    if (Pid < 0)
        throw std::runtime_error("fork failed");
    if (Pid == 0) {
        // putenv keeps the pointer instead of copying, so the strings must live until execv. This
        // runs after the fork, which leaves the test's own environment as it was.
        for (std::string &e : envCopy)
            putenv(e.data());
        int nullFd = open("/dev/null", O_RDWR);
        dup2(nullFd, 0);
        dup2(nullFd, 1);
        dup2(errFd, 2);
        execv(argp[0], argp.data());
        // Reached when execv fails. _exit skips the exit handlers and buffered output that the
        // child inherited from the test process.
        _exit(127);
    }
    close(errFd);
}

TOmbrel::~TOmbrel() {
    if (!Ended && Pid > 0) {
        kill(Pid, SIGTERM);
        // WaitForExit also returns -1 for a child that SIGTERM ended, so Ended decides whether it
        // still runs. A reaped child's pid may belong to another process and must not get SIGKILL.
        if (WaitForExit(5) == -1 && !Ended) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    std::remove(ErrFile.c_str());
}

unsigned long TOmbrel::FindWindow(const std::string &title, double seconds) const {
    std::string pattern; // xdotool takes a regular expression
    for (char c : title) {
        if (std::string_view("()[]{}.*+?^$|\\").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        TShellResult found =
            Shell("xdotool search --onlyvisible --name '^" + pattern + "$' 2>/dev/null");
        // Of several matches the first id counts. Empty output parses as 0, which is no window's
        // id.
        unsigned long id = std::strtoul(found.Out.c_str(), nullptr, 10);
        if (id != 0)
            return id;
        Wait(0.05);
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

int TOmbrel::WaitForExit(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A child can be reaped once, so Ended and ExitStatus keep the result and later calls return
    // it without waiting.
    while (!Ended) {
        int status = 0;
        pid_t done = waitpid(Pid, &status, WNOHANG);
        if (done == Pid) {
            Ended = true;
            ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        // Tested after waitpid, so a wait of 0 seconds still looks once; Running depends on that.
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ExitStatus;
}

bool TOmbrel::Running() {
    WaitForExit(0);
    return !Ended;
}

std::string TOmbrel::Errors() const {
    std::ifstream file(ErrFile);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TShot Screenshot(unsigned long window) {
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(
        popen(("import -window " + std::to_string(window) + " -depth 8 ppm:- 2>/dev/null").c_str(),
              "r"),
        pclose);
    TShot shot;
    int maxValue = 0;
    // The header holds the size and the largest channel value; 255 means one byte per channel,
    // which Pixel expects.
    if (pipe == nullptr ||
        std::fscanf(pipe.get(), "P6 %d %d %d", &shot.Width, &shot.Height, &maxValue) != 3 ||
        maxValue != 255)
        return TShot{};
    // Exactly one whitespace byte ends the header. A space in the scanf format would also swallow
    // first pixels whose bytes happen to be 10 or 32.
    std::fgetc(pipe.get());
    shot.Rgb.resize(std::size_t(shot.Width) * shot.Height * 3);
    if (std::fread(shot.Rgb.data(), 1, shot.Rgb.size(), pipe.get()) != shot.Rgb.size())
        return TShot{};
    return shot;
}

void WindowSize(unsigned long window, int &width, int &height) {
    TShellResult r = Shell("xdotool getwindowgeometry --shell " + std::to_string(window));
    width = height = 0;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0)
            width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0)
            height = std::atoi(line.c_str() + 7);
    }
}

void Click(unsigned long window, int x, int y) {
    Shell("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
          std::to_string(y) + " click 1");
}

namespace {

std::vector<unsigned long> VisibleWindows() {
    std::istringstream ids(Shell("xdotool search --onlyvisible --name '' 2>/dev/null").Out);
    std::vector<unsigned long> found;
    for (unsigned long id = 0; ids >> id;)
        found.push_back(id);
    return found;
}

} // namespace

unsigned long ClickAndAwaitWindow(unsigned long window, int x, int y, double seconds) {
    // Listed before the click, so that a window already open is not taken for the new one.
    const std::vector<unsigned long> before = VisibleWindows();
    Click(window, x, y);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        for (unsigned long id : VisibleWindows())
            if (std::find(before.begin(), before.end(), id) == before.end()) {
                Wait(0.1); // drawn
                return id;
            }
        Wait(0.05);
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

// The string goes to the shell unquoted, so spaces separate the chords: "ctrl+a ctrl+c" is two key
// presses.
void Keys(const std::string &keys) { Shell("xdotool key --delay 30 " + keys); }

std::string CopyAll(unsigned long window, int x, int y) {
    Shell("xclip -selection clipboard -i /dev/null >/dev/null 2>&1"); // no stale text
    Click(window, x, y);
    Keys("ctrl+a ctrl+c");
    Wait(0.2);
    // The text comes from the program that owns the selection; the timeout keeps one that does not
    // answer from blocking the test.
    return Shell("timeout 5 xclip -o -selection clipboard 2>/dev/null").Out;
}

namespace {

// A connection for one question, closed again when it goes.
struct TConnection {
    Display *X = XOpenDisplay(nullptr);
    ~TConnection() {
        if (X != nullptr)
            XCloseDisplay(X);
    }
};

// The items of a 32-bit property (CARDINAL, ATOM or WINDOW), as longs.
std::vector<unsigned long> Property(Display *x, Window window, const char *name, Atom type) {
    Atom kind = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    // Xlib hands over 32-bit items as C longs, even where a long has 64 bits, hence the cast
    // below. The length of 4096 counts items of this format; any beyond it are left out.
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 4096, False, type, &kind,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        auto *longs = reinterpret_cast<unsigned long *>(data);
        items.assign(longs, longs + count);
    }
    if (data != nullptr)
        XFree(data);
    return items;
}

} // namespace

TFramePlace FramePlace(unsigned long window) {
    TConnection c;
    TFramePlace place;
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    // A window manager may put the window inside a frame, which makes the attributes' position
    // relative to that frame; translating the corner gives root coordinates.
    if (c.X == nullptr || XGetWindowAttributes(c.X, window, &attributes) == 0 ||
        !XTranslateCoordinates(c.X, window, DefaultRootWindow(c.X), 0, 0, &x, &y, &child))
        return place;
    const std::vector<unsigned long> frame =
        Property(c.X, window, "_NET_FRAME_EXTENTS", XA_CARDINAL); // left, right, top, bottom
    place.Framed = frame.size() == 4;
    const auto side = [&](int i) { return place.Framed ? int(frame[i]) : 0; };
    // A client area at 105,130 of 492 by 400 with extents 5, 5, 25, 5 gives a place at 100,105 of
    // 502 by 430.
    place.Left = x - side(0);
    place.Top = y - side(2);
    place.Width = attributes.width + side(0) + side(1);
    place.Height = attributes.height + side(2) + side(3);
    return place;
}

void ScreenSize(int &width, int &height) {
    TConnection c;
    width = c.X != nullptr ? DisplayWidth(c.X, DefaultScreen(c.X)) : 0;
    height = c.X != nullptr ? DisplayHeight(c.X, DefaultScreen(c.X)) : 0;
}

bool KeptAbove(unsigned long window) {
    TConnection c;
    if (c.X == nullptr)
        return false;
    const Atom above = XInternAtom(c.X, "_NET_WM_STATE_ABOVE", False);
    for (unsigned long state : Property(c.X, window, "_NET_WM_STATE", XA_ATOM))
        if (state == above)
            return true;
    return false;
}

// Bottom window first, as the window manager publishes it; empty without a display or the
// property.
std::vector<unsigned long> StackingOrder() {
    TConnection c;
    if (c.X == nullptr)
        return {};
    return Property(c.X, DefaultRootWindow(c.X), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

int XServerConnections(pid_t pid) {
    // The server's end of each connection carries the path of the socket it listens on, and
    // names the client's end as its peer: count the peers that are the process's sockets.
    const char *display = std::getenv("DISPLAY");
    // ":99" gives X99, and ":0.1" gives X0 because atoi stops at the dot. An unset or remote
    // display gives X-1, which is meant to match no socket, so the count is 0.
    const std::string socket =
        "/tmp/.X11-unix/X" +
        std::to_string(display != nullptr && display[0] == ':' ? std::atoi(display + 1) : -1);
    std::istringstream lines(Shell("ss -xpn 2>/dev/null").Out);
    std::vector<std::string> ours;       // inodes of the process's sockets
    std::vector<std::string> serverEnds; // peers of the X server's ends
    // The comma keeps pid 12 from matching pid 123.
    const std::string owner = "pid=" + std::to_string(pid) + ",";
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string netid, state, recv, send, local, inode, peer, peerInode;
        if (!(fields >> netid >> state >> recv >> send >> local >> inode >> peer >> peerInode))
            continue;
        if (line.find(owner) != std::string::npos)
            ours.push_back(inode);
        // ss marks a socket in the abstract namespace with a leading "@".
        if (local == socket || local == "@" + socket)
            serverEnds.push_back(peerInode);
    }
    int count = 0;
    // Each server end adds at most one: peers 51, 52 and 60 against own sockets 51, 52 and 70
    // count 2.
    for (const std::string &peer : serverEnds)
        count += std::count(ours.begin(), ours.end(), peer) > 0;
    return count;
}

void CloseWindow(unsigned long window) {
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window. Nothing waits for
    // the window to close; callers follow up with WaitForExit.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
