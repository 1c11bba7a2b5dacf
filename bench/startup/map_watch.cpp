// Waits until a top-level window with the given title is mapped on the X
// display and prints the CLOCK_MONOTONIC time of that moment in nanoseconds
// and the window's id.
//     kv-map-watch TITLE [TIMEOUT_MS]
// Prints "ready" once it watches, so a driver can start the program after it.
// Exit code 1 on time-out, 2 on a usage or display error.
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The long long factor makes the sum 64-bit: 2 s and 5 ns give 2000000005.
long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The zero only_if_exists argument makes the server create a missing atom; a failed request yields
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Reads at most 1024 four-byte units, so a title is cut at 4096 bytes; a failed request or a
// missing property gives an empty string.
std::string property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value;
    if (reply) {
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s TITLE [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const long long deadline =
        monotonicNs() + (argc == 3 ? std::atoll(argv[2]) : 10000) * 1000000LL;

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Selects map events of the root's direct children. Checking the request waits for the server,
    // so the selection is in force before "ready" goes out.
    xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root,
                                                                       XCB_CW_EVENT_MASK, &mask));
    const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
    std::printf("ready\n");
    // Into a pipe stdout is block-buffered; without the flush the driver would not see "ready" in
    // time.
    std::fflush(stdout);

    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    int result = 1;
    while (result == 1) {
        // Round trips in property() can leave events in xcb's own queue, where poll() on the
        // descriptor does not see them, so the queue is drained before any wait.
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            const long long left = deadline - monotonicNs();
            if (left <= 0 || xcb_connection_has_error(connection))
                break;
            // The added millisecond rounds up: with 0.4 ms left the wait is 1 ms, where 0 would
            // spin.
            poll(&fd, 1, static_cast<int>(left / 1000000 + 1));
            continue;
        }
        // The top bit only marks events sent by another client, so it is masked off.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            // Taken before the title is fetched, so those round trips do not count towards the
            // time.
            const long long mapped = monotonicNs();
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            if (property(connection, window, netWmName) == title ||
                property(connection, window, XCB_ATOM_WM_NAME) == title) {
                std::printf("%lld %u\n", mapped, window);
                result = 0;
            }
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return result;
}
