"""Reading a program's windows through the accessibility bus (AT-SPI), as a screen reader does.

Import this only once the test's own session bus and display are in the environment: pyatspi
connects to the accessibility bus when it is imported, and one connection serves the process."""

import pyatspi

from desktop import wait_until


def application(pid, timeout):
    """The accessible application of a process, once it shows a window."""
    def found():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:  # an application that is going away
                continue
        return None
    return wait_until(f"process {pid} on the accessibility bus", found, timeout)


def fresh(accessible):
    """The accessible with its cached properties dropped, so what it reads is what it shows now."""
    accessible.clear_cache()
    return accessible


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(fresh(accessible).childCount)]


# Views of many items: their rows are never needed here, and walking them costs time.
_ITEM_VIEWS = {"tree", "table", "tree table", "list"}


def descendants(accessible):
    for child in children(accessible):
        if child is None:
            continue
        yield child
        if role(child) not in _ITEM_VIEWS:
            yield from descendants(child)


def name(accessible):
    return fresh(accessible).name


def role(accessible):
    return accessible.getRoleName()


def extents(accessible):
    """Position and size on the screen, in pixels: (x, y, width, height)."""
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def value(accessible):
    """The current value of a progress indicator, slider or the like."""
    return fresh(accessible).queryValue().currentValue


def centre(accessible):
    x, y, width, height = extents(accessible)
    return (x + width // 2, y + height // 2)


def showing(accessible):
    return fresh(accessible).getState().contains(pyatspi.STATE_SHOWING)


def focused(accessible):
    return fresh(accessible).getState().contains(pyatspi.STATE_FOCUSED)


def find(root, role_name, name_is=None, description=None):
    """The first descendant with this role and, where given, this name and description."""
    for node in descendants(root):
        if role(node) != role_name:
            continue
        if name_is is not None and name(node) != name_is:
            continue
        if description is not None and node.description != description:
            continue
        return node
    return None


def window(app, role_name, title):
    """The application's shown top-level window of this role and title, or None. A window that
    has closed can linger here for a while, so whether a window is open is asked of X."""
    for node in children(app):
        if node is not None and role(node) == role_name and name(node) == title and showing(node):
            return node
    return None


def texts(root, role_name="label"):
    """The names of the shown descendants of a role, in tree order: what a box says."""
    return [name(node) for node in descendants(root) if role(node) == role_name and showing(node)]
