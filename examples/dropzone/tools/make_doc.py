#!/usr/bin/env python3
"""Writes the example's document, package/velmora.bla, in the XML form."""
import os
import sys
from xml.sax.saxutils import escape, quoteattr

SYMBOL, LINE, POLYLINE, LABEL, CIRCLE = 1398361344, 1296649728, 1582057728, 1296122368, 1128878592
GUID = {"sky": 1, "crate": 2, "dot": 3, "Dot": 10, "Blinker": 11, "Box": 12}


def shape(kind, x, y, name="", extra="", raw=None, tool=None):
    attrs = ('type="%d" x="%g" y="%g" xScale="1" yScale="1" xShear="0" yShear="0" rotateAngle="0" '
             'alphaDepth="1" colorValue="0" hide="0" blendType="0" rotateOrigin="0,0" name="%s" rawDataSize="%d"'
             % (kind, x, y, name, len(raw) if raw else 0))
    if tool:
        attrs += ' thickness="%d" color="%d" fillColor="%d"' % tool
    attrs += extra
    if raw:
        return '<SHAPE %s><RAWDATA>%s</RAWDATA></SHAPE>' % (attrs, ",".join(str(b) for b in raw))
    return '<SHAPE %s />' % attrs


def instance(symbol, x, y, name=""):
    return shape(SYMBOL, x, y, name, ' symbolId="%d" rcClip="0,0,0,0"' % GUID[symbol])


def label(x, y, name, text, font, w, h, color):
    raw = list(text.encode()) + [0]
    extra = ' cx="%g" cy="%g" fontName="%s" fontSize="15" textAlign="0"' % (w, h, font)
    return shape(LABEL, x, y, name, extra, raw, (0, 0, color))


def frame(shapes, length=1, name="", script=""):
    out = ('<FRAME name="%s" length="%d" motionTweenType="0" motionTweenSpeed="0" '
           'motionTweenDataSizeTotal="0" scriptSizeTotal="%d">'
           '<SOUND symbolId="0" effectType="0" looping="0" pan="0" freq="0" /><SHAPES>%s</SHAPES>'
           % (name, length, len(script) + 1 if script else 0, "".join(shapes)))
    if script:
        out += "<SCRIPT>%s</SCRIPT>" % escape(script)
    return out + "</FRAME>"


def scene(name, layers):
    body = "".join('<LAYER name="%s"><FRAMES>%s</FRAMES></LAYER>' % (n, "".join(f)) for n, f in layers)
    return '<SCENE name="%s"><LAYERS>%s</LAYERS></SCENE>' % (name, body)


def image(name, file):
    return '<SYMBOL name="%s" symbolType="0" libraryIdx="0" guid="%d" fileName=%s />' % (
        name, GUID[name], quoteattr(file))


def clip(name, sc):
    return '<SYMBOL name="%s" symbolType="1" libraryIdx="0" guid="%d">%s</SYMBOL>' % (name, GUID[name], sc)


def main(out):
    symbols = [
        image("sky", "sky.png"), image("crate", "crate.png"), image("dot", "dot.png"),
        clip("Dot", scene("Dot", [("dot", [frame([instance("dot", -8, -8)])])])),
        # Blinks by label: "on" shows its dot for 10 ticks, "off" hides it; the
        # last frame's script jumps back by name.
        clip("Blinker", scene("Blinker", [
            ("dot", [frame([instance("Dot", 0, 0, "dot")], 10, "on"),
                     frame([], 10, "off", 'trace("blink off " .. this:GetCurrentFrame())')]),
        ])),
        clip("Box", scene("Box", [("crate", [frame([instance("crate", -16, -16)])])])),
    ]
    # The first layer is drawn on top, the last one (the sky) below all.
    # The first layer is drawn on top, the last one (the sky) below the rest.
    root = scene("main", [
        ("actors", [frame([
            instance("Box", 240, 40, "box"),
            instance("Blinker", 40, 40, "blinker"),
            label(300, 8, "score", "SCORE 0", "pixel", 170, 20, 0xFFFFFFFF),
        ], 60)]),
        ("script", [frame([], 60, "", 'game = require "game"\ngame.start(this)')]),
        ("sky", [frame([instance("sky", 0, 0)], 60)]),
    ])
    doc = ('<?xml version="1.0" encoding="UTF-8" ?>\n'
           '<FILE_HEADER version="1112293681" fps="30" frameRate="1" rcBack="0,0,480,320" clrBack="4278190080">'
           '<IMPORT_LIBRARIES /><SYMBOLS>%s</SYMBOLS><SCENES>%s</SCENES></FILE_HEADER>\n'
           % ("".join(symbols), root))
    with open(os.path.join(out, "velmora.bla"), "w") as f:
        f.write(doc)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "package"))
