#!/usr/bin/python3
"""The window as a screen reader reads it, walked with the keyboard alone.

Starts Xvfb, a D-Bus session of its own (which starts the accessibility bus
on demand), the development service on a free loopback port and the client,
then reads the client's accessibility tree through the bus and drives every
flow by keys sent to the focused window. Exits 77 (skipped) only when the
accessibility bus cannot be started.

    tst_accessibility.py CLIENT DEVSERVICE [--dump | --census]

--dump prints each window's tree instead of checking it; --census counts the
named and unnamed controls of each view without failing on them.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
# --census: counts the controls and the unnamed ones of each view and goes on.
CENSUS = "--census" in sys.argv
# Every wait polls the state it waits for and gives up after this long.
WAIT_S = 30.0
POLL_S = 0.05

# Roles a user operates; each must carry a name (or, for combo boxes, whose
# name is their value, a label).
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "spin button", "slider", "list", "table", "tree table", "tree",
    "menu item", "check menu item", "page tab", "progress bar", "scroll bar",
}
# Containers that may stay nameless: they hold the named controls.
ITEM_ROLES = {"table cell", "list item", "table row", "table column header", "header"}


class Failure(Exception):
    pass


def read_line(stream, timeout):
    """One line from a child's pipe, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    line = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([stream], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        char = os.read(stream.fileno(), 1)
        if not char:
            break
        if char == b"\n":
            return line.decode()
        line += char
    return None


class Desktop:
    """Xvfb, a window manager, the D-Bus session and the accessibility bus."""

    def __init__(self):
        self.children = []
        self.bus = None

    def start_session(self, run_dir):
        read_end, write_end = os.pipe()
        self.xvfb = self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                "1280x1024x24", "-nolisten", "tcp"],
                               pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as display:
            number = read_line(display, WAIT_S)
        if not number:
            raise Failure("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number.strip()
        # A window manager, as on a desktop: it gives the focus to the window
        # that opens and back to the one below when it closes.
        self.start(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: subprocess.run(
            ["xdotool", "get_num_desktops"], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0, pumping=False)
        try:
            bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                              "--print-address"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        except FileNotFoundError:
            skip("no dbus-daemon")
        address = read_line(bus.stdout, WAIT_S)
        if not address:
            skip("the D-Bus session did not start")
        self.bus = bus
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address.strip()
        os.environ["XDG_RUNTIME_DIR"] = os.path.join(run_dir, "runtime")
        os.mkdir(os.environ["XDG_RUNTIME_DIR"], 0o700)

    def start(self, argv, **kwargs):
        child = subprocess.Popen(argv, **kwargs)
        self.children.append(child)
        return child

    def accessibility_bus_address(self):
        from gi.repository import Gio, GLib
        try:
            session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, GLib.VariantType("(s)"),
                                      Gio.DBusCallFlags.NONE, int(WAIT_S * 1000), None)
            return reply.unpack()[0]
        except GLib.Error:
            return ""

    def stop(self):
        for child in reversed(self.children):
            if child.poll() is None:
                if child is self.bus:
                    # The bus and the accessibility services it started.
                    os.killpg(child.pid, signal.SIGTERM)
                else:
                    child.terminate()
        for child in self.children:
            try:
                child.wait(timeout=WAIT_S)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIPPED)


def pump():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    for _ in range(100):
        if not context.iteration(False):
            break


def wait_for(what, probe, timeout=WAIT_S, pumping=True):
    deadline = time.monotonic() + timeout
    while True:
        if pumping:
            pump()
        try:
            value = probe()
        except Exception:  # an object went away while it was read
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(POLL_S)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "30"] + list(names), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "15", text], check=True)


class Client:
    """The client under test and its tree on the accessibility bus."""

    def __init__(self, desktop, run_dir, binary, port):
        import pyatspi
        self.pyatspi = pyatspi
        config = os.path.join(run_dir, "config")
        os.makedirs(os.path.join(config, "korvane-vantix"))
        with open(os.path.join(config, "korvane-vantix", "settings.ini"), "w") as settings:
            settings.write("[service]\nhost=127.0.0.1\nport=%s\n" % port)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_CONFIG_HOME=config, LANG="en_US.UTF-8", LANGUAGE="", LC_ALL="")
        env.pop("QT_SCALE_FACTOR", None)
        self.process = desktop.start([binary], env=env, cwd=run_dir,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = wait_for("the client on the accessibility bus", self.find_app)

    def find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == "korvane-vantix" and app.childCount:
                return app
        return None

    def windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def showing(self, accessible):
        return accessible.getState().contains(self.pyatspi.STATE_SHOWING)

    def window(self, role, name):
        """The showing top-level window of role and name, once there."""
        def probe():
            for window in self.windows():
                if window.getRoleName() == role and window.name == name and self.showing(window):
                    return window
            return None
        return wait_for("the %s %r" % (role, name), probe)

    def gone(self, role, name):
        def probe():
            return not any(w.getRoleName() == role and w.name == name and self.showing(w)
                           for w in self.windows())
        wait_for("the %s %r to close" % (role, name), probe)

    def controls(self, root):
        """The showing descendants of root, without the rows of tables and lists."""
        found = []

        def walk(accessible, depth):
            if depth > 30:
                return
            for index in range(accessible.childCount):
                child = accessible.getChildAtIndex(index)
                if child is None or not self.showing(child):
                    continue
                found.append(child)
                if child.getRoleName() not in ITEM_ROLES and child.getRoleName() not in (
                        "table", "tree table", "list", "tree"):
                    walk(child, depth + 1)
        walk(root, 0)
        return found

    def labelled(self, accessible):
        return any(relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY
                   for relation in accessible.getRelationSet())

    def unnamed(self, root):
        return ["%s in %r" % (c.getRoleName(), c.parent.name) for c in self.controls(root)
                if c.getRoleName() in CONTROL_ROLES and not c.name
                and not (c.getRoleName() == "combo box" and self.labelled(c))]

    def find(self, root, role, name):
        def probe():
            for control in self.controls(root):
                if control.getRoleName() == role and control.name == name:
                    return control
            return None
        what = "%s %r in %r" % (role, name, root.name)
        if not CENSUS:
            return wait_for(what, probe)
        try:
            return wait_for(what, probe, timeout=3.0)
        except Failure:
            print("census: no " + what)
            return None

    def focused(self, root):
        """The innermost focused control (a view with a focus proxy is focused too)."""
        state = self.pyatspi.STATE_FOCUSED
        focused = [c for c in self.controls(root) if c.getState().contains(state)]
        return focused[-1] if focused else None

    def active(self):
        for window in self.windows():
            if window.getState().contains(self.pyatspi.STATE_ACTIVE):
                return window
        return None

    def expect_on_top(self, role, name):
        """The window is there, active, and holds the keyboard focus."""
        window = self.window(role, name)
        wait_for("the %s %r to be active" % (role, name),
                 lambda: self.active() is not None and self.active().name == name)
        if CENSUS:
            print("census: %r on top, focus on %s" % (name, getattr(self.focused(window), "name", None)))
        else:
            wait_for("the focus in the %s %r" % (role, name), lambda: self.focused(window))
        return window

    def expect_named(self, root, *expected):
        """Every control of root named, and those expected there by role and name."""
        if not CENSUS:
            for role, name in expected:
                self.find(root, role, name)
        pump()
        controls = [c for c in self.controls(root) if c.getRoleName() in CONTROL_ROLES]
        unnamed = self.unnamed(root)
        print("census: %r: %d controls, %d unnamed%s" % (
            root.name, len(controls), len(unnamed), (": " + ", ".join(unnamed)) if unnamed else ""))
        if unnamed and not CENSUS:
            raise Failure("unnamed in %r: %s" % (root.name, ", ".join(unnamed)))

    def expect_focus(self, root, role, name):
        if CENSUS:
            focused = self.focused(root)
            print("census: focus on %s" % (focused.name if focused else None))
            return
        wait_for("the focus on %s %r" % (role, name),
                 lambda: (lambda f: f is not None and f.getRoleName() == role
                          and f.name == name)(self.focused(root)))

    def expect_tab_order(self, window):
        """Tab goes round the window's controls in reading order: row by row, left to right."""
        first = wait_for("a focused control in %r" % window.name, lambda: self.focused(window))
        ring = [first]
        for _ in range(20):
            keys("Tab")
            current = wait_for("the focus to move in %r" % window.name, lambda: (
                lambda f: f if f is not None and f != ring[-1] else None)(self.focused(window)))
            if current == first:
                break
            ring.append(current)
        else:
            raise Failure("Tab does not come round in %r" % window.name)
        boxes = [c.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS) for c in ring]
        # Starting from the control nearest the top left corner.
        start = min(range(len(ring)), key=lambda i: (boxes[i].y, boxes[i].x))
        order = ring[start:] + ring[:start]
        boxes = boxes[start:] + boxes[:start]
        for (a, b), (left, right) in zip(zip(boxes, boxes[1:]), zip(order, order[1:])):
            above = a.y + a.height <= b.y + 2
            beside = a.y < b.y + b.height and b.y < a.y + a.height and a.x < b.x
            if not (above or beside):
                raise Failure("tab order of %r: %s %r before %s %r" % (
                    window.name, left.getRoleName(), left.name, right.getRoleName(), right.name))
        print("tab order of %r: %s" % (window.name, ", ".join(
            "%s %r" % (c.getRoleName(), c.name) for c in order)))

    def dump(self):
        for window in self.windows():
            self.dump_tree(window, 0)

    def dump_tree(self, accessible, depth):
        state = accessible.getState()
        print("%s%s %r%s%s" % ("  " * depth, accessible.getRoleName(), accessible.name,
                               "" if state.contains(self.pyatspi.STATE_SHOWING) else " (hidden)",
                               " FOCUSED" if state.contains(self.pyatspi.STATE_FOCUSED) else ""))
        if accessible.getRoleName() not in ITEM_ROLES:
            for index in range(min(accessible.childCount, 60)):
                self.dump_tree(accessible.getChildAtIndex(index), depth + 1)


# --- the walks -----------------------------------------------------------------

def log_in(client, user, password):
    login = client.expect_on_top("dialog", "Login")
    # The user name first; after a log-out the password, below the kept name.
    if client.focused(login).name == "Password:":
        keys("shift+Tab")
    client.expect_focus(login, "text", "Username:")
    keys("ctrl+a")
    type_text(user)
    keys("Tab")
    client.expect_focus(login, "password text", "Password:")
    keys("ctrl+a")
    type_text(password)
    keys("Return")


def joined_window(client):
    window = client.expect_on_top("frame", "Korvane Vantix")
    client.find(window, "label", "Connected")
    return window


def visit(client, open_keys, role, title, *expected):
    """Opens a box or dialog by keys, checks it on top and named, closes it by Escape."""
    keys(*open_keys)
    box = client.expect_on_top(role, title)
    client.expect_named(box, *expected)
    if not CENSUS:
        client.expect_tab_order(box)
    keys("Escape")
    client.gone(role, title)
    return box


def log_out(client):
    client.expect_on_top("frame", "Korvane Vantix")
    keys("alt+f", "l")
    client.expect_on_top("dialog", "Login")


def walk_login_dialog(client):
    login = client.expect_on_top("dialog", "Login")
    client.expect_named(login, ("text", "Username:"), ("password text", "Password:"),
                        ("text", "Address:"), ("check box", "Open Q7:"),
                        ("push button", "OK"), ("push button", "Cancel"))
    # The tab order follows the form, top to bottom, and comes back the same way.
    order = []
    for _ in range(5):
        keys("Tab")
        order.append(wait_for("a focused control", lambda: client.focused(login)))
    roles = [control.getRoleName() for control in order]
    # Password, interface, Open Q7, Cancel (OK waits for the fields), and
    # round to the service name at the top.
    if roles != ["password text", "combo box", "check box", "push button", "text"]:
        raise Failure("tab order of the login dialog: %s" % [c.name for c in order])
    keys(*(["shift+Tab"] * 5))
    client.expect_focus(login, "text", "Username:")


def walk_team_choice_and_views(client):
    log_in(client, "tom@example.org", "Demo-pass4")
    teams = client.expect_on_top("dialog", "Select Team")
    client.expect_named(teams, ("list", "Teams"), ("push button", "Accept"))
    keys("Down", "Return")
    window = joined_window(client)
    client.expect_named(window, ("tree", "Radio traffic"))
    client.expect_focus(window, "tree", "Radio traffic")

    keys("alt+v", "c")
    client.find(window, "filler", "Rate chart")
    visit(client, ("alt+v", "l"), "dialog", "Connection Log", ("text", "Connection log"),
          ("push button", "Close"))
    visit(client, ("alt+f", "c"), "dialog", "Password Change", ("password text", "Current:"),
          ("password text", "New:"), ("password text", "Confirm:"))
    client.expect_on_top("frame", "Korvane Vantix")
    visit(client, ("alt+t", "s"), "dialog", "Select Team", ("list", "Teams"))
    log_out(client)


def walk_team_administration(client):
    log_in(client, "ada@example.org", "Demo-pass1")
    window = joined_window(client)
    keys("alt+t", "u")
    users = client.find(window, "tree", "Team users") or client.find(window, "tree", "")
    client.expect_focus(window, "tree", "Team users")
    client.expect_named(window, ("push button", "Back"), ("push button", "Invite…"),
                        ("push button", "Remove"), ("push button", "Radios"))
    # Ben Normal, the second row by name.
    wait_for("the team's users listed", lambda: users.childCount > 5)
    keys("Home", "Down")

    visit(client, ("Insert",), "dialog", "Invite User", ("push button", "OK"),
          ("push button", "Cancel"))
    # An address without an account: the registration dialog follows.
    client.expect_focus(window, "tree", "Team users")
    keys("Insert")
    client.expect_on_top("dialog", "Invite User")
    type_text("new.user@example.org")
    keys("Return")
    question = client.expect_on_top("alert", "No Such User")
    client.expect_named(question, ("push button", "Yes"), ("push button", "No"))
    visit(client, ("Return",), "dialog", "User", ("text", "Name:"), ("text", "Email:"),
          ("push button", "OK"), ("push button", "Cancel"))
    visit(client, ("Delete",), "alert", "Remove User", ("push button", "Yes"),
          ("push button", "No"))
    # The table's menu: Invite…, Remove, Reset Password, Team Security…, Radios.
    for steps, role, title in ((3, "alert", "Reset Password"), (4, "dialog", "User Level")):
        client.expect_focus(window, "tree", "Team users")
        visit(client, ("Menu", *(["Down"] * steps), "Return"), role, title)

    client.expect_focus(window, "tree", "Team users")
    keys("Menu", *(["Down"] * 5), "Return")
    client.find(window, "list", "Available radios")
    client.expect_focus(window, "list", "Available radios")
    client.expect_named(window, ("list", "Assigned radios"), ("push button", "Assign"),
                        ("push button", "Unassign"))
    keys("Escape")
    client.expect_focus(window, "tree", "Team users")
    keys("Escape")
    client.expect_focus(window, "tree", "Radio traffic")

    keys("alt+h", "a")
    about = client.expect_on_top("alert", "About Korvane Vantix")
    client.expect_named(about)
    keys("Return")
    client.gone("alert", "About Korvane Vantix")
    log_out(client)


def walk_invitation_review(client):
    log_in(client, "ivy@example.org", "Demo-pass6")
    question = client.expect_on_top("alert", "Team Invitations")
    client.expect_named(question, ("push button", "Yes"), ("push button", "No"))
    keys("Return")
    # The review, whatever its title: the dialog on top with the invitations.
    review = wait_for("the invitation review on top", lambda: (
        lambda box: box if box is not None and box.getRoleName() == "dialog"
        and box.name != "Login" else None)(client.active()))
    client.expect_named(review, ("list", "Teams"), ("push button", "Accept"),
                        ("push button", "Reject"))
    client.expect_focus(review, "list", "Teams")
    # Closing the review asks; No keeps the invitations pending.
    keys("Escape")
    client.expect_on_top("alert", "Team Invitations")
    keys("Return")
    client.expect_on_top("dialog", "Login")


def walk_demanded_password_change(client):
    log_in(client, "nina@example.org", "Demo-pass5")
    change = client.expect_on_top("dialog", "Password Change")
    client.expect_named(change, ("password text", "New:"), ("password text", "Confirm:"))
    keys("Escape")
    client.expect_on_top("dialog", "Login")


def walk_quit(client):
    log_in(client, "ben@example.org", "Demo-pass2")
    joined_window(client)
    keys("ctrl+q")
    wait_for("the client to end", lambda: client.process.poll() is not None)


WALKS = [walk_login_dialog, walk_team_choice_and_views, walk_team_administration,
         walk_invitation_review, walk_demanded_password_change, walk_quit]


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    client_binary, service_binary = (os.path.abspath(path) for path in sys.argv[1:3])
    dump = "--dump" in sys.argv[3:]
    run_dir = tempfile.mkdtemp(prefix="kv-accessibility.")
    desktop = None
    try:
        desktop = Desktop()
        desktop.start_session(run_dir)
        try:
            import gi
            gi.require_version("Atspi", "2.0")
            import pyatspi  # noqa: F401
        except (ImportError, ValueError) as error:
            raise Failure("python3-pyatspi is missing (scripts/deps installs it): %s" % error)
        try:
            wait_for("the accessibility bus", desktop.accessibility_bus_address)
        except Failure:
            skip("the accessibility bus did not start")
        service = desktop.start([service_binary, "--listen", "127.0.0.1:0"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        port = None
        for _ in range(200):
            line = read_line(service.stdout, WAIT_S)
            if line is None:
                break
            if line.startswith("listening on "):
                port = line.rsplit(":", 1)[1]
                break
        if port is None:
            raise Failure("the development service did not start")
        client = Client(desktop, run_dir, client_binary, port)
        if dump:
            client.window("dialog", "Login")
            client.dump()
            return 0
        passed, failed = 0, 0
        for walk in WALKS:
            try:
                walk(client)
                passed += 1
                print("PASS   : " + walk.__name__)
            except Failure as failure:
                failed += 1
                print("FAIL!  : %s: %s" % (walk.__name__, failure))
                client.dump()
                if not CENSUS:
                    break
        print("%d passed, %d failed" % (passed, failed))
        return 1 if failed else 0
    except Failure as failure:
        print("FAIL!  : " + str(failure))
        return 1
    finally:
        if desktop is not None:
            desktop.stop()
        shutil.rmtree(run_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
