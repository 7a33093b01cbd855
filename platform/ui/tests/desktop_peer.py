#!/usr/bin/python3
# Reads what the jump list wrote the way the desktop reads it, through GLib:
#   desktop_peer.py exec FILE   one line per action of the desktop file, in the
#                               order of its Actions key: the action's name,
#                               then its Exec line split into arguments, as
#                               JSON
#   desktop_peer.py xbel FILE   the bookmarks of a recently-used list as JSON:
#                               uri -> mime type and application -> exec, count
import ctypes
import json
import sys

import gi
gi.require_version("GLib", "2.0")
from gi.repository import GLib


def desktop_actions(name):
    kf = GLib.KeyFile()
    kf.load_from_file(name, GLib.KeyFileFlags.NONE)
    out = []
    try:
        actions = kf.get_string_list("Desktop Entry", "Actions")
    except GLib.Error:
        actions = []
    if actions:
        for action in actions:
            group = "Desktop Action " + action
            exec_line = kf.get_string(group, "Exec")
            # Field codes: only %% may stand in an action's line.
            ok, argv = GLib.shell_parse_argv(exec_line.replace("%%", "\x01"))
            out.append([kf.get_string(group, "Name")] + [a.replace("\x01", "%") for a in argv])
    return out


def bookmarks(name):
    # GLib's own reader of the list, called directly.
    g = ctypes.CDLL("libglib-2.0.so.0")
    g.g_bookmark_file_new.restype = ctypes.c_void_p
    g.g_bookmark_file_load_from_file.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    g.g_bookmark_file_get_uris.restype = ctypes.POINTER(ctypes.c_char_p)
    g.g_bookmark_file_get_uris.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    g.g_bookmark_file_get_applications.restype = ctypes.POINTER(ctypes.c_char_p)
    g.g_bookmark_file_get_applications.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]
    g.g_bookmark_file_get_mime_type.restype = ctypes.c_char_p
    g.g_bookmark_file_get_mime_type.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    g.g_bookmark_file_get_app_info.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p,
                                               ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_uint),
                                               ctypes.c_void_p, ctypes.c_void_p]
    bf = g.g_bookmark_file_new()
    if not g.g_bookmark_file_load_from_file(bf, name.encode(), None):
        raise SystemExit("GLib cannot read " + name)
    out = {}
    uris = g.g_bookmark_file_get_uris(bf, None)
    i = 0
    while uris[i]:
        uri = uris[i]
        apps = {}
        names = g.g_bookmark_file_get_applications(bf, uri, None, None)
        j = 0
        while names and names[j]:
            exec_line = ctypes.c_char_p()
            count = ctypes.c_uint()
            g.g_bookmark_file_get_app_info(bf, uri, names[j], ctypes.byref(exec_line), ctypes.byref(count), None, None)
            apps[names[j].decode()] = [exec_line.value.decode(), count.value]
            j += 1
        mime = g.g_bookmark_file_get_mime_type(bf, uri, None)
        out[uri.decode()] = {"mime": mime.decode() if mime else "", "apps": apps}
        i += 1
    return out


if sys.argv[1] == "exec":
    for a in desktop_actions(sys.argv[2]):
        print(json.dumps(a))
else:
    print(json.dumps(bookmarks(sys.argv[2]), sort_keys=True))
