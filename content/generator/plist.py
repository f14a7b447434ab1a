"""A small XML property-list writer with a fixed layout (tabs, keys in the order given)."""
from xml.sax.saxutils import escape


def _value(v, ind):
    t = "\t" * ind
    if isinstance(v, bool):
        return [t + ("<true/>" if v else "<false/>")]
    if isinstance(v, int):
        return [f"{t}<integer>{v}</integer>"]
    if isinstance(v, float):
        s = repr(round(v, 6))
        return [f"{t}<real>{s}</real>"]
    if isinstance(v, str):
        return [f"{t}<string>{escape(v)}</string>"]
    if isinstance(v, dict):
        out = [t + "<dict>"]
        for k, x in v.items():
            out.append(f"{t}\t<key>{escape(k)}</key>")
            out += _value(x, ind + 1)
        return out + [t + "</dict>"]
    if isinstance(v, (list, tuple)):
        out = [t + "<array>"]
        for x in v:
            out += _value(x, ind + 1)
        return out + [t + "</array>"]
    raise TypeError(type(v))


def dumps(root):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">'] + _value(root, 0) + ["</plist>", ""]
    return "\n".join(lines)
