/* How long a window's event loop stays silent: pings the window as a window
 * manager does (_NET_WM_PING) every 20 ms and reports the longest time a ping
 * waited for its answer. Toolkits answer the ping from their event loop, so a
 * window busy with work on its own thread answers late or not at all.
 *
 *   ping_probe [-t SECONDS] [-p PID] [-q] WINDOW_ID
 *   ping_probe [-t SECONDS] [-p PID] [-q] -n TITLE_REGEX
 *
 * WINDOW_ID is a number (0x... too) as xdotool or xwininfo print it; with -n
 * the first window whose title (_NET_WM_NAME, else WM_NAME) matches the
 * extended regular expression and that takes pings is probed, waiting for one
 * to appear (for at most SECONDS); -p keeps to windows of that process
 * (_NET_WM_PID). The probe ends after SECONDS of pinging (default: no limit),
 * at SIGTERM or SIGINT, or when the window is destroyed, and prints the longest wait in milliseconds on standard
 * output; a ping still unanswered at the end counts up to the end. A summary
 * goes to standard error unless -q.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <regex.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kIntervalMs = 20 };

static volatile sig_atomic_t stop_requested = 0;
static void on_signal(int sig)
{
    (void)sig;
    stop_requested = 1;
}

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* A window that goes away between finding and asking is no reason to end. */
static int ignore_errors(Display* dpy, XErrorEvent* e)
{
    (void)dpy;
    (void)e;
    return 0;
}

static Atom a_protocols, a_ping, a_net_wm_name, a_utf8, a_pid;

static int takes_pings(Display* dpy, Window w)
{
    Atom* protocols = NULL;
    int n = 0, found = 0;
    if (XGetWMProtocols(dpy, w, &protocols, &n)) {
        for (int i = 0; i < n; i++)
            found |= protocols[i] == a_ping;
        XFree(protocols);
    }
    return found;
}

/* The window's title, malloc'd, or NULL. */
static char* title_of(Display* dpy, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(dpy, w, a_net_wm_name, 0, 4096, False, a_utf8, &type, &format, &count, &after, &data)
            == Success
        && data != NULL && type == a_utf8) {
        char* s = strndup((const char*)data, count);
        XFree(data);
        return s;
    }
    if (data)
        XFree(data);
    char* name = NULL;
    if (XFetchName(dpy, w, &name) && name) {
        char* s = strdup(name);
        XFree(name);
        return s;
    }
    return NULL;
}

static long pid_of(Display* dpy, Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, a_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data != NULL && count == 1 && format == 32)
        pid = (long)*(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

/* Depth first through the whole tree: under a reparenting window manager the
 * client windows sit below its frames. */
static Window find_window(Display* dpy, Window w, const regex_t* re, long pid)
{
    char* title = title_of(dpy, w);
    int match = title && regexec(re, title, 0, NULL, 0) == 0;
    free(title);
    if (match && (pid < 0 || pid_of(dpy, w) == pid) && takes_pings(dpy, w))
        return w;
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    Window found = None;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && found == None; i++)
            found = find_window(dpy, children[i], re, pid);
        if (children)
            XFree(children);
    }
    return found;
}

/* The server's time now, from a property change on a window of our own; the
 * pings carry server times as a window manager's do. */
static Time server_time(Display* dpy, Window own)
{
    XEvent ev;
    unsigned char none = 0;
    XChangeProperty(dpy, own, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &none, 0);
    XWindowEvent(dpy, own, PropertyChangeMask, &ev);
    return ev.xproperty.time;
}

/* The pings not answered yet, oldest first (answers come in order). */
struct ping {
    uint32_t stamp;
    double sent;
};
static struct ping* pending = NULL;
static size_t head = 0, tail = 0, capacity = 0;

static void push(uint32_t stamp, double sent)
{
    if (tail == capacity) {
        if (head > 0) {
            memmove(pending, pending + head, (tail - head) * sizeof *pending);
            tail -= head;
            head = 0;
        }
        if (tail == capacity) {
            capacity = capacity ? capacity * 2 : 1024;
            pending = realloc(pending, capacity * sizeof *pending);
            if (!pending) {
                perror("ping_probe");
                exit(1);
            }
        }
    }
    pending[tail].stamp = stamp;
    pending[tail].sent = sent;
    tail++;
}

static void usage(void)
{
    fprintf(stderr, "usage: ping_probe [-t SECONDS] [-p PID] [-q] WINDOW_ID | -n TITLE_REGEX\n");
    exit(2);
}

int main(int argc, char* argv[])
{
    double limit_s = -1;
    long pid = -1;
    int quiet = 0;
    const char* pattern = NULL;
    int opt;
    while ((opt = getopt(argc, argv, "t:p:n:q")) != -1) {
        switch (opt) {
        case 't':
            limit_s = strtod(optarg, NULL);
            break;
        case 'p':
            pid = strtol(optarg, NULL, 10);
            break;
        case 'n':
            pattern = optarg;
            break;
        case 'q':
            quiet = 1;
            break;
        default:
            usage();
        }
    }
    if ((pattern == NULL) == (optind >= argc) || optind + (pattern ? 0 : 1) != argc)
        usage();

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);

    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "ping_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    a_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    a_ping = XInternAtom(dpy, "_NET_WM_PING", False);
    a_net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    a_utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    a_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(dpy);
    double start = now_ms();

    Window target = None;
    if (pattern) {
        regex_t re;
        if (regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB) != 0) {
            fprintf(stderr, "ping_probe: bad regular expression: %s\n", pattern);
            return 2;
        }
        /* Waits for the window, so the probe can be started before it shows. */
        while (!stop_requested && (limit_s < 0 || now_ms() - start < limit_s * 1000)) {
            target = find_window(dpy, root, &re, pid);
            if (target != None)
                break;
            struct timespec t = {0, 10 * 1000000L};
            nanosleep(&t, NULL);
        }
        regfree(&re);
        if (target == None) {
            fprintf(stderr, "ping_probe: no window matches %s\n", pattern);
            return 1;
        }
    } else {
        char* end;
        target = (Window)strtoul(argv[optind], &end, 0);
        if (*end || target == None)
            usage();
        if (!takes_pings(dpy, target))
            fprintf(stderr, "ping_probe: window 0x%lx does not list _NET_WM_PING; it may never answer\n", target);
    }

    /* Answers come to the root window, sent to those selecting substructure
     * events there (as the convention says) or, from Qt, structure events;
     * the redirect mask belongs to the window manager, so take both others.
     * A destroyed window ends the probe. */
    XSelectInput(dpy, root, SubstructureNotifyMask | StructureNotifyMask);
    XSelectInput(dpy, target, StructureNotifyMask);
    Window own = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, own, PropertyChangeMask);
    Time base = server_time(dpy, own);
    double base_ms = now_ms();
    start = base_ms;

    double longest = 0, longest_at = 0, next = base_ms, end_ms = 0;
    unsigned long sent = 0, answered = 0;
    uint32_t last_stamp = 0;
    int gone = 0;
    while (!stop_requested && !gone) {
        double t = now_ms();
        if (limit_s >= 0 && t - start >= limit_s * 1000)
            break;
        if (t >= next) {
            uint32_t stamp = (uint32_t)(base + (Time)(t - base_ms));
            if (sent > 0 && stamp <= last_stamp)
                stamp = last_stamp + 1;
            last_stamp = stamp;
            XEvent ev;
            memset(&ev, 0, sizeof ev);
            ev.xclient.type = ClientMessage;
            ev.xclient.window = target;
            ev.xclient.message_type = a_protocols;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = (long)a_ping;
            ev.xclient.data.l[1] = (long)stamp;
            ev.xclient.data.l[2] = (long)target;
            XSendEvent(dpy, target, False, NoEventMask, &ev);
            XFlush(dpy);
            push(stamp, t);
            sent++;
            next += kIntervalMs;
            if (next < t)
                next = t + kIntervalMs;
        }
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            double r = now_ms();
            if (ev.type == DestroyNotify && ev.xdestroywindow.window == target) {
                gone = 1;
                end_ms = r;
            } else if (ev.type == ClientMessage && ev.xclient.message_type == a_protocols
                       && (Atom)ev.xclient.data.l[0] == a_ping && (Window)ev.xclient.data.l[2] == target) {
                /* An answer to one ping means every earlier one was passed too. */
                uint32_t stamp = (uint32_t)ev.xclient.data.l[1];
                while (head < tail && (int32_t)(pending[head].stamp - stamp) <= 0) {
                    double wait = r - pending[head].sent;
                    if (wait > longest) {
                        longest = wait;
                        longest_at = pending[head].sent - start;
                    }
                    head++;
                    answered++;
                }
            }
        }
        if (gone)
            break;
        double wait_ms = next - now_ms();
        if (wait_ms > 0) {
            struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, (int)wait_ms + 1);
        }
    }
    if (!gone)
        end_ms = now_ms();
    /* Pings still waiting count up to the end. */
    for (size_t i = head; i < tail; i++) {
        double wait = end_ms - pending[i].sent;
        if (wait > longest) {
            longest = wait;
            longest_at = pending[i].sent - start;
        }
    }
    printf("%.1f\n", longest);
    fflush(stdout);
    if (!quiet)
        fprintf(stderr,
                "ping_probe: window 0x%lx, %.1f s, %lu pings, %lu answered, longest wait %.1f ms from +%.3f s%s\n",
                target, (end_ms - start) / 1000, sent, answered, longest, longest_at / 1000,
                gone ? " (the window went away)" : "");
    XDestroyWindow(dpy, own);
    XCloseDisplay(dpy);
    return 0;
}
