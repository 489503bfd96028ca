#!/usr/bin/env python3
"""Writes the recorder's SVG icons: one 24 by 24 line drawing per base name, in the accent
colour for the normal mode (shared by both themes) and in each theme's own colours for the
hover and disabled modes. Run from this folder after changing a drawing; the output is
committed."""
import os

STROKE = 'fill="none" stroke="{c}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'
FILL = 'fill="{c}" stroke="none"'

# Each drawing: SVG elements with {s} for the stroke attributes and {f} for a solid fill.
DRAWINGS = {
    "restart_recording": '<path {s} d="M20 12a8 8 0 1 1-2.34-5.66"/><path {s} d="M20 4v4.5h-4.5"/>'
                         '<circle {f} cx="12" cy="12" r="3.5"/>',
    "save_recording": '<path {s} d="M12 3v11"/><path {s} d="M7.5 9.5 12 14l4.5-4.5"/>'
                      '<path {s} d="M4 15v4a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-4"/>',
    "metadata": '<path {s} d="M6 3h8l5 5v11a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z"/>'
                '<path {s} d="M14 3v5h5"/><path {s} d="M8 13h8M8 17h5"/>',
    "exit_project": '<path {s} d="M10 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h4"/><path {s} d="M10 12h10"/>'
                    '<path {s} d="M16 8l4 4-4 4"/>',
    "help": '<circle {s} cx="12" cy="12" r="9"/><path {s} d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .9-1 1.6v.6"/>'
            '<circle {f} cx="12" cy="17" r="1.2"/>',
    "theme": '<circle {s} cx="12" cy="12" r="9"/><path {f} d="M12 3a9 9 0 0 1 0 18z"/>',
    "close": '<path {s} d="M6 6l12 12M18 6 6 18"/>',
    "zoom_to_fit": '<path {s} d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5"/><rect {s} x="9" y="9" width="6" height="6" rx="1"/>',
    "information": '<circle {s} cx="12" cy="12" r="9"/><path {s} d="M12 11v6"/><circle {f} cx="12" cy="7.5" r="1.2"/>',
    "play": '<path {s} d="M7 4.5v15l12-7.5z"/>',
    "pause": '<path {s} d="M8 5v14M16 5v14"/>',
    "stop": '<rect {s} x="5.5" y="5.5" width="13" height="13" rx="1.5"/>',
    "fast_forward": '<path {s} d="M3 6v12l8-6zM13 6v12l8-6z"/>',
    "rewind": '<path {s} d="M21 6v12l-8-6zM11 6v12l-8-6z"/>',
    "undo": '<path {s} d="M9 14 4 9l5-5"/><path {s} d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>',
    "redo": '<path {s} d="M15 14l5-5-5-5"/><path {s} d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13"/>',
    "commit": '<path {s} d="M4.5 12.5 9.5 17.5 19.5 6.5"/>',
    "cancel": '<circle {s} cx="12" cy="12" r="9"/><path {s} d="M9 9l6 6M15 9l-6 6"/>',
    "trim": '<path {s} d="M7 4H4v16h3M17 4h3v16h-3"/><path {s} d="M9 12h6"/>',
    "open_project": '<path {s} d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>',
}

NORMAL = "#0080FF"
THEMES = {"light": {"hover": "#0066CC", "disabled": "#B0B8BF"},
          "dark": {"hover": "#4DA6FF", "disabled": "#5C6166"}}
# Icons the recorder opens by file name rather than through the mode suffixes.
PLAIN = ["theme", "close"]


def svg(drawing, colour):
    body = drawing.format(s=STROKE.format(c=colour), f=FILL.format(c=colour))
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">{body}</svg>\n'


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)


for name, drawing in DRAWINGS.items():
    write(f"common/icons/{name}_normal.svg", svg(drawing, NORMAL))
    if name in PLAIN:
        write(f"common/icons/{name}.svg", svg(drawing, NORMAL))
    for theme, colours in THEMES.items():
        write(f"{theme}/icons/{name}_hover.svg", svg(drawing, colours["hover"]))
        write(f"{theme}/icons/{name}_disabled.svg", svg(drawing, colours["disabled"]))
