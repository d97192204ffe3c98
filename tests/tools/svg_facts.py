"""Reads a weights map with Python's XML parser (a document that is not well-formed XML fails
here, status 1) and prints what it shows, one tab-separated line per item:
  polygon <id> <fill> <fill-opacity>     (fill-opacity empty when the polygon has none)
  station <id> <fill> <name>
  legend <fill> <label>
  elements <count of element-side paths>
"""
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def classes(e):
    return e.get("class", "").split()


def main(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as err:
        print("not well-formed: %s" % err, file=sys.stderr)
        return 1
    if root.tag != SVG + "svg":
        print("root element is %s, not svg" % root.tag, file=sys.stderr)
        return 1
    out = []
    elements = 0
    for e in root.iter():
        c = classes(e)
        if "polygon" in c:
            out.append("polygon\t%s\t%s\t%s" % (e.get("id"), e.get("fill"), e.get("fill-opacity", "")))
        elif "station" in c:
            text = e.find(SVG + "text")
            out.append("station\t%s\t%s\t%s" % (e.get("id"), e.get("fill"), "" if text is None else text.text))
        elif "legend-entry" in c:
            rect, text = e.find(SVG + "rect"), e.find(SVG + "text")
            out.append("legend\t%s\t%s" % (rect.get("fill"), text.text))
        elif "elements" in c:
            elements += 1
    out.append("elements\t%d" % elements)
    sys.stdout.write("".join(line + "\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
